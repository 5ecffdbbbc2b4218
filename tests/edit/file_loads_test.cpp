// Files into the Song: what a reader gives becomes a new last pattern, a new last Instrument, the
// current wave or an Instrument's sample as one undo step, and a whole read song (or, after a
// failed read, a new one) takes over with the tracker's defaults.
#include "edit/file_loads.h"

#include <gtest/gtest.h>

#include "edit/help_ids.h"
#include "edit/pattern_ops.h"
#include "edit/replace_song.h"
#include "edit/sample_load.h"
#include "edit_fixture.h"
#include "files/dmu_import.h"
#include "files/file_test_support.h"
#include "files/instrument_file.h"
#include "files/module_builder.h"
#include "files/pattern_file.h"
#include "files/song_file.h"
#include "files/wav_file.h"
#include "files/waveform_file.h"

namespace sonimox {
namespace {

// Each test gets its own scratch directory. `Bytes` is the song's whole file image, used to show
// that an undo restores everything.
struct FileLoadsTest : EditFixture, ::testing::Test {
  test::ScratchDir dir;
  std::vector<uint8_t> Bytes() const { return SongFileImage(song); }
};

TEST_F(FileLoadsTest, APatternFileBecomesTheLastPatternAndIsCurrentUntilUndone) {
  Song other;
  NewSong(other);
  other.patternNames[1] = "Groove";
  other.Cell(1, 5) = {37, 0, 1, 0, 0};
  // Saving pattern 1 of another song and reading it back gives the cells and name as a real
  // pattern file holds them.
  ASSERT_EQ(SavePattern(other, 1, dir / "groove.smp"), kPatternOk);
  std::vector<PatternCell> cells;
  std::string name;
  ASSERT_EQ(ReadPatternFile(dir / "groove.smp", cells, name), kPatternOk);

  const std::vector<uint8_t> before = Bytes();
  // With pattern 0 current, both the move to the loaded pattern and the return to 0 on undo can be
  // seen.
  song.currentPattern = 0;
  const PatternReport report = AddLoadedPattern(door, cells, name);
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(report.help, kHelpPatternLoaded);
  EXPECT_TRUE(report.refreshLists);
  EXPECT_TRUE(report.resetCursor);
  // The loaded pattern is appended after the song's two patterns as index 2.
  ASSERT_EQ(song.PatternCount(), 3);
  EXPECT_EQ(song.currentPattern, 2);
  EXPECT_EQ(song.patternNames[2], "Groove");
  EXPECT_EQ(song.Cell(2, 5), other.Cell(1, 5));
  EXPECT_EQ(song.CurrentSubsong().layout[0][0].pattern, 0);  // nothing plays it yet

  EXPECT_EQ(Undo(door).label, "Load pattern");
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(song.currentPattern, 0);
  Redo(door);
  EXPECT_EQ(song.PatternCount(), 3);
  EXPECT_EQ(song.currentPattern, 2);
}

TEST_F(FileLoadsTest, AnInstrumentFileBecomesTheLastInstrumentWithItsSample) {
  Song other;
  NewSong(other);
  SetFixedString(other.Instr(0).name, "Snare");
  other.Instr(0).sampleData.assign(700, -5);
  other.Instr(0).endPoint = 700;
  ASSERT_EQ(SaveInstrument(other, 0, dir / "snare.smi"), kInstrumentOk);
  // The Instrument is read into its own object and its ownership passes to `AddLoadedInstrument`.
  auto read = std::make_unique<Instrument>();
  ASSERT_EQ(ReadInstrumentFile(dir / "snare.smi", *read), kInstrumentOk);

  // With two Instruments present, the loaded one becomes index 2.
  Instruments(2);
  const std::vector<uint8_t> before = Bytes();
  const EditReport report = AddLoadedInstrument(door, std::move(read));
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(report.help, kHelpInstrumentLoaded);
  ASSERT_EQ(song.InstrumentCount(), 3);
  EXPECT_EQ(song.currentInstrument, 2);
  // Comparing file images shows that the whole Instrument, sample included, arrived unchanged.
  EXPECT_EQ(InstrumentFileImage(song.Instr(2)), InstrumentFileImage(other.Instr(0)));
  EXPECT_EQ(CheckEditedSong(song), "");

  // Channel 3 is made to look as if it were playing, so the channel reset done by the undo can be
  // seen.
  SoundChannel(3);
  EXPECT_EQ(Undo(door).label, "Load instrument");
  EXPECT_EQ(Bytes(), before);
  EXPECT_EQ(song.currentInstrument, 0);
  EXPECT_TRUE(ChannelsReset());  // no voice keeps an Instrument that went
  Redo(door);
  EXPECT_EQ(FixedString(song.Instr(2).name), "Snare");
}

// A file that shared another Instrument's sample in the song it came from names a number that, in
// this song, may be no Instrument (9) or one without a sample (2): the sharing ends, with a note,
// and the Instrument saves as any other. A number naming a sample here is kept.
TEST_F(FileLoadsTest, AnInstrumentFileSharingASampleThisSongLacksPlaysItsOwn) {
  Instruments(2);
  GiveSample(0, 1000);
  struct Case {
    int16_t shared;
    int16_t kept;
  };
  // `sharedSample` counts from 1. Number 9 names no Instrument, and number 2 names index 1, which
  // has no sample. Number 1 names index 0 with its 1000 frames, so only that one is kept.
  for (const Case c : {Case{9, 0}, Case{2, 0}, Case{1, 1}}) {
    SCOPED_TRACE(c.shared);
    auto read = std::make_unique<Instrument>(InstrumentTemplate());
    read->sharedSample = c.shared;
    // These points fit the shared 1000-frame sample. When the sharing ends they must come back
    // inside the loaded Instrument's empty sample for `CheckEditedSong` to pass.
    read->startPoint = 300;
    read->loopPoint = 400;
    read->endPoint = 900;
    const EditReport report = AddLoadedInstrument(door, std::move(read));
    EXPECT_EQ(report.help, kHelpInstrumentLoaded);
    const Instrument& loaded = song.Instr(song.InstrumentCount() - 1);
    EXPECT_EQ(loaded.sharedSample, c.kept);
    EXPECT_EQ(CheckEditedSong(song), "");
    if (c.kept == 0) {
      EXPECT_EQ(report.note, "Instrument loaded. It shared the sample of instrument " +
                                 std::to_string(c.shared) +
                                 ", which has no sample in this song: the sharing has been ended.");
      // Once the sharing has ended, the loaded Instrument saves like one with no link.
      EXPECT_EQ(SaveInstrument(song, song.InstrumentCount() - 1, dir / "own.smi"), kInstrumentOk);
    } else {
      EXPECT_EQ(report.note, "");
      EXPECT_EQ(loaded.endPoint, 900);
    }
    // Each case is undone, so the next one loads into the same two-Instrument song, as the final
    // count confirms.
    EXPECT_EQ(Undo(door).label, "Load instrument");
  }
  EXPECT_EQ(song.InstrumentCount(), 2);
}

TEST_F(FileLoadsTest, AShortWaveformFileReplacesItsPointsOfTheCurrentWaveAndPublishesThem) {
  // 100 bytes are 50 little-endian 16-bit points, and point k is 1000 + 2k: point 0 is 1000 and
  // point 49 is 1098.
  std::vector<uint8_t> bytes(100);
  for (size_t i = 0; i < bytes.size(); i += 2) test::PutLE16(bytes, i, 1000 + int(i));
  test::WriteBytes(dir / "short.smw", bytes);
  Instruments(2);
  song.currentInstrument = 1;
  state.currentWave = 3;
  Wave& target = song.Instr(1).waves[3];
  target.fill(-9);
  // The current wave is published to channel 5, the engine's last note channel.
  engine.lastNoteChannel = 5;

  // The reader starts from a copy of the current wave, so the points the file does not cover keep
  // their -9.
  Wave wave = target;
  ASSERT_EQ(ReadWaveformFile(dir / "short.smw", wave), kWaveformOk);
  const std::vector<uint8_t> before = Bytes();
  const EditReport report = SetWaveFromFile(door, wave);
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(report.help, kHelpWaveformLoaded);
  EXPECT_EQ(target[0], 1000);
  EXPECT_EQ(target[49], 1098);
  EXPECT_EQ(target[50], -9);
  EXPECT_EQ(engine.channels[5].workWaves[3], target);

  EXPECT_EQ(Undo(door).label, "Load waveform");
  EXPECT_EQ(Bytes(), before);
  // The same points again change nothing: no step, but the wave is still published.
  engine.channels[5].workWaves[3].fill(0);
  EXPECT_FALSE(SetWaveFromFile(door, target).changed);
  EXPECT_FALSE(door.history.CanUndo());
  EXPECT_EQ(engine.channels[5].workWaves[3], target);
}

TEST_F(FileLoadsTest, AWavFileGoesIntoTheInstrumentNamedByAsMuchOfItsPathAsFits) {
  // A 150-character directory plus a 104-character file name make the path longer than the 191
  // characters the sample name keeps.
  const std::filesystem::path deep = dir.Path() / std::string(150, 'd');
  std::filesystem::create_directories(deep);
  const std::string path = (deep / (std::string(100, 'f') + ".wav")).string();
  std::filesystem::copy_file(test::Fixture("wav/tone_mono16.wav"), path);
  LoadedSample sample;
  ASSERT_EQ(ReadSampleFile(path, sample), kWavOk);
  const EditReport report = LoadSampleFrames(door, 0, std::move(sample.frames), std::move(sample.name));
  EXPECT_EQ(report.help, kHelpSampleLoaded);
  // 441 frames at 22050 Hz are 882 at 44100 Hz.
  EXPECT_EQ(song.Instr(0).SampleFrames(), 882);
  // The end point is set to the full resampled length.
  EXPECT_EQ(song.Instr(0).endPoint, 882);
  EXPECT_EQ(FixedString(song.Instr(0).sampleName), path.substr(0, 191));
  EXPECT_EQ(Undo(door).label, "Load sample");
  EXPECT_FALSE(song.Instr(0).HasSample());
}

TEST_F(FileLoadsTest, AReadSongTakesOverWithTheTrackersDefaults) {
  Song saved = test::FeatureRichSong();
  // Saving a first Subsong of 0 channels tests the rule that such a Subsong plays 4.
  saved.subsongs[0].channelCount = 0;
  // The saved current pattern is 3, but after the take-over the current pattern is 1.
  saved.currentPattern = 3;
  ASSERT_EQ(SaveSong(saved, dir / "rich.sms"), kSongSaved);
  Song read;
  ASSERT_EQ(ReadSongFile(dir / "rich.sms", read).code, kSongLoaded);

  // The playing engine, sounding channel, live note channel, scroll and keyboard base note are all
  // moved off their defaults, so the take-over can be seen to reset each one.
  NewPattern(door);
  StartSongPlay(engine, 0);
  SoundChannel(2);
  engine.liveNoteChannel = 3;
  state.layoutScroll = 40;
  state.keyboardBaseNote = 36;
  // `ReplaceSong` answers 0 here, the start result the recording output gives.
  EXPECT_EQ(ReplaceSong(door, std::move(read)), 0);
  saved.subsongs[0].channelCount = 4;  // a first Subsong of 0 channels plays 4
  EXPECT_EQ(SongFileImage(song), SongFileImage(saved));
  EXPECT_EQ(song.currentSubsong, 0);
  EXPECT_EQ(song.currentPattern, 1);
  EXPECT_EQ(song.currentInstrument, 0);
  EXPECT_FALSE(engine.playing);
  EXPECT_TRUE(ChannelsReset());
  EXPECT_EQ(engine.liveNoteChannel, 0);
  EXPECT_EQ(state.layoutScroll, 0);
  EXPECT_EQ(state.keyboardBaseNote, 84);
  EXPECT_FALSE(door.history.CanUndo());
  // The sound output is started once, with the 4 channels in use.
  ASSERT_EQ(sound.starts.size(), 1u);
  EXPECT_EQ(sound.starts[0].channels, 4);
  EXPECT_EQ(engine.channelsInUse, 4);
}

TEST_F(FileLoadsTest, AnImportedModuleTakesOverWithItsFirstSubsongsChannels) {
  const std::vector<uint8_t> module = MinimalModule().Bytes();
  test::WriteBytes(dir / "tiny.dmu", module);
  Song read;
  ASSERT_EQ(ReadMugicianFile(dir / "tiny.dmu", read), kMugicianOk);
  // Starting from 9 channels in use shows the take-over setting them to the module's 4.
  engine.channelsInUse = 9;
  ReplaceSong(door, std::move(read));
  EXPECT_EQ(FixedString(song.subsongs[0].name), "Tiny");
  EXPECT_EQ(song.currentPattern, 1);
  EXPECT_EQ(engine.channelsInUse, 4);
  EXPECT_EQ(CheckSongInvariants(song), "");
}

TEST_F(FileLoadsTest, AfterAFailedReadANewSongTakesOverAndTheOutputRestarts) {
  // An extra Subsong, filled arpeggio tables and changed engine tempo and volume are all things a
  // new song must replace.
  song.subsongs.push_back(Subsong{});
  song.arpeggioTables.fill(3);
  engine.rowTicks = 3;
  engine.globalVolume = 100;
  Song read;
  ASSERT_EQ(ReadSongFile(dir / "missing.sms", read).code, kSongCannotOpen);
  // `restartSound` makes the take-over start the output, and that single start is checked below.
  EXPECT_EQ(ReplaceWithNewSong(door, ReplaceOptions{.restartSound = true}), 0);
  test::ExpectNewSong(song);
  EXPECT_EQ(engine.rowTicks, 8);
  EXPECT_EQ(engine.globalVolume, 256);
  ASSERT_EQ(sound.starts.size(), 1u);
  EXPECT_EQ(sound.starts[0].channels, 4);
}

}  // namespace
}  // namespace sonimox

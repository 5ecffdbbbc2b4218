// Render to Disk into a file: complete files only, the old file kept on failure or cancel.
#include "edit/render_to_file.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "model/song.h"

namespace sonimox {
namespace {

namespace fs = std::filesystem;

// Tests rendering a Song to WAV or FLAC files. Results must be complete, or else a failure or a
// cancel must leave the old file untouched. Each test gets its own empty temporary directory and a
// started mixer for a new song. Directory listings after each call show whether a temporary file
// stayed behind. RenderToWavFile's progress callback sees (done, total) and cancels by returning
// false. StemSong builds a five-channel song whose stems are compared with renders of each channel
// played alone.
struct RenderFileTest : ::testing::Test {
  fs::path dir;
  Song song;
  PlaybackEngine engine{song};
  std::unique_ptr<MixerState> mixer = std::make_unique<MixerState>();

  void SetUp() override {
    // The process id in the name keeps parallel test processes out of each other's directories.
    dir = fs::temp_directory_path() / ("sonimox-render-file-" + std::to_string(::getpid()));
    // Clears anything a crashed earlier run left under the same name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    NewSong(engine);
    StartMixer(engine, *mixer);
  }
  void TearDown() override { fs::remove_all(dir); }

  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts the directory's entries, which shows whether a temporary file is still there.
  size_t FilesInDir() { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
};

TEST_F(RenderFileTest, WritesTheWholeFileAndReplacesAnOldOne) {
  const fs::path out = dir / "song.wav";
  Write(out, "old");
  ASSERT_EQ(RenderToWavFile(engine, *mixer, out.string(), 2), RenderFileResult::ok);
  // 44 header bytes plus 2 seconds of 44100 frames × 2 channels × 2 bytes, which is 176400 bytes
  // per second.
  EXPECT_EQ(fs::file_size(out), 44u + 2u * 176400u);
  EXPECT_EQ(Read(out).substr(0, 4), "RIFF");
  EXPECT_EQ(FilesInDir(), 1u);  // no temporary file left
}

TEST_F(RenderFileTest, ProgressStartsOnceTheFileExistsAndCancellingLeavesTheOldFile) {
  const fs::path out = dir / "song.wav";
  Write(out, "old");
  std::vector<std::pair<int, int>> told;
  const auto result = RenderToWavFile(engine, *mixer, out.string(), 5, [&](int done, int total) {
    told.emplace_back(done, total);
    EXPECT_EQ(FilesInDir(), 2u);  // the temporary file is there from the first call on
    // Returning false on the call where done is 2 cancels the render; 5 seconds give a total of
    // 10, two steps a second.
    return done < 2;
  });
  EXPECT_EQ(result, RenderFileResult::cancelled);
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{0, 10}, {1, 10}, {2, 10}}));
  EXPECT_EQ(Read(out), "old");
  EXPECT_EQ(FilesInDir(), 1u);
  // A cancel produces no message to show.
  EXPECT_TRUE(RenderFileMessage(result).Empty());
  EXPECT_FALSE(engine.playing);
}

TEST_F(RenderFileTest, UncreatableFileIsReportedBeforeRendering) {
  fs::create_directories(dir / "taken" / "inside");
  // Two targets that cannot be created: one whose parent directory is missing, and one that is an
  // existing directory.
  for (const fs::path& out : {dir / "missing" / "song.wav", dir / "taken"}) {
    int calls = 0;
    // Any call to the callback counts, so calls staying 0 proves nothing was rendered.
    const auto result =
        RenderToWavFile(engine, *mixer, out.string(), 1, [&](int, int) { return ++calls > 0; });
    EXPECT_EQ(result, RenderFileResult::cannotCreate) << out;
    EXPECT_EQ(calls, 0) << "nothing rendered for " << out;
    EXPECT_EQ(RenderFileMessage(result).text,
              "Couldn't save sample.\nCheck if the filename or filelocation is valid");
    EXPECT_EQ(RenderFileMessage(result).caption, "Bummer");
  }
  // The missing parent is not created, and the existing directory keeps its contents.
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_TRUE(fs::is_directory(dir / "taken" / "inside"));
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(RenderFileTest, FailureAtTheEndLeavesWhatWasThere) {
  // A directory put at the target while rendering: the finished file cannot be renamed over it.
  const fs::path out = dir / "taken";
  const auto result = RenderToWavFile(engine, *mixer, out.string(), 1, [&](int done, int) {
    // Puts a directory at the target partway through, so the final rename of the finished file
    // fails.
    if (done == 1) fs::create_directories(out / "inside");
    return true;
  });
  EXPECT_EQ(result, RenderFileResult::cannotCreate);
  EXPECT_TRUE(fs::is_directory(out / "inside"));
  // The temporary file is removed even on this late failure.
  EXPECT_EQ(FilesInDir(), 1u);
}

TEST_F(RenderFileTest, LengthsOutsideOneToAnHourAreRefused) {
  // Lengths of 0 and 3601 seconds are refused; the accepted range is 1 to 3600.
  for (int seconds : {0, 3601}) {
    const auto result = RenderToWavFile(engine, *mixer, (dir / "x.wav").string(), seconds);
    EXPECT_EQ(result, RenderFileResult::badLength);
    EXPECT_FALSE(RenderFileMessage(result).Empty());
  }
  EXPECT_EQ(FilesInDir(), 0u);
}

// Five channels: 1 and 2 play Instruments with names, 3 plays but is muted, 4 has no note, 5 plays
// an Instrument without a name; echo on every channel.
void StemSong(PlaybackEngine& engine) {
  NewSong(engine);
  Song& s = engine.song;
  const char* names[] = {"Lead Synth", "Bass/Low", "Muted", ""};
  s.instruments.clear();
  for (int i = 0; i < 4; ++i) {
    auto instr = std::make_unique<Instrument>(InstrumentTemplate());
    // The slash in "Bass/Low" and the empty name set up the stem file names checked below.
    SetFixedString(instr->name, names[i]);
    instr->waves[0] = PresetWaves()[size_t(4 + i % 3)].points;
    instr->resetWave.fill(1);
    s.instruments.push_back(std::move(instr));
  }
  Subsong& sub = s.subsongs[0];
  sub.channelCount = 5;
  sub.echoDelay = 5000;
  // Channel c plays pattern patternOf[c]. Channel 3 plays pattern 0, which gets no notes, so it
  // makes no stem.
  const int patternOf[] = {1, 2, 3, 0, 4};  // pattern 0 is empty
  s.patterns.assign(5 * size_t(kPatternRows), PatternCell{});
  s.patternNames.assign(5, "P");
  for (int c = 0; c < 5; ++c) {
    sub.layout[size_t(c)][0].pattern = int16_t(patternOf[c]);
    sub.echo[size_t(c)] = 90;
    if (patternOf[c] == 0) continue;
    // Notes on rows c, c + 8, and on below 48, so each channel starts on a different row.
    for (int r = c; r < 48; r += 8) {
      PatternCell& cell = s.Cell(patternOf[c], r);
      cell.note = uint8_t(30 + 5 * c + r % 7);
      // Channels 0 to 3 use instruments 1 to 4 in order; channel 4 also uses instrument 4, the one
      // named "".
      cell.instrument = uint8_t(c == 4 ? 4 : c + 1);
    }
  }
  // Mutes channel index 2, the one playing "Muted".
  sub.mute[2] = 1;
}

TEST_F(RenderFileTest, FlacHoldsTheSamplesOfTheWav) {
  StemSong(engine);
  // A snapshot of the start state; Restore before each render makes the WAV and FLAC renders start
  // alike.
  const RenderStart start = RenderStart::Take(engine, *mixer);
  for (const RenderLength& length : {RenderLength::UntilEnd(), RenderLength::Seconds(2)}) {
    start.Restore(engine, *mixer);
    ASSERT_EQ(RenderToFile(engine, *mixer, (dir / "a.wav").string(), length), RenderFileResult::ok);
    start.Restore(engine, *mixer);
    // The upper-case extension still gives FLAC, as info.format checks below.
    ASSERT_EQ(RenderToFile(engine, *mixer, (dir / "a.FLAC").string(), length), RenderFileResult::ok);
    const std::string wav = Read(dir / "a.wav");
    ASSERT_GT(wav.size(), 44u + 176400u);
    // In the 44-byte header, offset 40 holds the data size and offset 4 holds the file size minus
    // 8.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(wav.data() + 40), wav.size() - 44);  // the data's size
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(wav.data() + 4), wav.size() - 8);
    SF_INFO info{};
    SNDFILE* flac = sf_open((dir / "a.FLAC").c_str(), SFM_READ, &info);
    ASSERT_NE(flac, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.samplerate, 44100);
    ASSERT_EQ(info.channels, 2);
    // Each frame is 4 bytes (2 channels × 16 bits), so the WAV's data bytes / 4 gives the FLAC's
    // frame count.
    ASSERT_EQ(uint64_t(info.frames), (wav.size() - 44) / 4);
    std::vector<int16_t> decoded(size_t(info.frames) * 2);
    EXPECT_EQ(sf_readf_short(flac, decoded.data(), info.frames), info.frames);
    sf_close(flac);
    // The decoded FLAC samples must equal the WAV's data byte for byte.
    EXPECT_EQ(std::memcmp(decoded.data(), wav.data() + 44, wav.size() - 44), 0);
  }
  // Each pass overwrites the same two files.
  EXPECT_EQ(FilesInDir(), 2u);
}

TEST_F(RenderFileTest, StemsAreTheChannelsRenderedAlone) {
  StemSong(engine);
  const Song original = CopySong(song);
  std::vector<std::string> stems;
  ASSERT_EQ(RenderWithStems(engine, *mixer, (dir / "mix.wav").string(), (dir / "stems").string(),
                            RenderLength::UntilEnd(), {}, nullptr, &stems),
            RenderFileResult::ok);
  // Only channels 1, 2 and 5 get stems: the muted one and the one without notes do not. The number
  // is the 1-based channel, and the name has space and slash turned into "_". An unnamed
  // Instrument gives "channel".
  EXPECT_EQ(stems, (std::vector<std::string>{(dir / "stems" / "01-Lead_Synth.wav").string(),
                                             (dir / "stems" / "02-Bass_Low.wav").string(),
                                             (dir / "stems" / "05-channel.wav").string()}));
  // Rendering stems leaves no channel soloed afterwards.
  EXPECT_EQ(engine.soloChannel, -1);

  // Each stem, and the mix, against a render of the song as it started, every other channel muted.
  const auto renderAlone = [&](int channel, const fs::path& out) {
    Song copy = CopySong(original);
    // Channel -1 renders the song unchanged, for comparison with the mix; any other value mutes
    // every channel but that one.
    if (channel >= 0)
      for (int c = 0; c < kChannels; ++c) copy.subsongs[0].mute[size_t(c)] = uint8_t(c != channel);
    PlaybackEngine alone(copy);
    auto ownMixer = std::make_unique<MixerState>();
    StartMixer(alone, *ownMixer);
    EXPECT_EQ(RenderToFile(alone, *ownMixer, out.string(), RenderLength::UntilEnd()), RenderFileResult::ok);
    return Read(out);
  };
  // The 0-based channels behind the three stems, in order.
  const int channels[] = {0, 1, 4};
  for (size_t k = 0; k < stems.size(); ++k) {
    const std::string stem = Read(stems[k]);
    EXPECT_GT(stem.size(), 44u + 176400u);
    EXPECT_EQ(stem, renderAlone(channels[k], dir / "alone.wav")) << stems[k];
  }
  EXPECT_EQ(Read(dir / "mix.wav"), renderAlone(-1, dir / "whole.wav"));
  // The two stems differ, so neither is the whole mix twice.
  EXPECT_NE(Read(stems[0]), Read(stems[1]));
}

// The write-failure text differs from the cannot-create text, while ok produces an empty message.
TEST(RenderFileMessages, WriteFailuresHaveTheirOwnText) {
  EXPECT_EQ(RenderFileMessage(RenderFileResult::writeFailed).text,
            "Couldn't save sample.\nCheck if there's still enough diskspace left and try again");
  EXPECT_TRUE(RenderFileMessage(RenderFileResult::ok).Empty());
}

}  // namespace
}  // namespace sonimox

// Undo and redo through the door: each family of operations undoes to the bytes (and sample data) it
// started from and redoes to its result; runs of "-"/"+" and wave strokes are one step; restores
// re-apply what the engine derives; the history keeps its memory budget.
#include "edit/song_door.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "edit/arrangement_ops.h"
#include "edit/file_loads.h"
#include "edit/instrument_ops.h"
#include "edit/layout_selection.h"
#include "edit/pattern_ops.h"
#include "edit/replace_song.h"
#include "edit/sample_load.h"
#include "edit/sample_ops.h"
#include "edit/song_fields.h"
#include "edit/wave_ops.h"
#include "edit_fixture.h"
#include "files/song_file.h"

namespace sonimox {
namespace {

// A Song with patterns, layouts and Instruments to change: Instrument 1 has a sample of 3000 frames
// that Instrument 3 shares, Instrument 2 has none; the instrument editor shows a sine.
struct UndoSong : EditFixture {
  // Every pattern gets a note on every third row, so the pattern operations (transpose, clear
  // every second note, replace instruments, copy and paste) have cells to change. The first and
  // third fields follow the row: row 33 gives {43, 0, 1, 0, 0}, because 33 % 30 = 3 and 33 % 3 =
  // 0.
  UndoSong() {
    Instruments(3);
    song.patterns.resize(4 * kPatternRows);
    song.patternNames = {"Empty", "Pat1", "Pat2", "Pat3"};
    for (int p = 0; p < 4; ++p)
      for (int r = 0; r < kPatternRows; r += 3) song.Cell(p, r) = {uint8_t(40 + r % 30), 0, uint8_t(1 + r % 3), 0, 0};
    song.Cell(2, 5) = {50, 62, 0, 3, 1};  // a PITCHBEND row
    // These two layout entries and the end bar of 4 give the layout, position and subsong cases
    // something to insert beside, delete, break and restore; later tests expect the end bar to
    // return to 4.
    song.CurrentSubsong().layout[0][0] = {2, 64};
    song.CurrentSubsong().layout[1][3] = {3, 32};
    song.CurrentSubsong().endBar = 4;

    GiveSample(0, 3000);
    // The frames run through the range -1000 to 1000 without repeating a neighbour (k = 100 gives
    // 3700 % 2001 - 1000 = 699). Reversing, averaging, zeroing and amplifying them therefore
    // always change the bytes, and amplifying by 300 % stays inside int16.
    for (size_t k = 0; k < 3000; ++k) song.Instr(0).sampleData[k] = int16_t(int(k * 37 % 2001) - 1000);
    song.Instr(0).loopPoint = 1200;
    song.Instr(0).endPoint = 2800;
    // The third Instrument reads the first one's frames through sharedSample and keeps its own
    // points inside the 3000 frames. Cuts, reversals and deletes made through it must therefore
    // reach the shared sample, and their undo must restore both Instruments.
    Instrument& sharer = song.Instr(2);
    sharer.sharedSample = 1;
    sharer.startPoint = 100;
    sharer.loopPoint = 2000;
    sharer.endPoint = 2900;
    sharer.loopFlg = 1;
    song.Instr(0).waves[2] = PresetWaves()[6].points;  // SINE
    state.currentWave = 2;
    state.waveClipboard = PresetWaves()[3].points;  // SQUARE
    // The five-frame clipboard is longer than the three-frame selection of the "paste over" case
    // and short enough that pasting stays cheap.
    state.sampleClipboard = {5000, -5000, 7, 9, 11};
    // Wave edits are published to this channel's working waves, which is why later tests read
    // engine.channels[1].
    engine.lastNoteChannel = 1;
  }
  // Undo must give back exactly this file image, so comparing the images is how every case checks
  // a full restore.
  std::vector<uint8_t> Bytes() const { return SongFileImage(song); }
  // The frames are gathered per Instrument beside the file image, so each case also compares the
  // sample data itself.
  std::vector<std::vector<int16_t>> Samples() const {
    std::vector<std::vector<int16_t>> all;
    for (const auto& in : song.instruments) all.push_back(in->sampleData);
    return all;
  }
  void Select(int start, int end) { state.sampleSelection = {start, end}; }
  // This answers every question with Yes, so deleting a used or shared Instrument or sample goes
  // ahead instead of being refused.
  AskYesNo yes = [](const UserMessage&) { return true; };
};

struct UndoTest : UndoSong, ::testing::Test {};

// For every family: the op changes the Song; Undo gives back its bytes; Redo gives the op's bytes.
TEST_F(UndoTest, EachOperationUndoesToTheBytesBeforeAndRedoesToItsResult) {
  // Each case runs on a fresh UndoSong. setup prepares state the operation needs, such as a second
  // subsong, and its own steps are cleared before the bytes are taken.
  struct Case {
    const char* name;
    std::function<void(UndoSong&)> op;
    std::function<void(UndoSong&)> setup = [](UndoSong&) {};  // before the bytes are taken
  };
  std::vector<Case> cases = {
      {"insert entry",
       [](UndoSong& t) {
         // Layout operations act on the selection that UpdateLayoutSelection derives from the
         // cursor, so it has to run after each cursor move, before the operation.
         t.state.songCursor = {100, 20};
         UpdateLayoutSelection(t.song, t.state);
         InsertLayoutEntry(t.door, 3);
       }},
      {"delete entry",
       [](UndoSong& t) {
         t.state.songCursor = {30, 4};
         UpdateLayoutSelection(t.song, t.state);
         DeleteLayoutEntry(t.door);
       }},
      {"break entry",
       [](UndoSong& t) {
         t.state.snapValue = 8;
         t.state.songCursor = {17, 4};
         UpdateLayoutSelection(t.song, t.state);
         BreakLayoutEntry(t.door);
       }},
      {"add subsong", [](UndoSong& t) { AddSubsong(t.door); }},
      {"delete subsong", [](UndoSong& t) { DeleteSubsong(t.door, t.yes); },
       [](UndoSong& t) {
         // Deleting a subsong needs a second one to remain. The setup adds one and goes back to
         // the first, so the deletion removes subsong 0.
         AddSubsong(t.door);
         t.song.currentSubsong = 0;
       }},
      {"rename subsong", [](UndoSong& t) { RenameSubsong(t.door, "Intro"); }},
      {"channel count", [](UndoSong& t) { SetChannelCount(t.door, 11); }},
      {"song loop", [](UndoSong& t) { SetSongLoop(t.door, true); },
       [](UndoSong& t) { t.song.CurrentSubsong().loopBar = 1; }},
      {"end position", [](UndoSong& t) { SetPosition(t.door, SongPosition::end, 2, 16, PositionSource::ruler); }},
      {"solo", [](UndoSong& t) { SoloChannel(t.door, 2); }},
      {"unmute all", [](UndoSong& t) { UnmuteAllChannels(t.door); },
       [](UndoSong& t) { t.song.CurrentSubsong().mute.fill(1); }},
      {"transpose", [](UndoSong& t) { TransposePattern(t.door, TransposeStep::octaveUp); }},
      {"clear odd", [](UndoSong& t) { ClearEverySecondNote(t.door, EverySecondNote::first); }},
      {"replace instruments",
       [](UndoSong& t) {
         // ReplaceInstruments uses the entry instrument, so it is set to one that differs from
         // those in the cells.
         t.state.entryInstrument = 2;
         ReplaceInstruments(t.door);
       }},
      {"clear pattern", [](UndoSong& t) { ClearPattern(t.door); }},
      {"paste pattern",
       [](UndoSong& t) {
         // Copying pattern 2, which holds the extra row at 5, onto pattern 3 makes the paste
         // change bytes.
         t.song.currentPattern = 2;
         CopyPattern(t.door);
         t.song.currentPattern = 3;
         PastePattern(t.door);
       }},
      {"new pattern", [](UndoSong& t) { NewPattern(t.door); }},
      {"delete pattern",
       [](UndoSong& t) {
         t.song.currentPattern = 2;
         DeletePattern(t.door, t.yes);
       }},
      {"rename pattern", [](UndoSong& t) { RenamePattern(t.door, 3, "Chorus"); }},
      {"tempo", [](UndoSong& t) { SetValue(t.door, {SongField::bpm}, 150); }},
      {"echo level", [](UndoSong& t) { StepValue(t.door, {SongField::echoLevel, 5}, -1); }},
      {"master volume", [](UndoSong& t) { SetValue(t.door, {SongField::masterVolume}, 17); }},
      {"effect type",
       [](UndoSong& t) {
         // The effect type is written to the current effect slot, so the slot is chosen before the
         // value is set.
         t.state.currentEffect = 2;
         SetValue(t.door, {SongField::effectType}, 13);
       }},
      {"reset wave", [](UndoSong& t) { SetValue(t.door, {SongField::resetWave, 9}, 0); }},
      {"arpeggio step", [](UndoSong& t) { SetValue(t.door, {SongField::arpeggioStep, 3}, -20); }},
      // Instruments.
      {"new instrument", [](UndoSong& t) { NewInstrument(t.door); }},
      {"rename instrument", [](UndoSong& t) { RenameInstrument(t.door, "Lead"); }},
      {"delete a shared and used instrument", [](UndoSong& t) { DeleteInstrument(t.door, t.yes); }},
      {"delete the instrument between",
       [](UndoSong& t) {
         // The middle Instrument has no sample, so this deletion shifts the sharer down by one
         // without touching a sample. Its undo must then put the sharedSample reference right
         // again.
         t.song.currentInstrument = 1;
         DeleteInstrument(t.door, t.yes);
       }},
      // Waves.
      {"preset wave", [](UndoSong& t) { LoadPresetWave(t.door, 4); }},
      {"draw wave",
       [](UndoSong& t) {
         // The whole stroke of 50 points must become one history step, which is what the UndoCount
         // check of 1 demands.
         BeginWaveStroke(t.door);
         for (int x = 40; x < 90; ++x) SetWavePoint(t.door, x, WavePointValue(x));
         EndWaveStroke(t.door);
       }},
      // Samples.
      {"cut",
       [](UndoSong& t) {
         // The range 500 to 2900 spans the loop point (1200) and the end point (2800), so the cut
         // also has to move those points, and the sharer's points too.
         t.Select(500, 2900);
         CutSample(t.door);
       }},
      {"cut nearly all (padded)",
       [](UndoSong& t) {
         t.Select(50, 3000);
         CutSample(t.door);
       }},
      {"cut all through a sharer",
       [](UndoSong& t) {
         // Cutting all 3000 frames through the sharer empties the sample that the first Instrument
         // owns.
         t.song.currentInstrument = 2;
         t.Select(0, 3000);
         CutSample(t.door);
       }},
      {"paste insert",
       [](UndoSong& t) {
         // An empty selection at 1000 makes the paste insert the five clipboard frames there,
         // giving 3005 frames.
         t.Select(1000, 1000);
         PasteSample(t.door);
       }},
      {"paste over",
       [](UndoSong& t) {
         t.Select(10, 13);
         PasteSample(t.door);
       }},
      {"paste a new sample",
       [](UndoSong& t) {
         // The middle Instrument has no frames, so the paste creates a sample for it.
         t.song.currentInstrument = 1;
         PasteSample(t.door);
       }},
      {"mix in",
       [](UndoSong& t) {
         t.Select(3, 30);
         MixInSample(t.door);
       }},
      {"zero",
       [](UndoSong& t) {
         t.Select(100, 200);
         ZeroSample(t.door);
       }},
      {"reverse through a sharer",
       [](UndoSong& t) {
         t.song.currentInstrument = 2;
         t.Select(0, 2999);
         ReverseSample(t.door);
       }},
      {"average",
       [](UndoSong& t) {
         t.Select(7, 700);
         AverageSample(t.door);
       }},
      {"amplify",
       [](UndoSong& t) {
         // At 300 % the frames go from at most ±1000 to at most ±3000, a change with no clipping.
         t.state.amplifyPercent = 300;
         t.Select(0, 3000);
         AmplifySample(t.door);
       }},
      {"make looppoint", [](UndoSong& t) { MakeLoopPoint(t.door); }},
      {"search looppoint", [](UndoSong& t) { SearchLoopPoint(t.door, SearchDirection::right); }},
      {"start point", [](UndoSong& t) { SetSamplePoint(t.door, SamplePoint::start, 333); }},
      {"end point stepped", [](UndoSong& t) { StepSamplePoint(t.door, SamplePoint::end, -1); }},
      {"loop sixteenth", [](UndoSong& t) { SetSamplePointSixteenth(t.door, SamplePoint::loop, 3); }},
      {"loop flag", [](UndoSong& t) { SetLoopFlag(t.door, true); }},
      {"bidirectional flag", [](UndoSong& t) { SetBidirLoopFlag(t.door, true); }},
      {"share a sample",
       [](UndoSong& t) {
         // The middle Instrument starts reading the first Instrument's frames. Undo must remove
         // that reference without touching the frames.
         t.song.currentInstrument = 1;
         ChooseSharedSample(t.door, 1);
       }},
      {"stop sharing",
       [](UndoSong& t) {
         // Deleting the sample through the sharer only ends the sharing, because the first
         // Instrument still owns the frames.
         t.song.currentInstrument = 2;
         DeleteSample(t.door, t.yes);
       }},
      {"delete a shared sample", [](UndoSong& t) { DeleteSample(t.door, t.yes); }},
      {"load a shorter sample",
       [](UndoSong& t) { LoadSampleFrames(t.door, 0, std::vector<int16_t>(700, 3), "/samples/short.wav"); }},
      {"load into a sharer",
       [](UndoSong& t) { LoadSampleFrames(t.door, 2, std::vector<int16_t>(5000, -3), "/samples/long.wav"); }},
      {"load pattern",
       [](UndoSong& t) {
         std::vector<PatternCell> cells(kPatternRows);
         cells[7] = {60, 0, 2, 0, 0};
         AddLoadedPattern(t.door, std::move(cells), "From a file");
       }},
      {"load instrument",
       [](UndoSong& t) {
         auto in = std::make_unique<Instrument>(InstrumentTemplate());
         SetFixedString(in->name, "Loaded");
         in->sampleData.assign(300, 7);
         in->endPoint = 300;
         AddLoadedInstrument(t.door, std::move(in));
       }},
      {"load waveform",
       [](UndoSong& t) {
         t.song.currentInstrument = 1;
         t.state.currentWave = 4;
         SetWaveFromFile(t.door, PresetWaves()[4].points);
       }},
  };
  // Every wave transform and the wave clipboard.
  for (int op = 0; op <= int(WaveOperation::mixed); ++op)
    cases.push_back({"wave operation", [op](UndoSong& t) { ApplyWaveOperation(t.door, WaveOperation(op)); }});
  // A fresh fixture for each case keeps one case's steps and changes out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UndoSong t;
    c.setup(t);
    // Steps made by setup (AddSubsong, for one) are dropped here so that the op alone accounts for
    // the single step expected.
    t.door.history.Clear();
    const std::vector<uint8_t> before = t.Bytes();
    const std::vector<std::vector<int16_t>> samplesBefore = t.Samples();
    c.op(t);
    const std::vector<uint8_t> after = t.Bytes();
    const std::vector<std::vector<int16_t>> samplesAfter = t.Samples();
    // Without this, a case whose operation did nothing would pass trivially, since undo and redo
    // of nothing restore the same bytes.
    ASSERT_NE(after, before) << "the operation changed nothing";
    ASSERT_EQ(t.door.history.UndoCount(), 1u) << "one operation, one step";
    // CheckEditedSong reports a broken Song as a non-empty text, so an empty string means the Song
    // is consistent at each stage.
    EXPECT_EQ(CheckEditedSong(t.song), "");
    const UndoReport undone = Undo(t.door);
    EXPECT_FALSE(undone.label.empty());
    EXPECT_EQ(t.Bytes(), before);
    EXPECT_EQ(t.Samples(), samplesBefore);
    EXPECT_EQ(CheckEditedSong(t.song), "");
    Redo(t.door);
    EXPECT_EQ(t.Bytes(), after);
    EXPECT_EQ(t.Samples(), samplesAfter);
    EXPECT_EQ(CheckEditedSong(t.song), "");
    // After one undo and one redo the redo list is empty again.
    EXPECT_FALSE(t.door.history.CanRedo());
  }
}

TEST_F(UndoTest, AStepOnTheSameFieldIsOneRunUntilSomethingElseHappens) {
  const int bpm = song.CurrentSubsong().bpm;
  // Three +1 steps on the same field merge into a single run, so one undo takes bpm back by all 3.
  for (int i = 0; i < 3; ++i) StepValue(door, {SongField::bpm}, +1);
  EXPECT_EQ(song.CurrentSubsong().bpm, bpm + 3);
  EXPECT_EQ(door.history.UndoCount(), 1u);
  Undo(door);
  EXPECT_EQ(song.CurrentSubsong().bpm, bpm);
  Redo(door);
  EXPECT_EQ(song.CurrentSubsong().bpm, bpm + 3);

  // Another field, a typed value or an undo ends the run.
  StepValue(door, {SongField::bpm}, +1);
  // Counting the steps: the run of three, then the bpm step after the redo (the redo ended that
  // run), then amplification, then bpm again (the other field ended the run), then the two typed
  // values, one step each, make 6.
  StepValue(door, {SongField::amplification}, +1);
  StepValue(door, {SongField::bpm}, +1);
  SetValue(door, {SongField::bpm}, 200);
  SetValue(door, {SongField::bpm}, 201);
  EXPECT_EQ(door.history.UndoCount(), 6u);

  // Positions stepped with a run key are one step as well; typed positions are not.
  door.history.Clear();
  // The run key "end bar" merges the three stepped bars into one step. The next call has no key,
  // so it is a second step, and two undos return to the fixture's end bar of 4.
  for (int bar = 1; bar <= 3; ++bar) SetPosition(door, SongPosition::end, bar, 0, PositionSource::valueButton, "end bar");
  SetPosition(door, SongPosition::end, 9, 0, PositionSource::valueButton);
  EXPECT_EQ(door.history.UndoCount(), 2u);
  Undo(door);
  Undo(door);
  EXPECT_EQ(song.CurrentSubsong().endBar, 4);
}

// Undo must re-apply the tick length the engine derives from the tempo, not only the bpm field.
// The value goes back to the one for 120, the fixture's tempo.
TEST_F(UndoTest, ATempoRestoredSetsTheTickLengthAgain) {
  SetValue(door, {SongField::bpm}, 60);
  EXPECT_EQ(engine.samplesPerTick, SamplesPerTick(60));
  Undo(door);
  EXPECT_EQ(engine.samplesPerTick, SamplesPerTick(120));
  Redo(door);
  EXPECT_EQ(engine.samplesPerTick, SamplesPerTick(60));
}

// The channel count is 4 both in the Song and in the engine, so undoing the change to 9 must bring
// the engine and the sound output back to 4 as well.
TEST_F(UndoTest, AChannelCountRestoredRestartsTheOutputWithIt) {
  engine.channelsInUse = 4;
  SetChannelCount(door, 9);
  // Clearing the recorded restarts leaves only the one the undo causes, which must be exactly one
  // restart with 4 channels.
  sound.starts.clear();
  const UndoReport undone = Undo(door);
  EXPECT_EQ(song.CurrentSubsong().channelCount, 4);
  EXPECT_EQ(engine.channelsInUse, 4);
  EXPECT_EQ(sound.starts, (std::vector<RecordingSoundOutput::Restart>{{4, true}}));
  EXPECT_EQ(undone.soundResult, 0);
}

// Undo switches the view back to where the change was made: here pattern 3, although pattern 1 is
// shown when Undo runs.
TEST_F(UndoTest, UndoBringsTheChangeBackIntoView) {
  song.currentPattern = 3;
  TransposePattern(door, TransposeStep::noteUp);
  song.currentPattern = 1;  // the user looked elsewhere since
  Undo(door);
  EXPECT_EQ(song.currentPattern, 3);

  // A field edit records the Instrument and the effect slot it was made on. Undo selects both
  // again, then puts variable2 back to 0.
  song.currentInstrument = 2;
  state.currentEffect = 1;
  SetValue(door, {SongField::variable2}, 99);
  song.currentInstrument = 0;
  state.currentEffect = 3;
  Undo(door);
  EXPECT_EQ(song.currentInstrument, 2);
  EXPECT_EQ(state.currentEffect, 1);
  EXPECT_EQ(song.Instr(2).effects[1].variable2, 0);
}

TEST_F(UndoTest, UndoOfANewSubsongStopsItsPlaybackAndReturnsToTheOldOne) {
  AddSubsong(door);
  // Playback runs on the new subsong, so removing it must also stop playback and return to subsong
  // 0; the report says so through stopped.
  StartSongPlay(engine, song.currentSubsong);
  const UndoReport undone = Undo(door);
  EXPECT_EQ(song.SubsongCount(), 1);
  EXPECT_EQ(song.currentSubsong, 0);
  EXPECT_TRUE(undone.stopped);
  EXPECT_FALSE(engine.playing);
}

TEST_F(UndoTest, ANewOperationDropsTheRedoSteps) {
  NewPattern(door);
  NewPattern(door);
  Undo(door);
  EXPECT_TRUE(door.history.CanRedo());
  // Any new step drops the redo list. Redo then has nothing to do and reports an empty label.
  RenamePattern(door, 1, "x");
  EXPECT_FALSE(door.history.CanRedo());
  EXPECT_EQ(Redo(door).label, "");
}

TEST_F(UndoTest, ReplacingTheSongStartsANewHistoryAndResetsTheLiveNoteCounter) {
  NewPattern(door);
  // A non-zero live note channel shows that ReplaceWithNewSong resets it along with the history.
  engine.liveNoteChannel = 5;
  ReplaceWithNewSong(door);
  EXPECT_FALSE(door.history.CanUndo());
  EXPECT_EQ(engine.liveNoteChannel, 0);
  EXPECT_EQ(Undo(door).label, "");
  EXPECT_EQ(CheckSongInvariants(song), "");
}

TEST_F(UndoTest, ACancelledStepRestoresEverythingItTouched) {
  const std::vector<uint8_t> before = Bytes();
  {
    // EditStep records each region when it is named, before the change: Cells(1) is declared
    // first, then the cell is written. Cancel has to restore the cells, the removed pattern and
    // the inserted Instrument, and it records no step.
    EditStep step(door, "half done");
    step.Cells(1);
    song.Cell(1, 0).note = 99;
    step.RemovePattern(3);
    step.InsertInstrument(1, std::make_unique<Instrument>(InstrumentTemplate()));
    step.Cancel();
  }
  EXPECT_EQ(Bytes(), before);
  EXPECT_FALSE(door.history.CanUndo());
}

TEST_F(UndoTest, RegionsNamedBeforeAListChangeMeanWhatTheyMeantThen) {
  // Cells of pattern 3 are changed, then pattern 1 removed (pattern 3 becomes 2), then the new
  // pattern 2 changed again: every undo and redo must land on the right pattern.
  const std::vector<uint8_t> before = Bytes();
  {
    // Each region is saved with the index it had when it was named. Pattern 3's cells are saved,
    // then pattern 1 goes, then "2" names the pattern that was 3, so the same pattern is saved
    // twice under two indices.
    EditStep step(door, "mixed");
    step.Cells(3);
    song.Cell(3, 1).note = 11;
    step.RemovePattern(1);
    step.Cells(2);
    song.Cell(2, 2).note = 22;
  }
  const std::vector<uint8_t> after = Bytes();
  Undo(door);
  EXPECT_EQ(Bytes(), before);
  Redo(door);
  EXPECT_EQ(Bytes(), after);
}

TEST_F(UndoTest, SampleSplicesAndWholeSamplesUndoExactly) {
  GiveSample(1, 1000);
  const std::vector<uint8_t> before = Bytes();
  {
    EditStep step(door, "cut");
    const int16_t inserted[] = {7, 8, 9};
    // 50 frames are removed at frame 100 and the three given frames are inserted there: 1000 - 50
    // + 3 = 953 frames.
    step.SpliceSample(1, 100, 50, inserted);
  }
  EXPECT_EQ(song.Instr(1).SampleFrames(), 953);
  {
    EditStep step(door, "load");
    // The whole sample is replaced by 20 frames. Undoing that step alone must come back to the 953
    // frames of the splice, not to the original 1000.
    step.ReplaceSample(1, std::vector<int16_t>(20, 5));
  }
  const std::vector<uint8_t> after = Bytes();
  Undo(door);
  EXPECT_EQ(song.Instr(1).SampleFrames(), 953);
  Undo(door);
  EXPECT_EQ(Bytes(), before);
  Redo(door);
  Redo(door);
  EXPECT_EQ(Bytes(), after);
}

// A 10 MB sample replaced 200 times: the history holds what fits in its budget and no more, and
// the steps it kept still undo.
TEST_F(UndoTest, ALongSampleEditedManyTimesStaysWithinTheBudget) {
  // 5 Mi frames of int16 are 10 MiB, so each step that saves the whole range is about 10 MiB.
  constexpr size_t kFrames = 5 * 1024 * 1024;  // 10 MB
  GiveSample(0, int(kFrames));
  for (int i = 0; i < 200; ++i) {
    EditStep step(door, "amplify");
    // All frames are saved before the change, so each of the 200 steps holds a full copy. The
    // history has to drop older steps to stay within its budget while it keeps the newest.
    step.SampleFrames(0, 0, int(kFrames));
    std::vector<int16_t>& x = song.Instr(0).sampleData;
    // Writing i + 1 into every 4096th frame makes each step differ from the last. The final pass
    // writes 200, and undoing it must give back 199.
    for (size_t k = 0; k < kFrames; k += 4096) x[k] = int16_t(i + 1);
  }
  EXPECT_LE(door.history.Bytes(), door.history.Budget());
  EXPECT_GE(door.history.UndoCount(), 2u);
  EXPECT_LT(door.history.UndoCount(), 10u);
  Undo(door);
  EXPECT_EQ(song.Instr(0).sampleData[0], 199);
}

// The acceptance case with a real operation: Reverse on nearly all of a 10 MB sample, 200 times.
TEST_F(UndoTest, ALongSampleReversedTwoHundredTimesStaysWithinTheBudget) {
  constexpr int kFrames = 5 * 1024 * 1024;  // 10 MB
  GiveSample(0, kFrames);
  std::vector<int16_t> beforeLast;
  for (int i = 0; i < 200; ++i) {
    // A copy is kept just before the last reversal, which is the state the single undo must return
    // to.
    if (i == 199) beforeLast = song.Instr(0).sampleData;
    // The range shrinks by one frame at each end on every pass, so the reversals do not cancel out
    // in pairs.
    Select(i, kFrames - 1 - i);
    ASSERT_EQ(ReverseSample(door).help, kHelpSampleReversed);
    // The budget is checked after every pass, not only at the end.
    ASSERT_LE(door.history.Bytes(), door.history.Budget()) << i;
  }
  EXPECT_GE(door.history.UndoCount(), 2u);
  const std::vector<int16_t> last = song.Instr(0).sampleData;
  EXPECT_EQ(Undo(door).label, "Reverse");
  EXPECT_TRUE(song.Instr(0).sampleData == beforeLast);
  Redo(door);
  EXPECT_TRUE(song.Instr(0).sampleData == last);
}

TEST_F(UndoTest, AnEditOfAFewFramesOfALongSampleCostsOnlyThoseFrames) {
  GiveSample(0, 1 << 20);
  Select(1000, 1100);
  ZeroSample(door);
  Select(5000, 5100);
  // Only the frames the Song loses are kept for undo. The copy in the clipboard adds nothing to
  // the history's size.
  CutSample(door);  // the clipboard gets the frames, the step only what the Song lost
  state.sampleClipboard.assign(50, 9);
  Select(7000, 7000);
  PasteSample(door);
  ASSERT_EQ(door.history.UndoCount(), 3u);
  // Zeroing 100 frames, cutting 100 and inserting 50 come to a few hundred frames. Staying under
  // 8192 bytes shows that no step saved the whole sample of 1 Mi frames.
  EXPECT_LT(door.history.Bytes(), size_t(8192));
}

TEST_F(UndoTest, AWaveStrokeIsOneStepAndItsUndoIsHeardAtOnce) {
  const Wave sine = song.Instr(0).waves[2];
  BeginWaveStroke(door);
  // The stroke sets the even points only, so point 10 gets the value for row 245 while point 11
  // keeps the sine. The two calls after it are out of range and are ignored.
  for (int x = 0; x < 256; x += 2) SetWavePoint(door, x, WavePointValue(255 - x));
  SetWavePoint(door, 256, 1);  // outside the wave: ignored
  SetWavePoint(door, -1, 1);
  // Channel 1 is the last note channel, so its working wave follows each point as it is drawn,
  // before the stroke ends.
  EXPECT_EQ(engine.channels[1].workWaves[2][10], WavePointValue(245));  // heard while drawing
  EXPECT_EQ(EndWaveStroke(door).changed, true);
  const Wave drawn = song.Instr(0).waves[2];
  EXPECT_EQ(drawn[10], WavePointValue(245));
  EXPECT_EQ(drawn[11], sine[11]);
  EXPECT_EQ(door.history.UndoCount(), 1u);

  const UndoReport undone = Undo(door);
  EXPECT_EQ(undone.label, "Draw wave");
  EXPECT_EQ(song.Instr(0).waves[2], sine);
  // Undo re-applies the wave to the working wave at once, so a sounding note plays the restored
  // wave.
  EXPECT_EQ(engine.channels[1].workWaves[2], sine);  // the sounding note plays the restored wave
  Redo(door);
  EXPECT_EQ(song.Instr(0).waves[2], drawn);
  EXPECT_EQ(engine.channels[1].workWaves[2], drawn);

  // A stroke that sets a point to what it held records nothing.
  BeginWaveStroke(door);
  // Writing a point's own value changes nothing, so the stroke reports no change and adds no step.
  SetWavePoint(door, 3, drawn[3]);
  EXPECT_FALSE(EndWaveStroke(door).changed);
  EXPECT_EQ(door.history.UndoCount(), 1u);
}

TEST_F(UndoTest, NoLockIsHeldBetweenTheEventsOfAStroke) {
  BeginWaveStroke(door);
  SetWavePoint(door, 5, 1000);
  bool free = false;
  // A second thread stands in for the audio side. If the stroke kept the engine lock between
  // events, try_lock would fail and free would stay false.
  std::thread audio([&] {
    free = engine.lock.try_lock();
    if (free) engine.lock.unlock();
  });
  audio.join();
  EXPECT_TRUE(free);
  EndWaveStroke(door);
}

TEST_F(UndoTest, StrokesBeginByThemselvesAndEndBeforeAnythingElse) {
  const Wave sine = song.Instr(0).waves[2];
  // A point set without BeginWaveStroke opens a stroke of its own. BeginWaveStroke closes it,
  // which makes two steps in all.
  SetWavePoint(door, 1, 100);  // a move with the button held but no press seen
  BeginWaveStroke(door);        // ends the first stroke
  SetWavePoint(door, 2, 200);
  EndWaveStroke(door);
  EXPECT_EQ(door.history.UndoCount(), 2u);
  EXPECT_FALSE(EndWaveStroke(door).changed);  // nothing open

  // An undo during a stroke undoes the stroke so far; drawing on begins a new one.
  BeginWaveStroke(door);
  SetWavePoint(door, 7, 700);
  // Undo closes the open stroke and undoes it. The point after it opens a new stroke, which drops
  // the redo, so the count goes from 2 back to 3.
  EXPECT_EQ(Undo(door).label, "Draw wave");
  EXPECT_EQ(song.Instr(0).waves[2][7], sine[7]);
  SetWavePoint(door, 8, 800);
  EXPECT_TRUE(EndWaveStroke(door).changed);
  EXPECT_EQ(door.history.UndoCount(), 3u);

  // Another edit during a stroke records the stroke first: deleting the Instrument drawn on
  // leaves a history that undoes to the wave as it was.
  song.currentInstrument = 1;
  const Wave second = song.Instr(1).waves[2];
  BeginWaveStroke(door);
  SetWavePoint(door, 9, 900);
  // The stroke on the second Instrument is recorded as its own step before the delete. The point
  // drawn after it falls on the Instrument now at index 1 and opens a third step, so three undos
  // are needed to get back to the second Instrument's waves.
  DeleteInstrument(door, yes);
  SetWavePoint(door, 10, 1000);  // on the Instrument now shown
  EndWaveStroke(door);
  EXPECT_EQ(Undo(door).label, "Draw wave");
  EXPECT_EQ(Undo(door).label, "Delete instrument");
  EXPECT_EQ(Undo(door).label, "Draw wave");
  EXPECT_EQ(song.Instr(1).waves[2], second);
  EXPECT_EQ(CheckEditedSong(song), "");
}

TEST_F(UndoTest, StepsOfOneSamplePointAreOneRun) {
  const int32_t end = song.Instr(0).endPoint;
  // Five steps of the end point form one run. A step of the loop point is another point, so it
  // begins a second step.
  for (int i = 0; i < 5; ++i) StepSamplePoint(door, SamplePoint::end, -1);
  EXPECT_EQ(song.Instr(0).endPoint, end - 5);
  StepSamplePoint(door, SamplePoint::loop, +1);
  EXPECT_EQ(door.history.UndoCount(), 2u);
  Undo(door);
  Undo(door);
  EXPECT_EQ(song.Instr(0).endPoint, end);
}

}  // namespace
}  // namespace sonimox

namespace sonimox {
namespace {

// Seven minutes at 44100 Hz: 37 MB of frames, more than half the default budget.
constexpr int kSevenMinutes = 7 * 60 * 44100;

// Multiplying by 7919 spreads values from -30000 to 30000 across the frames with no order, so a
// reversal changes almost every frame.
std::vector<int16_t> LongSample(int frames) {
  std::vector<int16_t> v(static_cast<size_t>(frames));
  for (size_t k = 0; k < v.size(); ++k) v[k] = int16_t(int(k * 7919 % 60001) - 30000);
  return v;
}

// A whole loaded 7-minute sample reversed, then amplified, each undone and redone, with the load
// still there to undo behind them: each step holds at most one copy of the frames.
TEST_F(UndoTest, AWholeSevenMinuteSampleEditedStaysUndoableBehindItsLoad) {
  ASSERT_EQ(door.history.Budget(), kDefaultUndoBudget);
  const std::vector<int16_t> original = LongSample(kSevenMinutes);
  // The load is the first step, and it has to survive the two edits of 37 MB frames to be undone
  // last.
  ASSERT_EQ(LoadSampleFrames(door, 1, original, "long.wav").help, kHelpSampleLoaded);
  song.currentInstrument = 1;

  Select(0, kSevenMinutes);
  EXPECT_EQ(ReverseSample(door).help, kHelpSampleReversed);
  // A reversal is undone by reversing again, so its step holds no frames: far less than 1 MiB.
  EXPECT_LT(door.history.Bytes(), size_t(1) << 20) << "a reversal holds no frames";
  const std::vector<int16_t> reversed(original.rbegin(), original.rend());
  EXPECT_TRUE(song.Instr(1).sampleData == reversed);

  Select(0, kSevenMinutes);
  state.amplifyPercent = 200;
  EXPECT_EQ(AmplifySample(door).help, kHelpSampleAmplified);
  // Amplify saves the frames before the change, 2 bytes each. One MiB is left as room for the
  // step's other data.
  EXPECT_LE(door.history.Bytes(), size_t(kSevenMinutes) * 2 + (size_t(1) << 20))
      << "one copy: the frames before";
  const std::vector<int16_t> amplified = song.Instr(1).sampleData;

  EXPECT_EQ(Undo(door).label, "Amplify");
  EXPECT_TRUE(song.Instr(1).sampleData == reversed);
  EXPECT_EQ(Undo(door).label, "Reverse");
  EXPECT_TRUE(song.Instr(1).sampleData == original);
  EXPECT_EQ(Redo(door).label, "Reverse");
  EXPECT_EQ(Redo(door).label, "Amplify");
  EXPECT_TRUE(song.Instr(1).sampleData == amplified);
  Undo(door);
  Undo(door);
  // After the amplify and the reverse are undone once more, the next undo is the load, which
  // leaves the Instrument without a sample.
  EXPECT_EQ(Undo(door).label, "Load sample");
  EXPECT_FALSE(song.Instr(1).HasSample());
  EXPECT_LE(door.history.Bytes(), door.history.Budget());
}

// Every edit whose undo would hold more than the budget asks first. No (or nobody to ask) leaves
// the Song and the history as they were; Yes makes it and clears the history, as the question says.
TEST_F(UndoTest, AnEditBeyondTheBudgetAsksFirstAndNeverEmptiesTheHistorySilently) {
  constexpr int kFrames = 9 * 1024 * 1024;  // 18 MB of frames, beyond a budget of 16
  struct Case {
    const char* name;
    std::function<EditReport(UndoSong&, const AskYesNo&)> op;
    // These ops also ask whether to delete something that is in use, so they are only run with an
    // asker and never with an empty AskYesNo.
    bool asksOtherQuestions = false;  // cannot go without `ask`
  };
  const Case cases[] = {
      {"zero", [](UndoSong& t, const AskYesNo& a) { return ZeroSample(t.door, a); }},
      {"amplify", [](UndoSong& t, const AskYesNo& a) { return AmplifySample(t.door, a); }},
      {"average", [](UndoSong& t, const AskYesNo& a) { return AverageSample(t.door, a); }},
      {"mix in", [](UndoSong& t, const AskYesNo& a) { return MixInSample(t.door, a); }},
      {"paste over", [](UndoSong& t, const AskYesNo& a) { return PasteSample(t.door, a); }},
      {"cut", [](UndoSong& t, const AskYesNo& a) { return CutSample(t.door, a); }},
      {"load over it",
       [](UndoSong& t, const AskYesNo& a) {
         return LoadSampleFrames(t.door, 1, std::vector<int16_t>(500, 3), "x", a);
       }},
      {"delete sample", [](UndoSong& t, const AskYesNo& a) { return DeleteSample(t.door, a); }, true},
      {"delete instrument", [](UndoSong& t, const AskYesNo& a) { return DeleteInstrument(t.door, a); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UndoSong t;
    // The budget is cut to 16 MiB so that 18 MiB of frames go beyond it. The "load over it" case
    // goes beyond it by what it would have to save of the 9 Mi frames being replaced.
    t.door.history.SetBudget(size_t(16) << 20);
    t.GiveSample(1, kFrames);
    t.song.currentInstrument = 1;
    // A clipboard as long as the sample makes paste over and mix in cover all of the frames.
    t.state.sampleClipboard = LongSample(kFrames);
    t.state.amplifyPercent = 300;
    RenameInstrument(t.door, "Kept");  // a step that must stay undoable after a No
    const std::vector<uint8_t> before = t.Bytes();
    const auto samples = t.Samples();

    // The budget's question gets the answer; any other ("still used in the patterns") a Yes.
    std::vector<std::string> asked;
    // The asker answers Yes to any question that does not start with the budget text. It records
    // each budget question and answers it with `yes`; rfind with position 0 tests for the prefix.
    auto answer = [&asked](bool yes) {
      return [&asked, yes](const UserMessage& q) {
        if (q.text.rfind("This edit cannot be undone", 0) != 0) return true;
        asked.push_back(q.text);
        return yes;
      };
    };
    std::vector<AskYesNo> refusals = {answer(false)};
    // An empty AskYesNo stands for nobody to ask. It has to refuse the edit as a No does, and that
    // refusal must not appear in `asked`.
    if (!c.asksOtherQuestions) refusals.push_back({});
    for (const AskYesNo& no : refusals) {
      t.Select(0, kFrames);
      EXPECT_FALSE(c.op(t, no).changed);
      EXPECT_EQ(t.Bytes(), before);
      EXPECT_TRUE(t.Samples() == samples);
      ASSERT_EQ(t.door.history.UndoCount(), 1u);  // the rename
    }
    // Only the explicit No reached the question, so exactly one was recorded.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].rfind(
                  "This edit cannot be undone: it needs more than the 16 MB the undo history may keep", 0),
              0u)
        << asked[0];

    t.Select(0, kFrames);
    const uint64_t changes = t.door.changeCount;
    // With Yes the edit is made and the history is emptied, which is why undo and redo are then
    // both unavailable. changeCount still moves on.
    EXPECT_TRUE(c.op(t, answer(true)).changed);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(t.Samples() != samples);
    EXPECT_FALSE(t.door.history.CanUndo());
    EXPECT_FALSE(t.door.history.CanRedo());
    EXPECT_GT(t.door.changeCount, changes);
    EXPECT_EQ(CheckEditedSong(t.song), "");
  }
}

// A reversal holds no frames, so it never asks however long the range.
TEST_F(UndoTest, AReversalBeyondTheBudgetNeverAsks) {
  door.history.SetBudget(size_t(16) << 20);
  // 12 Mi frames are 24 MiB, beyond the 16 MiB budget, yet the reversal goes ahead with no asker.
  GiveSample(1, 12 * 1024 * 1024);
  song.currentInstrument = 1;
  Select(0, 12 * 1024 * 1024);
  EXPECT_EQ(ReverseSample(door).help, kHelpSampleReversed);
  EXPECT_EQ(Undo(door).label, "Reverse");
  // The undo reverses the frames back, so frame 5 again holds its value from before the reversal.
  EXPECT_EQ(song.Instr(1).sampleData[5], 5);
}

}  // namespace
}  // namespace sonimox

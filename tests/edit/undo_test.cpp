// Undo and redo through the door: each family of operations undoes to the bytes it started from and
// redoes to its result; runs of "-"/"+" are one step; restores re-apply what the engine derives;
// the history keeps its memory budget.
#include "edit/song_door.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "edit/arrangement_ops.h"
#include "edit/layout_selection.h"
#include "edit/pattern_ops.h"
#include "edit/replace_song.h"
#include "edit/song_fields.h"
#include "edit_fixture.h"
#include "files/song_file.h"

namespace sonimox {
namespace {

// A Song with patterns, layouts and Instruments to change.
struct UndoSong : EditFixture {
  UndoSong() {
    Instruments(3);
    song.patterns.resize(4 * kPatternRows);
    song.patternNames = {"Empty", "Pat1", "Pat2", "Pat3"};
    for (int p = 0; p < 4; ++p)
      for (int r = 0; r < kPatternRows; r += 3) song.Cell(p, r) = {uint8_t(40 + r % 30), 0, uint8_t(1 + r % 3), 0, 0};
    song.Cell(2, 5) = {50, 62, 0, 3, 1};  // a PITCHBEND row
    song.CurrentSubsong().layout[0][0] = {2, 64};
    song.CurrentSubsong().layout[1][3] = {3, 32};
    song.CurrentSubsong().endBar = 4;
  }
  std::vector<uint8_t> Bytes() const { return SongFileImage(song); }
  AskYesNo yes = [](const UserMessage&) { return true; };
};

struct UndoTest : UndoSong, ::testing::Test {};

// For every family: the op changes the Song; Undo gives back its bytes; Redo gives the op's bytes.
TEST_F(UndoTest, EachOperationUndoesToTheBytesBeforeAndRedoesToItsResult) {
  struct Case {
    const char* name;
    std::function<void(UndoSong&)> op;
    std::function<void(UndoSong&)> setup = [](UndoSong&) {};  // before the bytes are taken
  };
  const Case cases[] = {
      {"insert entry",
       [](UndoSong& t) {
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
         t.state.entryInstrument = 2;
         ReplaceInstruments(t.door);
       }},
      {"clear pattern", [](UndoSong& t) { ClearPattern(t.door); }},
      {"paste pattern",
       [](UndoSong& t) {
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
         t.state.currentEffect = 2;
         SetValue(t.door, {SongField::effectType}, 13);
       }},
      {"reset wave", [](UndoSong& t) { SetValue(t.door, {SongField::resetWave, 9}, 0); }},
      {"arpeggio step", [](UndoSong& t) { SetValue(t.door, {SongField::arpeggioStep, 3}, -20); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UndoSong t;
    c.setup(t);
    t.door.history.Clear();
    const std::vector<uint8_t> before = t.Bytes();
    c.op(t);
    const std::vector<uint8_t> after = t.Bytes();
    ASSERT_NE(after, before) << "the operation changed nothing";
    ASSERT_TRUE(t.door.history.CanUndo());
    const UndoReport undone = Undo(t.door);
    EXPECT_FALSE(undone.label.empty());
    EXPECT_EQ(t.Bytes(), before);
    EXPECT_EQ(CheckSongInvariants(t.song), "");
    Redo(t.door);
    EXPECT_EQ(t.Bytes(), after);
    EXPECT_EQ(CheckSongInvariants(t.song), "");
    EXPECT_FALSE(t.door.history.CanRedo());
  }
}

TEST_F(UndoTest, AStepOnTheSameFieldIsOneRunUntilSomethingElseHappens) {
  const int bpm = song.CurrentSubsong().bpm;
  for (int i = 0; i < 3; ++i) StepValue(door, {SongField::bpm}, +1);
  EXPECT_EQ(song.CurrentSubsong().bpm, bpm + 3);
  EXPECT_EQ(door.history.UndoCount(), 1u);
  Undo(door);
  EXPECT_EQ(song.CurrentSubsong().bpm, bpm);
  Redo(door);
  EXPECT_EQ(song.CurrentSubsong().bpm, bpm + 3);

  // Another field, a typed value or an undo ends the run.
  StepValue(door, {SongField::bpm}, +1);
  StepValue(door, {SongField::amplification}, +1);
  StepValue(door, {SongField::bpm}, +1);
  SetValue(door, {SongField::bpm}, 200);
  SetValue(door, {SongField::bpm}, 201);
  EXPECT_EQ(door.history.UndoCount(), 6u);
}

TEST_F(UndoTest, ATempoRestoredSetsTheTickLengthAgain) {
  SetValue(door, {SongField::bpm}, 60);
  EXPECT_EQ(engine.samplesPerTick, SamplesPerTick(60));
  Undo(door);
  EXPECT_EQ(engine.samplesPerTick, SamplesPerTick(120));
  Redo(door);
  EXPECT_EQ(engine.samplesPerTick, SamplesPerTick(60));
}

TEST_F(UndoTest, AChannelCountRestoredRestartsTheOutputWithIt) {
  engine.channelsInUse = 4;
  SetChannelCount(door, 9);
  sound.starts.clear();
  const UndoReport undone = Undo(door);
  EXPECT_EQ(song.CurrentSubsong().channelCount, 4);
  EXPECT_EQ(engine.channelsInUse, 4);
  EXPECT_EQ(sound.starts, (std::vector<RecordingSoundOutput::Restart>{{4, true}}));
  EXPECT_EQ(undone.soundResult, 0);
}

TEST_F(UndoTest, UndoBringsTheChangeBackIntoView) {
  song.currentPattern = 3;
  TransposePattern(door, TransposeStep::noteUp);
  song.currentPattern = 1;  // the user looked elsewhere since
  Undo(door);
  EXPECT_EQ(song.currentPattern, 3);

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
  RenamePattern(door, 1, "x");
  EXPECT_FALSE(door.history.CanRedo());
  EXPECT_EQ(Redo(door).label, "");
}

TEST_F(UndoTest, ReplacingTheSongStartsANewHistoryAndResetsTheLiveNoteCounter) {
  NewPattern(door);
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
    step.SpliceSample(1, 100, 50, inserted);
  }
  EXPECT_EQ(song.Instr(1).SampleFrames(), 953);
  {
    EditStep step(door, "load");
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
  constexpr size_t kFrames = 5 * 1024 * 1024;  // 10 MB
  GiveSample(0, int(kFrames));
  for (int i = 0; i < 200; ++i) {
    EditStep step(door, "amplify");
    step.SampleFrames(0, 0, int(kFrames));
    std::vector<int16_t>& x = song.Instr(0).sampleData;
    for (size_t k = 0; k < kFrames; k += 4096) x[k] = int16_t(i + 1);
  }
  EXPECT_LE(door.history.Bytes(), door.history.Budget());
  EXPECT_GE(door.history.UndoCount(), 2u);
  EXPECT_LT(door.history.UndoCount(), 10u);
  Undo(door);
  EXPECT_EQ(song.Instr(0).sampleData[0], 199);
}

}  // namespace
}  // namespace sonimox

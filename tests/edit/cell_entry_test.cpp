// Cell entries on the Song: each written cell is one undo step, a recording pass is one step
// however many entries it holds, and nothing holds the engine lock between entries.
#include "edit/cell_entry.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

#include "edit/pattern_ops.h"
#include "edit/replace_song.h"
#include "edit_fixture.h"

namespace sonimox {
namespace {

struct CellEntryTest : ::testing::Test, EditFixture {
  CellEntryTest() {
    song.patterns.resize(3 * kPatternRows);
    song.patternNames.resize(3);
    song.currentPattern = 1;
    for (int r = 0; r < kPatternRows; r += 5) song.Cell(1, r) = PatternCell{uint8_t(40 + r), 0, 1, 0, 0};
  }
  std::vector<PatternCell> Cells(int p) const {
    return {song.patterns.begin() + p * kPatternRows, song.patterns.begin() + (p + 1) * kPatternRows};
  }
  // Whether another thread (the audio timer) could take the engine lock now.
  bool LockIsFree() {
    return std::async(std::launch::async,
                      [this] {
                        const bool got = engine.lock.try_lock();
                        if (got) engine.lock.unlock();
                        return got;
                      })
        .get();
  }
  static CellKey Note(int note) { return CellKey{'Z', note}; }
};

TEST_F(CellEntryTest, EachWrittenCellIsOneStepAndAnUnchangedOneNone) {
  state.entryInstrument = 2;
  const std::vector<PatternCell> before = Cells(1);
  EXPECT_TRUE(EnterKey(door, {1, 3, kNoteColumn}, Note(60)));
  EXPECT_TRUE(EnterKey(door, {1, 4, 13}, CellKey{'7', -1}));
  EXPECT_EQ(door.history.UndoCount(), 2u);
  EXPECT_EQ(door.history.NextUndo()->label, "Enter command");
  // The sign field counts every key as written, but a key that changes nothing makes no step.
  EXPECT_TRUE(EnterKey(door, {1, 4, kSpeedSignColumn}, CellKey{'Q', 48}));
  // A field that does not take the key writes nothing.
  EXPECT_FALSE(EnterKey(door, {1, 5, 5}, CellKey{'1', -1}));
  EXPECT_TRUE(ClearCell(door, {1, 3, 2}));
  EXPECT_EQ(door.history.UndoCount(), 3u);
  EXPECT_EQ(song.Cell(1, 4), (PatternCell{0, 0, 0, 0, 7}));
  for (int i = 0; i < 3; ++i) Undo(door);
  EXPECT_EQ(Cells(1), before);
}

TEST_F(CellEntryTest, PlacesOutsideTheSongWriteNothing) {
  const std::vector<PatternCell> all = song.patterns;
  EXPECT_FALSE(EnterKey(door, {3, 0, 0}, Note(60)));
  EXPECT_FALSE(EnterKey(door, {1, 64, 0}, Note(60)));
  EXPECT_FALSE(EnterKey(door, {1, 0, 14}, Note(60)));
  EXPECT_FALSE(EnterMidiNote(door, {-1, 0, 0, true}, 60));
  EXPECT_EQ(song.patterns, all);
  EXPECT_FALSE(state.recordingPass.open);
  EXPECT_EQ(door.history.UndoCount(), 0u);
}

TEST_F(CellEntryTest, ARecordingPassIsOneStepAndHoldsNoLockBetweenEntries) {
  const std::vector<PatternCell> before = Cells(1);
  for (int r = 0; r < 16; ++r) {
    ASSERT_TRUE(EnterKey(door, {1, r, kNoteColumn, true}, Note(70 + r)));
    EXPECT_TRUE(LockIsFree());
  }
  EXPECT_TRUE(EnterMidiNote(door, {1, 20, kNoteColumn, true}, 61));
  EXPECT_TRUE(ClearCell(door, {1, 25, 0, true}));
  EXPECT_EQ(door.history.UndoCount(), 0u);  // nothing recorded while the pass runs
  EXPECT_EQ(song.Cell(1, 15).note, 85);
  EXPECT_TRUE(EndRecordingPass(door).changed);
  ASSERT_EQ(door.history.UndoCount(), 1u);
  EXPECT_EQ(door.history.NextUndo()->label, "Record pattern");
  const std::vector<PatternCell> recorded = Cells(1);
  Undo(door);
  EXPECT_EQ(Cells(1), before);
  Redo(door);
  EXPECT_EQ(Cells(1), recorded);
  // A pass that wrote nothing leaves no step.
  BeginRecordingPass(door, 1);
  EXPECT_FALSE(EndRecordingPass(door).changed);
  EXPECT_EQ(door.history.UndoCount(), 1u);
}

TEST_F(CellEntryTest, OtherEditsAndUndoEndThePassFirst) {
  const std::vector<PatternCell> before = Cells(1);
  EnterKey(door, {1, 0, kNoteColumn, true}, Note(50));
  TransposePattern(door, TransposeStep::noteUp);  // its own step, after the pass
  EXPECT_FALSE(state.recordingPass.open);
  EnterKey(door, {1, 1, kNoteColumn, true}, Note(52));  // a new pass begins
  EXPECT_EQ(door.history.UndoCount(), 2u);
  // An undo while the pass runs undoes the pass.
  Undo(door);
  EXPECT_EQ(song.Cell(1, 1), before[1]);
  EXPECT_EQ(song.Cell(1, 0).note, 51);
  Undo(door);
  Undo(door);
  EXPECT_EQ(Cells(1), before);
  // An entry into another pattern ends the pass on the first one.
  EnterKey(door, {1, 2, kNoteColumn, true}, Note(53));
  EnterKey(door, {2, 2, kNoteColumn, true}, Note(54));
  EXPECT_EQ(door.history.UndoCount(), 1u);
  EndRecordingPass(door);
  EXPECT_EQ(door.history.UndoCount(), 2u);
}

TEST_F(CellEntryTest, ANewSongDropsThePass) {
  EnterKey(door, {1, 2, kNoteColumn, true}, Note(53));
  ReplaceWithNewSong(door);
  EXPECT_FALSE(state.recordingPass.open);
  EXPECT_FALSE(EndRecordingPass(door).changed);
  EXPECT_EQ(door.history.UndoCount(), 0u);
}

TEST(EntryRow, QuantizeRoundsDownOnlyDuringPatternPlay) {
  EXPECT_EQ(EntryRow(14, true, 4), 12);
  EXPECT_EQ(EntryRow(12, true, 4), 12);
  EXPECT_EQ(EntryRow(14, false, 4), 14);
  EXPECT_EQ(EntryRow(63, true, 16), 48);
  EXPECT_EQ(EntryRow(17, true, 3), 15);
  EXPECT_EQ(EntryRow(17, true, 1), 17);
}

}  // namespace
}  // namespace sonimox

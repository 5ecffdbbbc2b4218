// Pattern operations: transpose, clear every second note, instruments, clipboard, new, delete, rename.
#include "edit/pattern_ops.h"

#include <gtest/gtest.h>

#include <vector>

#include "edit_fixture.h"

namespace sonimox {
namespace {

// Tests the pattern operations through the door. Each test builds a Song in the fixture, calls one
// operation, and checks the returned PatternReport (help number, changed, resetCursor,
// refreshLists, message). It also checks the cells, names and layout entries, and often
// CheckSongInvariants. Cells are written in brace order: note, param, instrument, bendSpeed,
// command. kPitchBend is the command whose param the transpose tests treat as a destination note.
constexpr uint8_t kPitchBend = 1;

// The fixture runs over one Session. Its ask callback stores every question it gets and returns
// the answer field, so delete tests can count questions and choose yes or no.
struct PatternOpsTest : ::testing::Test {
  Session session{RecordingOutput()};
  Song& song = session.song;
  PlaybackEngine& engine = session.engine;
  EditorState& editor = session.editor;
  // The cast holds only because the Session is built with RecordingOutput().
  RecordingSoundOutput& sound = static_cast<RecordingSoundOutput&>(session.sound());
  SongDoor& door = session.door;
  std::vector<UserMessage> asked;
  bool answer = true;
  AskYesNo ask = [this](const UserMessage& q) {
    asked.push_back(q);
    return answer;
  };

  // Every test starts from NewSong's song; some tests call NewSong again to reset between cases.
  PatternOpsTest() { NewSong(engine); }

  // Patterns 0..count-1; pattern p's row r holds param = r, bendSpeed = p so each cell names itself.
  void MakePatterns(int count) {
    // Replaces every pattern at once, so pattern count and names match count.
    song.patterns.assign(size_t(count) * kPatternRows, PatternCell{});
    song.patternNames.clear();
    for (int p = 0; p < count; ++p) {
      song.patternNames.push_back(std::string(1, 'P').append(std::to_string(p)));
      for (int r = 0; r < kPatternRows; ++r) {
        song.Cell(p, r).param = uint8_t(r);
        song.Cell(p, r).bendSpeed = int8_t(p);
        // Command 3 on every cell lets a test tell an emptied cell (command 0) from one the
        // operation left alone.
        song.Cell(p, r).command = 3;
      }
    }
  }
  // Row r of whichever pattern is current, which NewSong and the tests set.
  PatternCell& Cell(int r) { return song.Cell(song.currentPattern, r); }
  void ExpectInvariants() { EXPECT_EQ(CheckSongInvariants(song), ""); }
};

TEST_F(PatternOpsTest, TransposeKeepsNoteValuesWithinOneTo115) {
  struct Case {
    TransposeStep step;
    std::vector<int> before, after;
    int help;
  };
  // The expected values show the clamping: octaveDown takes 12 off but stops at 1 (5, 12 and 13
  // all become 1; 30 becomes 18). octaveUp stops at 115 (103, 110 and 130 all become 115). noteUp
  // leaves 120 as it is, and 0 stays 0 in every case.
  const std::vector<Case> cases = {
      {TransposeStep::noteDown, {1, 2, 13, 0}, {1, 1, 12, 0}, 20},
      {TransposeStep::noteUp, {114, 115, 120, 0}, {115, 115, 120, 0}, 21},
      {TransposeStep::octaveDown, {5, 12, 13, 30}, {1, 1, 1, 18}, 22},
      {TransposeStep::octaveUp, {100, 102, 103, 110, 130}, {112, 114, 115, 115, 115}, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.step));
    // Starts each case from empty patterns, so rows left over from a longer case cannot leak into
    // a shorter one.
    NewSong(engine);
    // Each value appears as a note (row 2i) and as a PITCHBEND destination (row 2i + 1).
    for (size_t i = 0; i < c.before.size(); ++i) {
      // For the octaveDown case at i = 3, row 6 holds note 30 and row 7 holds a PITCHBEND with
      // param 30; both must become 18.
      Cell(int(2 * i)) = {uint8_t(c.before[i]), 7, 1, 5, 4};
      Cell(int(2 * i + 1)) = {0, uint8_t(c.before[i]), 1, -3, kPitchBend};
    }
    const PatternReport report = TransposePattern(door, c.step);
    EXPECT_EQ(report.help, c.help);
    EXPECT_TRUE(report.resetCursor);
    for (size_t i = 0; i < c.before.size(); ++i) {
      EXPECT_EQ(Cell(int(2 * i)).note, c.after[i]) << "note " << c.before[i];
      // Param 7 belongs to command 4, so transposing must not move it even though it sits on a
      // note row.
      EXPECT_EQ(Cell(int(2 * i)).param, 7) << "a param of another command is no note";
      EXPECT_EQ(Cell(int(2 * i + 1)).param, c.after[i]) << "destination " << c.before[i];
      EXPECT_EQ(Cell(int(2 * i + 1)).note, 0);
      EXPECT_EQ(Cell(int(2 * i)).instrument, 1);
      EXPECT_EQ(Cell(int(2 * i + 1)).bendSpeed, -3);
    }
  }
}

TEST_F(PatternOpsTest, TransposeLeavesOtherPatternsAndNonNoteParams) {
  MakePatterns(4);
  song.currentPattern = 2;
  // A cell whose note is 0 but whose command is 2: transposing must not read param 60 as a note.
  Cell(0) = {0, 60, 0, 0, 2};  // command 2: param 60 is no destination note
  Cell(1) = {0, 0, 0, 0, kPitchBend};
  // Snapshot of every pattern, so the untouched patterns can be compared after the operation.
  const std::vector<PatternCell> before = song.patterns;
  TransposePattern(door, TransposeStep::octaveUp);
  EXPECT_EQ(Cell(0).param, 60);
  EXPECT_EQ(Cell(1).param, 0) << "a PITCHBEND param of 0 is no note value";
  // Every pattern except the current one, 2, keeps every param.
  for (int p : {0, 1, 3})
    for (int r = 0; r < kPatternRows; ++r) EXPECT_EQ(song.Cell(p, r).param, before[size_t(p * 64 + r)].param);
}

TEST_F(PatternOpsTest, ClearEverySecondNoteCountsOnlyRowsWithNotes) {
  struct Case {
    EverySecondNote which;
    std::vector<int> clearedRows, keptRows;
    int help;
  };
  // Notes sit on rows 0, 4, 8 and 12. "first" clears the 1st and 3rd notes (rows 0 and 8);
  // "second" clears the 2nd and 4th (rows 4 and 12).
  for (const Case& c : {Case{EverySecondNote::first, {0, 8}, {4, 12}, 25},
                        Case{EverySecondNote::second, {4, 12}, {0, 8}, 24}}) {
    NewSong(engine);
    for (int r : {0, 4, 8, 12}) Cell(r) = {uint8_t(40 + r), 9, 1, 2, 5};
    // If row 2 were counted, row 4 would become the third note and the rows cleared would shift.
    Cell(2) = {0, 9, 1, 0, 5};  // a command without a note is neither counted nor cleared
    const PatternReport report = ClearEverySecondNote(door, c.which);
    EXPECT_EQ(report.help, c.help);
    for (int r : c.clearedRows) {
      const PatternCell& cell = Cell(r);
      // A cleared row loses all five fields, not just its note.
      EXPECT_TRUE(cell.note == 0 && cell.param == 0 && cell.instrument == 0 && cell.bendSpeed == 0 &&
                  cell.command == 0)
          << "row " << r;
    }
    for (int r : c.keptRows) EXPECT_EQ(Cell(r).note, 40 + r) << "row " << r;
    EXPECT_EQ(Cell(2).command, 5);
  }
}

TEST_F(PatternOpsTest, ReplaceInstrumentsChangesOnlyRowsWithAnInstrument) {
  // NewSong's one Instrument plus these two makes instrument numbers 1 to 3 valid, with 0 meaning
  // none.
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  // Entry 3 names the last Instrument; entry 0 turns the rows to no instrument. The three cells
  // are reset each pass because the previous pass rewrote them.
  for (int entry : {3, 0}) {
    Cell(0).instrument = 0;
    Cell(1).instrument = 1;
    Cell(2).instrument = 2;
    editor.entryInstrument = entry;
    EXPECT_EQ(ReplaceInstruments(door).help, 17);
    EXPECT_EQ(Cell(0).instrument, 0);
    EXPECT_EQ(Cell(1).instrument, entry);
    EXPECT_EQ(Cell(2).instrument, entry);
  }
  // With three Instruments, entry 4 is one past the last valid number.
  editor.entryInstrument = 4;  // names no Instrument: refused, the cells stay valid
  Cell(1).instrument = 1;
  EXPECT_FALSE(ReplaceInstruments(door).changed);
  EXPECT_EQ(Cell(1).instrument, 1);
}

TEST_F(PatternOpsTest, CopyThenPasteCarriesTheCellsButNotTheName) {
  MakePatterns(6);
  song.currentPattern = 2;
  const PatternReport copied = CopyPattern(door);
  EXPECT_EQ(copied.help, 18);
  // Copying leaves the pattern as it is, so the cursor is not reset.
  EXPECT_FALSE(copied.resetCursor);
  song.currentPattern = 5;
  EXPECT_EQ(PastePattern(door).help, 19);
  for (int r = 0; r < kPatternRows; ++r) EXPECT_EQ(song.Cell(5, r).bendSpeed, 2);
  // The paste takes cells only; the target keeps its own name.
  EXPECT_EQ(song.patternNames[5], "P5");
  // The copy source keeps its cells.
  EXPECT_EQ(song.Cell(2, 10).bendSpeed, 2);
  ExpectInvariants();
}

TEST_F(PatternOpsTest, PasteBeforeAnyCopyAndClearBothEmptyThePattern) {
  // The unary plus turns each captureless lambda into a function pointer, so both share one type
  // inside the initializer list.
  for (auto op : {+[](SongDoor& d) { return PastePattern(d); }, +[](SongDoor& d) { return ClearPattern(d); }}) {
    MakePatterns(3);
    song.currentPattern = 1;
    // A fresh EditorState has nothing copied, so the paste fills the pattern with empty cells.
    editor = EditorState{};
    op(door);
    for (int r = 0; r < kPatternRows; ++r) EXPECT_EQ(song.Cell(1, r).command, 0);
    // The neighbouring pattern keeps its command 3.
    EXPECT_EQ(song.Cell(2, 0).command, 3);
    EXPECT_EQ(song.patternNames[1], "P1");
  }
}

TEST_F(PatternOpsTest, PasteDropsInstrumentNumbersThatNoLongerExist) {
  // Instrument 1 exists after NewSong; instrument 2 only after the next push, so row 1 is written
  // after it.
  Cell(0) = {30, 0, 1, 0, 0};
  song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  Cell(1) = {31, 0, 2, 0, 0};
  CopyPattern(door);
  NewSong(engine);  // one Instrument again
  PastePattern(door);
  EXPECT_EQ(Cell(0).instrument, 1);
  // Instrument 2 is gone after NewSong, so the paste sets that cell to 0 but keeps its note 31.
  EXPECT_EQ(Cell(1).instrument, 0);
  EXPECT_EQ(Cell(1).note, 31);
  ExpectInvariants();
}

TEST_F(PatternOpsTest, NewPatternAppendsAnUnnamedEmptyPatternAndSelectsIt) {
  MakePatterns(4);
  song.currentPattern = 1;
  const PatternReport report = NewPattern(door);
  EXPECT_EQ(report.help, 7);
  EXPECT_TRUE(report.refreshLists);
  EXPECT_EQ(song.PatternCount(), 5);
  EXPECT_EQ(song.currentPattern, 4);
  EXPECT_EQ(song.patternNames[4], "");
  for (int r = 0; r < kPatternRows; ++r) EXPECT_EQ(song.Cell(4, r).command, 0);
  // The existing pattern 3 keeps its cells.
  EXPECT_EQ(song.Cell(3, 5).bendSpeed, 3);
  ExpectInvariants();
}

TEST_F(PatternOpsTest, DeletingPatternTwoRenumbersTheLaterEntries) {
  MakePatterns(5);
  song.currentPattern = 2;
  // layout[0] is channel 0's list of entries; entries 0 to 2 play patterns 2, 3 and 4.
  auto& lane = song.subsongs[0].layout[0];
  lane[0].pattern = 2;
  lane[1].pattern = 3;
  lane[2].pattern = 4;
  lane[0].length = 16;
  const PatternReport report = DeletePattern(door, ask);
  // Pattern 2 is played by an entry, so exactly one warning question comes before the delete.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (UserMessage{"Oh oh...", "The pattern is still used in the song\nContinue anyway?",
                                   MessageIcon::warning}));
  EXPECT_EQ(report.help, 8);
  EXPECT_TRUE(report.refreshLists);
  EXPECT_EQ(song.PatternCount(), 4);
  // The entry of the deleted pattern falls back to 0; entries of later patterns drop by one (3 to
  // 2, 4 to 3).
  EXPECT_EQ(lane[0].pattern, 0);
  EXPECT_EQ(lane[0].length, 16) << "the entry keeps its length";
  EXPECT_EQ(lane[1].pattern, 2);
  EXPECT_EQ(lane[2].pattern, 3);
  EXPECT_EQ(song.Cell(2, 0).bendSpeed, 3) << "pattern 2 is the former pattern 3";
  EXPECT_EQ(song.Cell(3, 63).bendSpeed, 4);
  EXPECT_EQ(song.patternNames, (std::vector<std::string>{"P0", "P1", "P3", "P4"}));
  // The index stays 2, which now holds the former pattern 3.
  EXPECT_EQ(song.currentPattern, 2);
  ExpectInvariants();
}

TEST_F(PatternOpsTest, DeletingRenumbersEverySubsongAndEveryChannel) {
  MakePatterns(5);
  song.subsongs.push_back(song.subsongs[0]);
  engine.channelsInUse = 4;
  song.currentPattern = 3;
  // Only 4 channels are in use, yet channel 15's entry must still be renumbered from 4 to 3.
  song.subsongs[0].layout[15][7].pattern = 4;  // a channel beyond those in use
  song.subsongs[1].layout[0][0].pattern = 3;   // another Subsong plays the deleted pattern
  song.subsongs[1].layout[2][255].pattern = 4;
  DeletePattern(door, ask);
  EXPECT_EQ(asked.size(), 1u) << "a use in another Subsong is a use in the song";
  // Expected values are 4 to 3 in the unused channel, the deleted 3 to 0 in subsong 1, and 4 to 3
  // at the last entry.
  EXPECT_EQ(song.subsongs[0].layout[15][7].pattern, 3);
  EXPECT_EQ(song.subsongs[1].layout[0][0].pattern, 0);
  EXPECT_EQ(song.subsongs[1].layout[2][255].pattern, 3);
  ExpectInvariants();
}

TEST_F(PatternOpsTest, DeleteAskingNoOrRefusedChangesNothing) {
  MakePatterns(5);
  song.currentPattern = 2;
  song.subsongs[0].layout[1][3].pattern = 2;
  // Makes the fixture answer no to the question that follows.
  answer = false;
  const std::vector<PatternCell> cells = song.patterns;
  const PatternReport no = DeletePattern(door, ask);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_FALSE(no.changed);
  // A declined delete reports help -1 and leaves cells, count and layout entries as they were.
  EXPECT_EQ(no.help, -1);
  EXPECT_EQ(song.PatternCount(), 5);
  EXPECT_EQ(song.patterns, cells);
  EXPECT_EQ(song.subsongs[0].layout[1][3].pattern, 2);

  // With only patterns 0 and 1 (1 current), the delete is refused with a message before any
  // question.
  NewSong(engine);  // patterns 0 and 1 only
  asked.clear();
  const PatternReport refused = DeletePattern(door, ask);
  ASSERT_TRUE(refused.message.has_value());
  EXPECT_EQ(*refused.message,
            (UserMessage{"Bummer", "You can't delete this pattern.\nThere always has to be at least one pattern...",
                         MessageIcon::warning}));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(song.PatternCount(), 2);
  EXPECT_EQ(song.currentPattern, 1);
}

TEST_F(PatternOpsTest, DeletingTheLastPatternSelectsTheNewLastOne) {
  MakePatterns(4);
  song.currentPattern = 3;
  const PatternReport report = DeletePattern(door, ask);
  // No layout entry plays pattern 3, so the delete goes ahead without asking.
  EXPECT_TRUE(asked.empty()) << "no entry plays pattern 3";
  EXPECT_TRUE(report.changed);
  EXPECT_EQ(song.PatternCount(), 3);
  // The current index moves down to the new last pattern, 2.
  EXPECT_EQ(song.currentPattern, 2);
  ExpectInvariants();
}

TEST_F(PatternOpsTest, RenameStoresAnyLength) {
  const std::string longName(300, 'x');
  // A 300-character name is stored whole.
  EXPECT_TRUE(RenamePattern(door, 1, longName).refreshLists);
  EXPECT_EQ(song.patternNames[1], longName);
  // Index 2 is out of range with two names, so the rename is refused and nothing is appended.
  EXPECT_FALSE(RenamePattern(door, 2, "nope").changed);
  EXPECT_EQ(song.patternNames.size(), 2u);
}

}  // namespace
}  // namespace sonimox

// Song arrangement operations: layout entries at the song cursor, Subsongs, channel count, loop and
// positions, solo and mute, Clear All, and the engine lock they take.
#include "edit/arrangement_ops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <future>
#include <thread>
#include <vector>

#include "edit/layout_selection.h"
#include "edit/pattern_ops.h"
#include "edit_fixture.h"

namespace sonimox {
namespace {

using Restart = RecordingSoundOutput::Restart;

// The fixture keeps one Session and binds references to its parts. The `ask` callback records
// every question in `asked` and answers with `answer`, so a test can check the wording and also
// choose Yes or No.
struct ArrangementOpsTest : ::testing::Test {
  // Members are initialised in declaration order, so `session` exists before the references below
  // bind to its members. Moving any reference above it would bind to an object not yet built.
  Session session{RecordingOutput()};
  Song& song = session.song;
  PlaybackEngine& engine = session.engine;
  EditorState& editor = session.editor;
  // The static_cast holds only because `session` was built with RecordingOutput(). Through it the
  // tests read each restart and set the result the next start returns.
  RecordingSoundOutput& sound = static_cast<RecordingSoundOutput&>(session.sound());
  SongDoor& door = session.door;
  std::vector<Restart>& restarts = sound.starts;
  // Setting this makes the next output start report that code. AddSubsong's second half uses 3 to
  // show a failed start.
  int& restartResult = sound.startResult;
  std::vector<UserMessage> asked;
  // The default is Yes, so operations that ask (DeleteSubsong, ClearAll, DeletePattern) go ahead
  // unless a test sets this to false.
  bool answer = true;
  AskYesNo ask = [this](const UserMessage& q) {
    asked.push_back(q);
    return answer;
  };

  // After NewSong the pattern storage is widened to four patterns of kPatternRows rows, each with
  // a name. Indices 0..3 are then valid, and PatternCount() reports 4 until ClearAll rebuilds the
  // Song.
  ArrangementOpsTest() {
    NewSong(engine);
    song.patterns.resize(4 * kPatternRows);
    song.patternNames = {"Empty", "Pat1", "Pat2", "Pat3"};
  }
  Subsong& Sub() { return song.CurrentSubsong(); }
  ChannelLayout& Lane(int c) { return Sub().layout[size_t(c)]; }
  void ExpectInvariants() { EXPECT_EQ(CheckSongInvariants(song), ""); }
  // Numbers every entry of a lane so that moves are visible: pattern k % 4, length 1 + k % 64.
  void NumberLane(int c) {
    // Example: k = 65 gives pattern 1 and length 2; k = 255 gives pattern 3 and length 64. Any
    // shift by one place therefore changes the value read at an index.
    for (int k = 0; k < kLayoutEntries; ++k) Lane(c)[size_t(k)] = {int16_t(k % 4), int16_t(1 + k % 64)};
  }
};

TEST_F(ArrangementOpsTest, InsertShiftsTheLaneAndDropsTheLastEntry) {
  struct Case {
    int entry;
  };
  // The cases are the first place, a middle place and the last place. At 255 the new entry
  // overwrites the last entry and nothing shifts after it.
  for (Case c : {Case{0}, Case{100}, Case{255}}) {
    SCOPED_TRACE(c.entry);
    NumberLane(0);
    NumberLane(1);
    // Copies are taken before the insert so shifted entries can be compared with where they came
    // from. Lane 1 is copied too, to prove that only the selected lane moves.
    const ChannelLayout before = Lane(0), other = Lane(1);
    editor.selectedEntry = {0, c.entry};
    editor.newPatternLength = 16;
    const ArrangementReport report = InsertLayoutEntry(door, 3);
    EXPECT_EQ(report.help, 35);
    EXPECT_TRUE(report.redrawLayout);
    // A successful insert resets the song cursor to the origin and clears the selection, so the
    // next operation needs a fresh selection.
    EXPECT_EQ(editor.songCursor, (LayoutPoint{0, 0}));
    EXPECT_TRUE(editor.selectedEntry.IsNone());
    for (int k = 0; k < c.entry; ++k) EXPECT_EQ(Lane(0)[size_t(k)].length, before[size_t(k)].length);
    EXPECT_EQ(Lane(0)[size_t(c.entry)].pattern, 3);
    EXPECT_EQ(Lane(0)[size_t(c.entry)].length, 16);
    // Every later place holds its left neighbour's old value, and the old entry 255 is lost. With
    // entry 100, place 101 holds the old length 1 + 100 % 64 = 37.
    for (int k = c.entry + 1; k < kLayoutEntries; ++k) EXPECT_EQ(Lane(0)[size_t(k)].length, before[size_t(k - 1)].length);
    // Index 255 is where a wrong shift of the other lane would show first.
    EXPECT_EQ(Lane(1)[255].length, other[255].length) << "other lanes stay";
    ExpectInvariants();
  }
}

// Without a selection the insert reports help 34. With a selection, the pattern numbers -1 and 4
// lie outside the four patterns, so it reports -1 and changes nothing.
TEST_F(ArrangementOpsTest, InsertWithoutSelectionOrPatternChangesNothing) {
  const Subsong before = Sub();
  editor.selectedEntry = {};
  EXPECT_EQ(InsertLayoutEntry(door, 1).help, 34);
  editor.selectedEntry = {2, 5};
  for (int pattern : {-1, 4}) {
    const ArrangementReport report = InsertLayoutEntry(door, pattern);
    EXPECT_EQ(report.help, -1);
    EXPECT_FALSE(report.changed);
  }
  // The whole lane is compared, so no entry may move in any of the refused calls.
  EXPECT_EQ(Lane(2), before.layout[2]);
}

// Entries 0, 254 and 255 cover a full shift, a one-place shift and deleting the last place, where
// the shift loop below runs zero times.
TEST_F(ArrangementOpsTest, DeleteShiftsTheLaneAndRefillsTheLastPlace) {
  for (int entry : {0, 254, 255}) {
    SCOPED_TRACE(entry);
    NumberLane(3);
    const ChannelLayout before = Lane(3);
    editor.selectedEntry = {3, entry};
    EXPECT_EQ(DeleteLayoutEntry(door).help, 33);
    for (int k = entry; k < 255; ++k) {
      EXPECT_EQ(Lane(3)[size_t(k)].length, before[size_t(k + 1)].length);
      EXPECT_EQ(Lane(3)[size_t(k)].pattern, before[size_t(k + 1)].pattern);
    }
    // The freed last place is refilled with pattern 0 and 64 rows, so the lane always keeps
    // kLayoutEntries entries.
    EXPECT_EQ(Lane(3)[255].pattern, 0);
    EXPECT_EQ(Lane(3)[255].length, 64);
  }
  editor.selectedEntry = {};
  // Without a selection, delete reports its own help code (32) instead of shifting anything.
  EXPECT_EQ(DeleteLayoutEntry(door).help, 32);
}

// The cursor x is snapped by adding half a snap step and rounding down to a multiple of the step.
// With snap 16 and x 37, 37 + 8 = 45 rounds down to 32. A 64-row entry cut at row 32 becomes 32
// rows long. An offset of 0, or one that reaches the block's end, cannot cut anything.
TEST_F(ArrangementOpsTest, BreakCutsTheEntryAtTheSnappedCursor) {
  struct Case {
    int snap, cursorX, scroll;
    int offset;  // -1: nothing selected
    int length;  // of the entry afterwards
    int help;
  };
  // Lane 2 of a new Song: 64-row entries of pattern 0, one per bar.
  const std::vector<Case> cases = {
      {16, 37, 0, 32, 32, 31},   // 37 px into a block that starts at a bar
      {16, 5, 0, 0, 64, -1},     // first half of a snap step at the block's start
      {64, 40, 0, 64, 64, -1},   // snaps to the next block's start: outside
      {32, 50, 0, 64, 64, -1},   // 50 + 16 snaps to 64: outside
      {8, 100, 0, 40, 40, 31},   // second block: 100 snaps to 104, its left edge is 64
      {8, 20, 3, 24, 24, 31},    // scrolled: the first block shown is entry 3
      {8, 62, 0, -1, 64, 30},    // in the gap: nothing selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursorX);
    // Each case starts from a fresh Song, because a successful break has already shortened lane 2
    // in an earlier case.
    NewSong(engine);
    editor.snapValue = c.snap;
    editor.layoutScroll = c.scroll;
    // The y value lies inside lane 2's band, 7 pixels below its top edge.
    editor.songCursor = {c.cursorX, 2 * kLaneHeight + 7};
    // The break reads selectedEntry and cursorOffset as this call leaves them, so this must run
    // before BreakLayoutEntry.
    UpdateLayoutSelection(song, editor);
    // Blocks are 64 pixels wide at one per bar, so x >= 64 means the second block shown, and the
    // scroll adds the number of bars hidden on the left.
    const int entry = c.cursorX >= 64 ? 1 + c.scroll : c.scroll;
    if (c.offset < 0) {
      EXPECT_TRUE(editor.selectedEntry.IsNone());
    } else {
      EXPECT_EQ(editor.selectedEntry, (LayoutEntryRef{2, entry}));
      EXPECT_EQ(editor.cursorOffset, c.offset);
    }
    const ArrangementReport report = BreakLayoutEntry(door);
    EXPECT_EQ(report.help, c.help);
    // The length is checked even when the break is refused: it then stays 64.
    EXPECT_EQ(Lane(2)[size_t(entry)].length, c.length);
    // The layout is redrawn only after a real cut (help 31). Refusals (-1) and an empty selection
    // (30) leave it alone.
    EXPECT_EQ(report.redrawLayout, c.help == 31);
    ExpectInvariants();
  }
}

TEST_F(ArrangementOpsTest, SelectionFollowsTheDrawnBlocks) {
  // Lane 1 entries of 40 rows: at scroll 1 the picture starts 16 rows into entry 1 (rows 40..79).
  for (auto& e : Lane(1)) e = {2, 40};
  editor.layoutScroll = 1;
  editor.snapValue = 8;
  editor.songCursor = {5, 20};  // in the tail of entry 1 (drawn up to column 11)
  UpdateLayoutSelection(song, editor);
  EXPECT_TRUE(editor.selectedEntry.IsNone());
  // The tail is not selectable as an entry, yet the pattern under the cursor is still reported.
  EXPECT_EQ(editor.selectedPattern, 2);
  editor.songCursor = {20, 20};  // entry 2 starts at row 80, column 16
  UpdateLayoutSelection(song, editor);
  EXPECT_EQ(editor.selectedEntry, (LayoutEntryRef{1, 2}));
  // 20 + 4 snaps to 24, and entry 2's left edge is at column 16, so the offset is 8 rows.
  EXPECT_EQ(editor.cursorOffset, 8);
  editor.songCursor = {20, 16};  // the lane's first pixel row belongs to no block
  UpdateLayoutSelection(song, editor);
  EXPECT_TRUE(editor.selectedEntry.IsNone());
  // A lane of 256 8-row entries ends at bar 32: beyond it, nothing is there to select.
  for (auto& e : Lane(1)) e = {2, 8};
  editor.layoutScroll = 40;
  editor.songCursor = {20, 20};
  UpdateLayoutSelection(song, editor);
  EXPECT_TRUE(editor.selectedEntry.IsNone());
  EXPECT_EQ(editor.selectedPattern, -1);
}

TEST_F(ArrangementOpsTest, AddSubsongAppendsDefaultsSelectsItAndRestartsTheOutput) {
  // These values differ from the defaults, so the checks below show that the new Subsong gets
  // defaults and not a copy, and that playback is stopped.
  Sub().bpm = 90;
  Sub().channelCount = 9;
  engine.playing = true;
  const ArrangementReport report = AddSubsong(door);
  ASSERT_EQ(song.SubsongCount(), 2);
  EXPECT_EQ(song.currentSubsong, 1);
  const Subsong& sub = song.subsongs[1];
  EXPECT_EQ(FixedString(sub.name), "Empty");
  EXPECT_EQ(sub.channelCount, 4);
  EXPECT_EQ(sub.bpm, 120);
  EXPECT_EQ(sub.endBar, 1);
  EXPECT_EQ(sub.echoDelay, 32768);
  EXPECT_EQ(sub.amplification, 100);
  EXPECT_EQ(sub.layout[15][255].length, 64);
  // The first Subsong keeps its own values after the add.
  EXPECT_EQ(song.subsongs[0].bpm, 90);
  EXPECT_FALSE(engine.playing);
  EXPECT_TRUE(report.stopped);
  // There is exactly one restart, with the new Subsong's 4 channels and the false flag.
  // SetChannelCount's restart sets that flag to true.
  EXPECT_EQ(restarts, (std::vector<Restart>{{4, false}}));
  EXPECT_EQ(engine.channelsInUse, 4);
  EXPECT_EQ(report.help, 61);
  EXPECT_TRUE(report.refreshControls);
  ExpectInvariants();

  restartResult = 3;  // the output fails: the Subsong stands, the code goes to the screen
  const ArrangementReport failed = AddSubsong(door);
  // The Subsong is appended even though the output failed to start. The report carries the start
  // code and help 44 instead of 61.
  EXPECT_EQ(song.SubsongCount(), 3);
  EXPECT_EQ(failed.soundResult, 3);
  EXPECT_EQ(failed.help, 44);
}

TEST_F(ArrangementOpsTest, DeleteSubsongRules) {
  struct Case {
    int count, current;
    bool yes;
    int countAfter, currentAfter;
    int nameAfter;  // the number in the current Subsong's name afterwards
  };
  const std::vector<Case> cases = {
      {3, 2, true, 2, 1, 1},   // the last one: the new last becomes current
      {3, 0, true, 2, 0, 1},   // the first one: the following one takes its place
      {3, 1, false, 3, 1, 1},  // No: nothing changes
      {1, 0, true, 1, 0, 0},   // the only one: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    NewSong(engine);
    asked.clear();
    // Each AddSubsong makes the new Subsong current, so the chosen current index is set only after
    // all are added.
    for (int s = 1; s < c.count; ++s) AddSubsong(door);
    // Names are set to the index, so which Subsong is current after the delete can be read from
    // its name. Deleting index 0 of three leaves "1" current at index 0.
    for (int s = 0; s < c.count; ++s) SetFixedString(song.subsongs[size_t(s)].name, std::to_string(s));
    song.currentSubsong = c.current;
    answer = c.yes;
    // Playback state is set beforehand to show that DeleteSubsong neither stops playback nor
    // restarts the output.
    engine.playing = true;
    engine.channelsInUse = 7;
    const ArrangementReport report = DeleteSubsong(door, ask);
    // Help 54 is reported in every case: deleted, answered No and refused.
    EXPECT_EQ(report.help, 54);
    EXPECT_EQ(song.SubsongCount(), c.countAfter);
    EXPECT_EQ(song.currentSubsong, c.currentAfter);
    EXPECT_EQ(FixedString(song.CurrentSubsong().name), std::to_string(c.nameAfter));
    EXPECT_TRUE(engine.playing) << "playback goes on";
    EXPECT_EQ(engine.channelsInUse, 7);
    // With only one Subsong no question is asked; a warning message is returned instead.
    if (c.count == 1) {
      EXPECT_TRUE(asked.empty());
      ASSERT_TRUE(report.message.has_value());
      EXPECT_EQ(*report.message,
                (UserMessage{"Bummer", "There should always be at least 1 subsong", MessageIcon::warning}));
    } else {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], (UserMessage{"Just Wondering", "This will remove the selected subsong.\nAre you sure?",
                                       MessageIcon::question}));
      EXPECT_TRUE(report.redrawLayout);
    }
    ExpectInvariants();
  }
}

TEST_F(ArrangementOpsTest, DeleteSubsongHoldsTheLockWhileItAsks) {
  AddSubsong(door);
  bool lockedDuringQuestion = false;
  // The question callback runs while DeleteSubsong is still in progress, so a probe made here
  // shows whether the lock is held across the question.
  DeleteSubsong(door, [&](const UserMessage&) {
    std::thread other([&] {
      // The probe runs on a separate thread, so a failed try_lock means the lock is owned by the
      // thread running DeleteSubsong.
      lockedDuringQuestion = !engine.lock.try_lock();
      // If the probe got the lock, it releases it at once so DeleteSubsong can go on.
      if (!lockedDuringQuestion) engine.lock.unlock();
    });
    other.join();
    return true;
  });
  EXPECT_TRUE(lockedDuringQuestion);
  // The answer was Yes, so the Subsong added above is gone.
  EXPECT_EQ(song.SubsongCount(), 1);
}

TEST_F(ArrangementOpsTest, RenameSubsongCutsTo31Characters) {
  const ArrangementReport report = RenameSubsong(door, std::string(40, 'a') + "b");
  EXPECT_EQ(report.help, 55);
  // 41 characters go in and only the first 31 are kept; index 31 holds the terminating zero.
  EXPECT_EQ(FixedString(Sub().name), std::string(31, 'a'));
  EXPECT_EQ(Sub().name[31], 0);
}

TEST_F(ArrangementOpsTest, SelectSubsongStopsAndRestartsWithItsChannelCount) {
  AddSubsong(door);
  // Subsong 0 gets values differing from the new one's, so the restart's channel count and the
  // stop position show they come from the Subsong being selected.
  song.subsongs[0].channelCount = 11;
  song.subsongs[0].startBar = 3;
  // The restart recorded by AddSubsong is cleared, so only SelectSubsong's restart is counted.
  restarts.clear();
  engine.playing = true;
  const ArrangementReport report = SelectSubsong(door, 0);
  EXPECT_EQ(song.currentSubsong, 0);
  EXPECT_FALSE(engine.playing);
  EXPECT_EQ(engine.songBar, 3) << "the Stop action returns to the chosen Subsong's start";
  EXPECT_EQ(restarts, (std::vector<Restart>{{11, false}}));
  EXPECT_EQ(engine.channelsInUse, 11);
  EXPECT_EQ(report.help, 58);
  // No choice in the list: the current Subsong stays, the stop and the restart still happen.
  const ArrangementReport none = SelectSubsong(door, -1);
  EXPECT_EQ(song.currentSubsong, 0);
  EXPECT_EQ(restarts.size(), 2u);
  EXPECT_EQ(none.help, 58);
}

TEST_F(ArrangementOpsTest, ChannelCountRestartsWithResetChannels) {
  // Channel 5 gets an instrument, so its reset to -1 shows that the restart clears channel state.
  engine.channels[5].instrument = 0;
  engine.playing = true;
  const ArrangementReport report = SetChannelCount(door, 9);
  EXPECT_EQ(Sub().channelCount, 9);
  EXPECT_EQ(engine.channelsInUse, 9);
  EXPECT_EQ(engine.channels[5].instrument, -1);
  EXPECT_FALSE(engine.playing);
  EXPECT_EQ(restarts, (std::vector<Restart>{{9, true}}));
  EXPECT_EQ(report.help, 63);
  // Counts 0 and 17 are refused and leave the count of 9 in place.
  for (int n : {0, 17}) {
    EXPECT_FALSE(SetChannelCount(door, n).changed);
    EXPECT_EQ(Sub().channelCount, 9);
  }
}

TEST_F(ArrangementOpsTest, SongLoopIsRefusedWhileLoopEqualsEnd) {
  // In a new Song the loop point and the end point differ, so looping is accepted without a
  // message.
  const ArrangementReport on = SetSongLoop(door, true);  // loop (0,0), end (1,0)
  EXPECT_EQ(Sub().songLoop, 1);
  EXPECT_EQ(on.help, 62);
  EXPECT_FALSE(on.message.has_value());

  // Moving the end onto the loop point makes them equal, and the flag is cleared without any
  // message.
  SetPosition(door, SongPosition::end, 0, 0, PositionSource::valueButton);
  EXPECT_EQ(Sub().songLoop, 0) << "the loop rule clears the flag silently";

  // A refused request also sets refreshControls, alongside the warning.
  const ArrangementReport refused = SetSongLoop(door, true);
  EXPECT_EQ(Sub().songLoop, 0);
  ASSERT_TRUE(refused.message.has_value());
  EXPECT_EQ(*refused.message,
            (UserMessage{"Bummer", "You can't set the song to loop if the looppoint AND endpoint are the same",
                         MessageIcon::warning}));
  EXPECT_TRUE(refused.refreshControls);
}

TEST_F(ArrangementOpsTest, LoopRuleRunsAfterLoopAndEndChangesOnly) {
  struct Case {
    SongPosition which;
    int bar, row;
    int loopAfter;
  };
  // Start: loop (2,8), end (3,16), looping on.
  for (const Case& c : {Case{SongPosition::loop, 3, 16, 0}, Case{SongPosition::end, 2, 8, 0},
                        Case{SongPosition::end, 2, 15, 0},  // 15 rounds down to 8: equal
                        Case{SongPosition::loop, 3, 24, 1}}) {
    // The comma operator sets all five fields in one statement, restoring the same start state for
    // every case.
    Sub().loopBar = 2, Sub().loopRow = 8, Sub().endBar = 3, Sub().endRow = 16, Sub().songLoop = 1;
    // Value-button rows are rounded down to a multiple of 8. In the third case row 15 becomes 8,
    // making the end equal to the loop point (2,8). Only the last case, loop (3,24), stays
    // distinct from the end and keeps looping.
    SetPosition(door, c.which, c.bar, c.row, PositionSource::valueButton);
    EXPECT_EQ(Sub().songLoop, c.loopAfter) << int(c.which) << " " << c.bar << "," << c.row;
  }
}

// Value buttons clamp the bar to 0..255 and round the row down to a multiple of 8 (63 gives 56, 23
// gives 16). Ruler input keeps the exact row, clamped to 63.
TEST_F(ArrangementOpsTest, PositionsAreClampedAndRounded) {
  struct Case {
    PositionSource source;
    int bar, row;
    int barAfter, rowAfter;
    int help;
  };
  for (const Case& c : {Case{PositionSource::valueButton, 300, 63, 255, 56, 50},
                        Case{PositionSource::valueButton, -1, -5, 0, 0, 50},
                        Case{PositionSource::valueButton, 7, 23, 7, 16, 50},
                        Case{PositionSource::ruler, 7, 40, 7, 40, 37},
                        Case{PositionSource::ruler, 7, 70, 7, 63, 37}}) {
    // The cursor is moved away before each call, so its reset to the origin can be seen; only
    // value-button input resets it.
    editor.songCursor = {30, 30};
    const ArrangementReport report = SetPosition(door, SongPosition::start, c.bar, c.row, c.source);
    EXPECT_EQ(Sub().startBar, c.barAfter);
    EXPECT_EQ(Sub().startRow, c.rowAfter);
    EXPECT_EQ(report.help, c.help);
    EXPECT_EQ(editor.songCursor == (LayoutPoint{0, 0}), c.source == PositionSource::valueButton);
  }
  EXPECT_EQ(SetPosition(door, SongPosition::loop, 1, 8, PositionSource::valueButton).help, 60);
  EXPECT_EQ(SetPosition(door, SongPosition::end, 2, 8, PositionSource::valueButton).help, 59);
  // Positions count 64 rows per bar: loop 1*64 + 8 = 72 and end 2*64 + 8 = 136.
  EXPECT_EQ(Sub().loopBar * 64 + Sub().loopRow, 72);
  EXPECT_EQ(Sub().endBar * 64 + Sub().endRow, 136);
}

TEST_F(ArrangementOpsTest, SoloAndUnmuteAll) {
  EXPECT_EQ(SoloChannel(door, 5).help, 52);
  // Solo leaves only the chosen channel unmuted (mute 0) and sets every other channel's mute to 1.
  for (int c = 0; c < kChannels; ++c) EXPECT_EQ(Sub().mute[size_t(c)], c == 5 ? 0 : 1) << c;
  EXPECT_EQ(UnmuteAllChannels(door).help, 167);
  for (int c = 0; c < kChannels; ++c) EXPECT_EQ(Sub().mute[size_t(c)], 0) << c;
  // Channel 16 is refused and reports no change.
  EXPECT_FALSE(SoloChannel(door, 16).changed);
}

TEST_F(ArrangementOpsTest, ClearAllAnsweredNoLeavesEverything) {
  AddSubsong(door);
  engine.playing = true;
  answer = false;
  const ArrangementReport report = ClearAll(door, ask);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Oh oh...");
  EXPECT_EQ(asked[0].text,
            "If you continue you'll lose all Songdata, Patterndata and Instrumentdata\nAre you sure you want to "
            "continue?");
  EXPECT_EQ(report.help, 53);
  EXPECT_FALSE(report.changed);
  EXPECT_TRUE(engine.playing);
  EXPECT_EQ(song.SubsongCount(), 2);
  // Four patterns remain: the constructor's, untouched by the cancelled clear.
  EXPECT_EQ(song.PatternCount(), 4);
}

TEST_F(ArrangementOpsTest, ClearAllBuildsANewSongAndKeepsThePatternClipboard) {
  AddSubsong(door);
  // State is set in the Song, the engine and the editor, so the checks below show what ClearAll
  // resets and what it keeps.
  song.arpeggioTables.fill(9);
  song.Cell(2, 0).note = 50;
  song.currentPattern = 2;
  // The pattern holding note 50 in its first row is copied to the clipboard. That clipboard must
  // survive the clear.
  CopyPattern(door);
  editor.entryInstrument = 1;
  editor.keyboardBaseNote = 24;
  engine.liveNoteChannel = 3;
  editor.currentWave = 5;
  editor.currentEffect = 2;
  editor.layoutScroll = 17;
  editor.snapValue = 16;
  engine.playing = true;
  engine.globalVolume = 100;
  engine.channels[2].instrument = 0;

  const ArrangementReport report = ClearAll(door, ask);
  EXPECT_TRUE(report.changed);
  EXPECT_TRUE(report.stopped);
  EXPECT_FALSE(engine.playing);
  EXPECT_EQ(song.SubsongCount(), 1);
  // The rebuilt Song has two patterns, named "Empty" and "Pat1", with pattern 1 current.
  EXPECT_EQ(song.PatternCount(), 2);
  EXPECT_EQ(song.currentPattern, 1);
  EXPECT_EQ(song.patternNames, (std::vector<std::string>{"Empty", "Pat1"}));
  EXPECT_EQ(song.arpeggioTables, DefaultArpeggioTables());
  EXPECT_EQ(engine.globalVolume, 256);
  EXPECT_EQ(engine.channels[2].instrument, -1);
  EXPECT_EQ(editor.patternClipboard[0].note, 50);
  EXPECT_EQ(editor.entryInstrument, 0);
  EXPECT_EQ(editor.keyboardBaseNote, 84);
  EXPECT_EQ(engine.liveNoteChannel, 0);
  EXPECT_EQ(editor.currentWave, 0);
  EXPECT_EQ(editor.currentEffect, 0);
  EXPECT_EQ(editor.layoutScroll, 0);
  EXPECT_EQ(editor.snapValue, 16) << "not among the shared selections";
  EXPECT_EQ(editor.songCursor, (LayoutPoint{0, 0}));
  ExpectInvariants();
}

// The structural operations wait for the engine lock that the audio thread may hold.
TEST_F(ArrangementOpsTest, StructuralOperationsWaitForTheEngineLock) {
  struct Op {
    const char* name;
    // The ops run one after another on the same fixture, so each sees the Song the previous one
    // left; the order of the table matters.
    std::function<bool(ArrangementOpsTest&)> run;  // returns whether it changed the Song
  };
  const std::vector<Op> ops = {
      {"InsertLayoutEntry",
       [](ArrangementOpsTest& t) {
         t.editor.selectedEntry = {0, 0};
         return InsertLayoutEntry(t.door, 2).changed;
       }},
      {"DeleteLayoutEntry",
       [](ArrangementOpsTest& t) {
         t.editor.selectedEntry = {0, 0};
         return DeleteLayoutEntry(t.door).changed;
       }},
      {"BreakLayoutEntry",
       [](ArrangementOpsTest& t) {
         t.editor.selectedEntry = {0, 0};
         t.editor.cursorOffset = 32;
         return BreakLayoutEntry(t.door).changed;
       }},
      {"AddSubsong", [](ArrangementOpsTest& t) { return AddSubsong(t.door).changed; }},
      {"DeleteSubsong",
       [](ArrangementOpsTest& t) {
         // A second Subsong is pushed, so the delete is not refused as deleting the only one;
         // `ask` answers Yes.
         t.song.subsongs.push_back(Subsong{});
         return DeleteSubsong(t.door, t.ask).changed;
       }},
      {"SelectSubsong",
       [](ArrangementOpsTest& t) {
         t.restarts.clear();
         SelectSubsong(t.door, 0);
         // SelectSubsong's work is judged by the restart it records.
         return !t.restarts.empty();
       }},
      {"SetChannelCount", [](ArrangementOpsTest& t) { return SetChannelCount(t.door, 8).changed; }},
      {"ClearAll", [](ArrangementOpsTest& t) { return ClearAll(t.door, t.ask).changed; }},
      {"NewPattern", [](ArrangementOpsTest& t) { return NewPattern(t.door).changed; }},
      {"DeletePattern",
       [](ArrangementOpsTest& t) {
         t.song.currentPattern = 2;
         return DeletePattern(t.door, t.ask).changed;
       }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    // `held` tells the main thread that the audio thread owns the lock, and `release` lets the
    // audio thread drop it.
    std::promise<void> held, release;
    std::thread audio([&] {
      EngineLock hold(engine.lock);
      held.set_value();
      release.get_future().wait();
    });
    // The UI thread starts only once the lock is surely held, so the operation must wait for it.
    held.get_future().wait();
    std::atomic<bool> done{false};
    bool changed = false;
    std::thread ui([&] {
      changed = op.run(*this);
      done = true;
    });
    // If the operation ran without taking the lock, it would finish well within 50 ms and the next
    // check would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load()) << "finished while another thread held the lock";
    release.set_value();
    audio.join();
    ui.join();
    EXPECT_TRUE(done.load());
    // Each operation must still change the Song once the lock is free, so waiting did not turn
    // into an early return.
    EXPECT_TRUE(changed);
    ExpectInvariants();
  }
}

}  // namespace
}  // namespace sonimox

namespace sonimox {
namespace {

// Random sequences of pattern and arrangement operations, with a timer thread ticking the engine
// under the lock meanwhile (as the audio output does), keep every Song invariant and never leave
// a Subsong looping between equal positions.
TEST(EditingSequence, RandomOperationsKeepTheSongValidWhileTheEnginePlays) {
  Session session;
  Song& song = session.song;
  PlaybackEngine& engine = session.engine;
  EditorState& editor = session.editor;
  SongDoor& door = session.door;
  NewSong(engine);
  // Three instruments give the instrument-based operations and the random cells something to refer
  // to.
  for (int i = 0; i < 3; ++i) song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  // The fixed seed makes every run take the same steps, so a failing step named by SCOPED_TRACE
  // can be replayed.
  std::mt19937 rng(20261214);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // The random answer is Yes three times in four.
  AskYesNo ask = [&](const UserMessage&) { return pick(0, 3) != 0; };

  std::atomic<bool> stop{false};
  // The timer ticks the engine eight times per held lock while the main thread edits, so the
  // operations race real engine access.
  std::thread timer([&] {
    while (!stop) {
      // try_lock rather than the timer's try_lock_for: ThreadSanitizer does not see timed locks.
      EngineLock hold(engine.lock, std::try_to_lock);
      if (hold.owns_lock())
        for (int t = 0; t < 8; ++t) EngineTick(engine);
      std::this_thread::yield();
    }
  });

  for (int step = 0; step < 4000; ++step) {
    {
      EngineLock hold(engine.lock);  // what the pattern editor's list and the song editor's keys do
      // Pattern 0 is never made current here, as the pick starts at 1.
      if (pick(0, 4) == 0) song.currentPattern = pick(1, song.PatternCount() - 1);
      if (pick(0, 30) == 0) StartSongPlay(engine, song.currentSubsong);
    }
    // Cursor values start at -1, so positions left of and above the layout are included.
    editor.songCursor = {pick(-1, 399), pick(-1, 255)};
    editor.snapValue = 8 << pick(0, 3);
    editor.layoutScroll = pick(0, 4);
    editor.newPatternLength = 8 * pick(1, 8);
    editor.entryInstrument = pick(0, song.InstrumentCount());
    UpdateLayoutSelection(song, editor);
    // Values 21..23 fall to the default branch, so about one step in eight writes a random pattern
    // cell.
    const int op = pick(0, 23);
    SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
    switch (op) {
      case 0: TransposePattern(door, TransposeStep(pick(0, 3))); break;
      case 1: ClearEverySecondNote(door, EverySecondNote(pick(0, 1))); break;
      case 2: ReplaceInstruments(door); break;
      case 3: ClearPattern(door); break;
      case 4: CopyPattern(door); break;
      case 5: PastePattern(door); break;
      case 6: NewPattern(door); break;
      case 7: DeletePattern(door, ask); break;
      case 8: RenamePattern(door, pick(-1, song.PatternCount()), "x"); break;
      case 9: InsertLayoutEntry(door, pick(-1, song.PatternCount())); break;
      case 10: DeleteLayoutEntry(door); break;
      case 11: BreakLayoutEntry(door); break;
      case 12: AddSubsong(door); break;
      case 13: DeleteSubsong(door, ask); break;
      case 14: SelectSubsong(door, pick(-1, song.SubsongCount())); break;
      case 15: SetChannelCount(door, pick(0, 17)); break;
      case 16: SetSongLoop(door, pick(0, 1) == 1); break;
      case 17:
        SetPosition(door, SongPosition(pick(0, 2)), pick(0, 3), pick(0, 63),
                    PositionSource(pick(0, 1)));
        break;
      case 18: SoloChannel(door, pick(-1, 16)); break;
      case 19: UnmuteAllChannels(door); break;
      case 20:
        // ClearAll runs on only one in 21 of its picks, so the Song can grow between clears.
        if (pick(0, 20) == 0) ClearAll(door, ask);
        break;
      default: {  // notes, instruments and PITCHBEND destinations for the pattern operations
        EngineLock hold(engine.lock);
        PatternCell& cell = song.Cell(song.currentPattern, pick(0, 63));
        cell = {uint8_t(pick(0, 131)), uint8_t(pick(0, 131)), uint8_t(pick(0, song.InstrumentCount())),
                int8_t(pick(-9, 9)), uint8_t(pick(0, 2))};
        break;
      }
    }
    // The lock is held while checking, so the timer cannot tick the engine during the check.
    EngineLock hold(engine.lock);
    ASSERT_EQ(CheckSongInvariants(song), "");
    for (const Subsong& sub : song.subsongs)
      ASSERT_FALSE(sub.songLoop && sub.loopBar == sub.endBar && sub.loopRow == sub.endRow);
  }
  // The timer polls `stop` each pass, so joining it after setting the flag cannot hang.
  stop = true;
  timer.join();
}

}  // namespace
}  // namespace sonimox

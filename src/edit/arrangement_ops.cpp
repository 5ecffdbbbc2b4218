// Operations on the song arrangement behind the song editor's buttons.
#include "edit/arrangement_ops.h"

#include <algorithm>
#include <new>

#include "edit/help_ids.h"
#include "edit/layout_selection.h"
#include "edit/replace_song.h"

namespace sonimox {

namespace {

// The highest bar a position may take; SetPosition clamps bars into 0 to 255.
constexpr int kLastBar = 255;
// Value buttons snap the row down to a multiple of this step, e.g. row 13 becomes 8.
constexpr int kValueButtonRowStep = 8;

// False both for a negative index and for one past the end of the Subsong list; the operations
// below check this before touching CurrentSubsong().
bool CurrentSubsongExists(const Song& song) {
  return song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size();
}

// The song editor's Stop: playback stops and the song position returns to the start position.
void StopAction(PlaybackEngine& engine, ArrangementReport& report) {
  StopSong(engine);
  report.stopped = true;
  report.redrawLayout = true;
  report.help = kHelpStop;
}

// Most layout changes leave no song cursor behind: (0, 0) selects nothing.
void ClearSongCursor(const Song& song, EditorState& editor, ArrangementReport& report) {
  editor.songCursor = LayoutPoint{0, 0};
  UpdateLayoutSelection(song, editor);
  report.redrawLayout = true;
}

Subsong NewSubsong() {
  Subsong sub;  // the defaults of a new Song's Subsong: every entry {0, 64}, 4 channels, 120 bpm
  SetFixedString(sub.name, "Empty");
  return sub;
}

}  // namespace

// Needs a selected entry and a pattern index within PatternCount(); the new entry's length is
// newPatternLength clamped to 1 to kPatternRows.
ArrangementReport InsertLayoutEntry(SongDoor& door, int pattern) {
  Song& song = door.song;
  EditorState& editor = door.editor;
  ArrangementReport report;
  if (editor.selectedEntry.IsNone() || !CurrentSubsongExists(song)) {
    report.help = kHelpInsertNoSelection;
    return report;
  }
  // The pattern comes from the list of existing patterns; anything else counts as no selection.
  if (pattern < 0 || pattern >= song.PatternCount()) return report;
  const auto [c, k] = editor.selectedEntry;
  {
    EditStep step(door, "Insert layout entry");
    // The lane is registered with the step before it is written.
    step.Lane(song.currentSubsong, c);
    ChannelLayout& lane = song.CurrentSubsong().layout[size_t(c)];
    // Entries k up to one before the last move one place toward the end, e.g. inserting at k = 3
    // moves 3, 4, ... to 4, 5, ..., and the pattern goes into slot k.
    std::copy_backward(lane.begin() + k, lane.end() - 1, lane.end());  // the former entry 255 is lost
    lane[size_t(k)] = LayoutEntry{int16_t(pattern), int16_t(std::clamp(editor.newPatternLength, 1, kPatternRows))};
  }
  report.changed = true;
  ClearSongCursor(song, editor, report);
  report.help = kHelpEntryInserted;
  return report;
}

ArrangementReport DeleteLayoutEntry(SongDoor& door) {
  Song& song = door.song;
  EditorState& editor = door.editor;
  ArrangementReport report;
  if (editor.selectedEntry.IsNone() || !CurrentSubsongExists(song)) {
    report.help = kHelpDeleteNoSelection;
    return report;
  }
  const auto [c, k] = editor.selectedEntry;
  {
    EditStep step(door, "Delete layout entry");
    step.Lane(song.currentSubsong, c);
    ChannelLayout& lane = song.CurrentSubsong().layout[size_t(c)];
    // Entries after k move one place toward the start, and the freed last slot gets a default
    // LayoutEntry, so the lane keeps its size.
    std::copy(lane.begin() + k + 1, lane.end(), lane.begin() + k);
    lane.back() = LayoutEntry{};
  }
  report.changed = true;
  ClearSongCursor(song, editor, report);
  report.help = kHelpEntryDeleted;
  return report;
}

ArrangementReport BreakLayoutEntry(SongDoor& door) {
  Song& song = door.song;
  EditorState& editor = door.editor;
  ArrangementReport report;
  if (editor.selectedEntry.IsNone() || !CurrentSubsongExists(song)) {
    report.help = kHelpBreakNoSelection;
    return report;
  }
  const auto [c, k] = editor.selectedEntry;
  const LayoutEntry& entry = song.CurrentSubsong().layout[size_t(c)][size_t(k)];
  // A cursor at the block's start, or a snapped cursor outside it, changes nothing.
  if (editor.cursorOffset <= 0 || editor.cursorOffset >= entry.length) return report;
  {
    EditStep step(door, "Break layout entry");
    step.Lane(song.currentSubsong, c);
    song.CurrentSubsong().layout[size_t(c)][size_t(k)].length = int16_t(editor.cursorOffset);
  }
  report.changed = true;
  ClearSongCursor(song, editor, report);
  report.help = kHelpEntryBroken;
  return report;
}

// The new Subsong goes to the end of the list and becomes current. Playback stops and the sound
// restarts with its channel count, and help is set only when the restart worked.
ArrangementReport AddSubsong(SongDoor& door) {
  Song& song = door.song;
  PlaybackEngine& engine = door.engine;
  ArrangementReport report;
  {
    EditStep step(door, "New subsong");
    try {
      step.InsertSubsong(song.SubsongCount(), NewSubsong());
    } catch (const std::bad_alloc&) {
      // On allocation failure the step is cancelled, and the report returns with nothing changed
      // or restarted.
      step.Cancel();
      return report;  // the Song stays as it was
    }
    song.currentSubsong = song.SubsongCount() - 1;
    report.changed = step.Commit();
  }
  // The lock is taken only after the edit step has closed, and it stays held for the stop and the
  // sound restart.
  EngineLock hold(engine.lock);
  StopAction(engine, report);
  report.soundResult = RestartSound(door.sound, engine, song.CurrentSubsong().channelCount, false);
  if (report.soundResult == 0) report.help = kHelpAddSubsong;
  ClearSongCursor(song, door.editor, report);
  report.refreshControls = true;
  return report;
}

// Refuses to remove the last Subsong. A missing ask, or a No, removes nothing, but the song cursor
// is still cleared.
ArrangementReport DeleteSubsong(SongDoor& door, const AskYesNo& ask) {
  Song& song = door.song;
  ArrangementReport report;
  {
    // Held through the questions: the timer renders nothing while they are open.
    EngineLock hold(door.engine.lock);
    report.help = kHelpDeleteSubsong;
    if (song.SubsongCount() <= 1 || !CurrentSubsongExists(song)) {
      report.message = Bummer("There should always be at least 1 subsong");
      return report;
    }
    const UserMessage question{"Just Wondering", "This will remove the selected subsong.\nAre you sure?",
                               MessageIcon::question};
    if (ask && ask(question)) {
      // Playback goes on and channelsInUse stays: the engine reads whatever Subsong is current.
      EditStep step(door, "Delete subsong");
      step.RemoveSubsong(song.currentSubsong);
      // Removing the last Subsong in the list moves current back by one, e.g. with 3 Subsongs and
      // current 2, current becomes 1.
      if (song.currentSubsong >= song.SubsongCount()) song.currentSubsong = song.SubsongCount() - 1;
      report.changed = step.Commit();
    }
  }
  ClearSongCursor(song, door.editor, report);
  report.refreshControls = true;
  return report;
}

// A missing current Subsong leaves the name alone but still sets the help text.
ArrangementReport RenameSubsong(SongDoor& door, std::string_view text) {
  Song& song = door.song;
  ArrangementReport report;
  report.help = kHelpRenameSubsong;
  if (!CurrentSubsongExists(song)) return report;
  {
    EditStep step(door, "Rename subsong");
    step.SubsongMember<&Subsong::name>(song.currentSubsong);
    SetFixedString(song.CurrentSubsong().name, text);  // cut to 31 characters, NUL-terminated
    report.changed = step.Commit();
  }
  report.refreshControls = true;
  return report;
}

// BreakRun makes the next edit start a new history step. An index out of range keeps the current
// Subsong, but playback is still stopped and, if the current Subsong exists, the sound still
// restarts.
ArrangementReport SelectSubsong(SongDoor& door, int index) {
  Song& song = door.song;
  PlaybackEngine& engine = door.engine;
  ArrangementReport report;
  door.history.BreakRun();
  if (index >= 0 && size_t(index) < song.subsongs.size()) {
    EngineLock hold(engine.lock);  // the sequencer reads the current Subsong at every row
    song.currentSubsong = index;
    report.changed = true;
  }
  StopAction(engine, report);
  if (CurrentSubsongExists(song)) {
    report.soundResult = RestartSound(door.sound, engine, song.CurrentSubsong().channelCount, false);
    if (report.soundResult == 0) report.help = kHelpSelectSubsong;
  }
  ClearSongCursor(song, door.editor, report);
  report.refreshControls = true;
  return report;
}

// n must be 1 to kChannels. Playback stops under the lock before the count changes, and the sound
// restarts with n while that lock is still held.
ArrangementReport SetChannelCount(SongDoor& door, int n) {
  Song& song = door.song;
  PlaybackEngine& engine = door.engine;
  ArrangementReport report;
  if (n < 1 || n > kChannels || !CurrentSubsongExists(song)) return report;
  EngineLock hold(engine.lock);
  StopAction(engine, report);
  {
    EditStep step(door, "Channels");
    step.SubsongMember<&Subsong::channelCount>(song.currentSubsong);
    song.CurrentSubsong().channelCount = int16_t(n);
    report.changed = step.Commit();
  }
  report.soundResult = RestartSound(door.sound, engine, n, true);
  if (report.soundResult == 0) report.help = kHelpChannelCount;
  return report;
}

// Returns true only when it cleared songLoop because the loop position equals the end position;
// otherwise nothing changes.
bool ApplyLoopRule(Subsong& sub) {
  if (sub.loopBar != sub.endBar || sub.loopRow != sub.endRow || sub.songLoop == 0) return false;
  sub.songLoop = 0;
  return true;
}

ArrangementReport SetSongLoop(SongDoor& door, bool on) {
  Song& song = door.song;
  ArrangementReport report;
  if (!CurrentSubsongExists(song)) return report;
  EditStep step(door, "Song loop");
  step.SubsongMember<&Subsong::songLoop>(song.currentSubsong);
  Subsong& sub = song.CurrentSubsong();
  sub.songLoop = on ? 1 : 0;
  report.help = kHelpSongLoop;
  // Turning the loop on when the loop and end positions coincide is undone within the same step,
  // so what gets committed is songLoop 0.
  if (sub.loopBar == sub.endBar && sub.loopRow == sub.endRow) {
    sub.songLoop = 0;
    report.message = Bummer("You can't set the song to loop if the looppoint AND endpoint are the same");
    report.refreshControls = true;  // the check box is cleared again
  }
  report.changed = step.Commit();
  return report;
}

// Clamps bar and row, snaps value-button rows, and records all seven position members in the step,
// so undo restores them together; ApplyLoopRule may then clear songLoop.
ArrangementReport SetPosition(SongDoor& door, SongPosition which, int bar, int row, PositionSource source,
                              std::string mergeKey) {
  Song& song = door.song;
  ArrangementReport report;
  if (!CurrentSubsongExists(song)) return report;
  bar = std::clamp(bar, 0, kLastBar);
  row = std::clamp(row, 0, kPatternRows - 1);
  if (source == PositionSource::valueButton) row -= row % kValueButtonRowStep;
  {
    // Bar and row are read together by the sequencer; change them as one.
    static constexpr const char* kLabel[] = {"Start position", "Loop position", "End position"};
    // kLabel and kHelp are indexed by int(which), so their order must stay start, loop, end,
    // matching SongPosition.
    EditStep step(door, kLabel[int(which)], std::move(mergeKey));
    const int s = song.currentSubsong;
    step.SubsongMember<&Subsong::startBar>(s);
    step.SubsongMember<&Subsong::startRow>(s);
    step.SubsongMember<&Subsong::loopBar>(s);
    step.SubsongMember<&Subsong::loopRow>(s);
    step.SubsongMember<&Subsong::endBar>(s);
    step.SubsongMember<&Subsong::endRow>(s);
    step.SubsongMember<&Subsong::songLoop>(s);
    Subsong& sub = song.CurrentSubsong();
    switch (which) {
      case SongPosition::start:
        sub.startBar = bar;
        sub.startRow = row;
        break;
      case SongPosition::loop:
        sub.loopBar = bar;
        sub.loopRow = row;
        break;
      case SongPosition::end:
        sub.endBar = bar;
        sub.endRow = row;
        break;
    }
    // Moving the start position cannot make loop and end coincide, so only loop and end changes
    // apply the rule.
    if (which != SongPosition::start) ApplyLoopRule(sub);
    report.changed = step.Commit();
  }
  static constexpr HelpId kHelp[] = {kHelpStartPosition, kHelpLoopPosition, kHelpEndPosition};
  report.refreshControls = true;
  // A change from the ruler keeps whatever cursor state the click left and only redraws the
  // layout.
  if (source == PositionSource::ruler) {
    report.help = kHelpRulerStart;  // the click on the ruler already removed the song cursor
    report.redrawLayout = true;
  } else {
    report.help = kHelp[int(which)];
    ClearSongCursor(song, door.editor, report);
  }
  return report;
}

// Every channel's mute entry is set and then the chosen one is cleared; the channel is checked
// against kChannels, not against the Subsong's channelCount.
ArrangementReport SoloChannel(SongDoor& door, int channel) {
  Song& song = door.song;
  ArrangementReport report;
  if (channel < 0 || channel >= kChannels || !CurrentSubsongExists(song)) return report;
  EditStep step(door, "Solo");
  step.SubsongMember<&Subsong::mute>(song.currentSubsong);
  Subsong& sub = song.CurrentSubsong();
  sub.mute.fill(1);
  sub.mute[size_t(channel)] = 0;
  step.Commit();
  report.changed = true;
  report.help = kHelpSolo;
  return report;
}

ArrangementReport UnmuteAllChannels(SongDoor& door) {
  Song& song = door.song;
  ArrangementReport report;
  if (!CurrentSubsongExists(song)) return report;
  EditStep step(door, "Unmute all");
  step.SubsongMember<&Subsong::mute>(song.currentSubsong);
  song.CurrentSubsong().mute.fill(0);
  step.Commit();
  report.changed = true;
  report.help = kHelpUnmuteAll;
  return report;
}

// Without an ask callback, or on a No, only the help text is set; otherwise playback stops and a
// new Song replaces the old one.
ArrangementReport ClearAll(SongDoor& door, const AskYesNo& ask) {
  ArrangementReport report;
  report.help = kHelpClearAll;
  const UserMessage question{
      kConfirmCaption,
      "If you continue you'll lose all Songdata, Patterndata and Instrumentdata\nAre you sure you want to continue?",
      MessageIcon::warning};
  if (!ask || !ask(question)) return report;
  StopAction(door.engine, report);
  ReplaceWithNewSong(door);
  report.changed = true;
  ClearSongCursor(door.song, door.editor, report);
  report.refreshControls = true;
  return report;
}

}  // namespace sonimox

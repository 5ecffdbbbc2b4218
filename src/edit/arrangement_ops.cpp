// Operations on the song arrangement behind the song editor's buttons.
#include "edit/arrangement_ops.h"

#include <algorithm>
#include <new>

#include "edit/layout_selection.h"

namespace sonimox {

namespace {

constexpr int kHelpBreakNoSelection = 30;
constexpr int kHelpBreak = 31;
constexpr int kHelpDeleteNoSelection = 32;
constexpr int kHelpDelete = 33;
constexpr int kHelpInsertNoSelection = 34;
constexpr int kHelpInsert = 35;
constexpr int kHelpStopped = 44;
constexpr int kHelpSolo = 52;
constexpr int kHelpClearAll = 53;
constexpr int kHelpDeleteSubsong = 54;
constexpr int kHelpRenameSubsong = 55;
constexpr int kHelpSelectSubsong = 58;
constexpr int kHelpAddSubsong = 61;
constexpr int kHelpSongLoop = 62;
constexpr int kHelpChannelCount = 63;
constexpr int kHelpUnmuteAll = 167;
constexpr int kHelpStartPosition = 50;
constexpr int kHelpEndPosition = 59;
constexpr int kHelpLoopPosition = 60;
constexpr int kHelpRulerStart = 37;

constexpr int kLastBar = 255;
constexpr int kValueButtonRowStep = 8;

bool CurrentSubsongExists(const Song& song) {
  return song.currentSubsong >= 0 && size_t(song.currentSubsong) < song.subsongs.size();
}

// The song editor's Stop: playback stops and the song position returns to the start position.
void StopAction(PlaybackEngine& engine, ArrangementReport& report) {
  StopSong(engine);
  report.stopped = true;
  report.redrawLayout = true;
  report.help = kHelpStopped;
}

// Most layout changes leave no song cursor behind: (0, 0) selects nothing.
void ClearSongCursor(const Song& song, EditorState& editor, ArrangementReport& report) {
  editor.songCursor = LayoutPoint{0, 0};
  UpdateLayoutSelection(song, editor);
  report.redrawLayout = true;
}

int Restart(const RestartSoundOutput& restart, PlaybackEngine& engine, int channels, bool resetChannels) {
  return restart ? restart(engine, channels, resetChannels) : RestartEngineOnly(engine, channels, resetChannels);
}

Subsong NewSubsong() {
  Subsong sub;  // the defaults of a new Song's Subsong: every entry {0, 64}, 4 channels, 120 bpm
  SetFixedString(sub.name, "Empty");
  return sub;
}

}  // namespace

int RestartEngineOnly(PlaybackEngine& engine, int channels, bool resetChannels) {
  EngineLock hold(engine.lock);
  engine.channelsInUse = channels;
  if (resetChannels) ResetChannels(engine);
  return 0;
}

ArrangementReport InsertLayoutEntry(PlaybackEngine& engine, EditorState& editor, int pattern) {
  Song& song = engine.song;
  ArrangementReport report;
  if (editor.selectedEntry.IsNone() || !CurrentSubsongExists(song)) {
    report.help = kHelpInsertNoSelection;
    return report;
  }
  // The pattern comes from the list of existing patterns; anything else counts as no selection.
  if (pattern < 0 || pattern >= song.PatternCount()) return report;
  const auto [c, k] = editor.selectedEntry;
  {
    EngineLock hold(engine.lock);
    ChannelLayout& lane = song.CurrentSubsong().layout[size_t(c)];
    std::copy_backward(lane.begin() + k, lane.end() - 1, lane.end());  // the former entry 255 is lost
    lane[size_t(k)] = LayoutEntry{int16_t(pattern), int16_t(std::clamp(editor.newPatternLength, 1, kPatternRows))};
  }
  report.changed = true;
  ClearSongCursor(song, editor, report);
  report.help = kHelpInsert;
  return report;
}

ArrangementReport DeleteLayoutEntry(PlaybackEngine& engine, EditorState& editor) {
  Song& song = engine.song;
  ArrangementReport report;
  if (editor.selectedEntry.IsNone() || !CurrentSubsongExists(song)) {
    report.help = kHelpDeleteNoSelection;
    return report;
  }
  const auto [c, k] = editor.selectedEntry;
  {
    EngineLock hold(engine.lock);
    ChannelLayout& lane = song.CurrentSubsong().layout[size_t(c)];
    std::copy(lane.begin() + k + 1, lane.end(), lane.begin() + k);
    lane.back() = LayoutEntry{};
  }
  report.changed = true;
  ClearSongCursor(song, editor, report);
  report.help = kHelpDelete;
  return report;
}

ArrangementReport BreakLayoutEntry(PlaybackEngine& engine, EditorState& editor) {
  Song& song = engine.song;
  ArrangementReport report;
  if (editor.selectedEntry.IsNone() || !CurrentSubsongExists(song)) {
    report.help = kHelpBreakNoSelection;
    return report;
  }
  const auto [c, k] = editor.selectedEntry;
  LayoutEntry& entry = song.CurrentSubsong().layout[size_t(c)][size_t(k)];
  // A cursor at the block's start, or a snapped cursor outside it, changes nothing.
  if (editor.cursorOffset <= 0 || editor.cursorOffset >= entry.length) return report;
  {
    EngineLock hold(engine.lock);
    entry.length = int16_t(editor.cursorOffset);
  }
  report.changed = true;
  ClearSongCursor(song, editor, report);
  report.help = kHelpBreak;
  return report;
}

ArrangementReport AddSubsong(PlaybackEngine& engine, EditorState& editor, const RestartSoundOutput& restart) {
  Song& song = engine.song;
  ArrangementReport report;
  {
    EngineLock hold(engine.lock);
    try {
      song.subsongs.push_back(NewSubsong());
    } catch (const std::bad_alloc&) {
      return report;  // the Song stays as it was
    }
    song.currentSubsong = song.SubsongCount() - 1;
    report.changed = true;
    StopAction(engine, report);
    report.soundResult = Restart(restart, engine, song.CurrentSubsong().channelCount, false);
    if (report.soundResult == 0) report.help = kHelpAddSubsong;
  }
  ClearSongCursor(song, editor, report);
  report.refreshControls = true;
  return report;
}

ArrangementReport DeleteSubsong(PlaybackEngine& engine, EditorState& editor, const AskYesNo& ask) {
  Song& song = engine.song;
  ArrangementReport report;
  {
    // Held through the questions: the timer renders nothing while they are open.
    EngineLock hold(engine.lock);
    report.help = kHelpDeleteSubsong;
    if (song.SubsongCount() <= 1 || !CurrentSubsongExists(song)) {
      report.message = UserMessage{"Bummer", "There should always be at least 1 subsong", MessageIcon::warning};
      return report;
    }
    const UserMessage question{"Just Wondering", "This will remove the selected subsong.\nAre you sure?",
                               MessageIcon::question};
    if (ask && ask(question)) {
      // Playback goes on and channelsInUse stays: the engine reads whatever Subsong is current.
      song.subsongs.erase(song.subsongs.begin() + song.currentSubsong);
      if (song.currentSubsong >= song.SubsongCount()) song.currentSubsong = song.SubsongCount() - 1;
      report.changed = true;
    }
  }
  ClearSongCursor(song, editor, report);
  report.refreshControls = true;
  return report;
}

ArrangementReport RenameSubsong(PlaybackEngine& engine, std::string_view text) {
  Song& song = engine.song;
  ArrangementReport report;
  report.help = kHelpRenameSubsong;
  if (!CurrentSubsongExists(song)) return report;
  SetFixedString(song.CurrentSubsong().name, text);  // cut to 31 characters, NUL-terminated
  report.changed = true;
  report.refreshControls = true;
  return report;
}

ArrangementReport SelectSubsong(PlaybackEngine& engine, EditorState& editor, int index,
                                const RestartSoundOutput& restart) {
  Song& song = engine.song;
  ArrangementReport report;
  if (index >= 0 && size_t(index) < song.subsongs.size()) {
    EngineLock hold(engine.lock);  // the sequencer reads the current Subsong at every row
    song.currentSubsong = index;
    report.changed = true;
  }
  StopAction(engine, report);
  if (CurrentSubsongExists(song)) {
    EngineLock hold(engine.lock);
    report.soundResult = Restart(restart, engine, song.CurrentSubsong().channelCount, false);
    if (report.soundResult == 0) report.help = kHelpSelectSubsong;
  }
  ClearSongCursor(song, editor, report);
  report.refreshControls = true;
  return report;
}

ArrangementReport SetChannelCount(PlaybackEngine& engine, int n, const RestartSoundOutput& restart) {
  Song& song = engine.song;
  ArrangementReport report;
  if (n < 1 || n > kChannels || !CurrentSubsongExists(song)) return report;
  EngineLock hold(engine.lock);
  StopAction(engine, report);
  song.CurrentSubsong().channelCount = int16_t(n);
  report.changed = true;
  report.soundResult = Restart(restart, engine, n, true);
  if (report.soundResult == 0) report.help = kHelpChannelCount;
  return report;
}

bool ApplyLoopRule(Subsong& sub) {
  if (sub.loopBar != sub.endBar || sub.loopRow != sub.endRow || sub.songLoop == 0) return false;
  sub.songLoop = 0;
  return true;
}

ArrangementReport SetSongLoop(PlaybackEngine& engine, bool on) {
  Song& song = engine.song;
  ArrangementReport report;
  if (!CurrentSubsongExists(song)) return report;
  EngineLock hold(engine.lock);
  Subsong& sub = song.CurrentSubsong();
  sub.songLoop = on ? 1 : 0;
  report.help = kHelpSongLoop;
  report.changed = true;
  if (sub.loopBar == sub.endBar && sub.loopRow == sub.endRow) {
    sub.songLoop = 0;
    report.message = UserMessage{
        "Bummer", "You can't set the song to loop if the looppoint AND endpoint are the same", MessageIcon::warning};
    report.refreshControls = true;  // the check box is cleared again
  }
  return report;
}

ArrangementReport SetPosition(PlaybackEngine& engine, EditorState& editor, SongPosition which, int bar, int row,
                              PositionSource source) {
  Song& song = engine.song;
  ArrangementReport report;
  if (!CurrentSubsongExists(song)) return report;
  bar = std::clamp(bar, 0, kLastBar);
  row = std::clamp(row, 0, kPatternRows - 1);
  if (source == PositionSource::valueButton) row -= row % kValueButtonRowStep;
  {
    // Bar and row are read together by the sequencer; change them as one.
    EngineLock hold(engine.lock);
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
    if (which != SongPosition::start) ApplyLoopRule(sub);
  }
  report.changed = true;
  static constexpr int kHelp[] = {kHelpStartPosition, kHelpLoopPosition, kHelpEndPosition};
  report.refreshControls = true;
  if (source == PositionSource::ruler) {
    report.help = kHelpRulerStart;  // the click on the ruler already removed the song cursor
    report.redrawLayout = true;
  } else {
    report.help = kHelp[int(which)];
    ClearSongCursor(song, editor, report);
  }
  return report;
}

ArrangementReport SoloChannel(PlaybackEngine& engine, int channel) {
  Song& song = engine.song;
  ArrangementReport report;
  if (channel < 0 || channel >= kChannels || !CurrentSubsongExists(song)) return report;
  EngineLock hold(engine.lock);
  Subsong& sub = song.CurrentSubsong();
  sub.mute.fill(1);
  sub.mute[size_t(channel)] = 0;
  report.changed = true;
  report.help = kHelpSolo;
  return report;
}

ArrangementReport UnmuteAllChannels(PlaybackEngine& engine) {
  Song& song = engine.song;
  ArrangementReport report;
  if (!CurrentSubsongExists(song)) return report;
  EngineLock hold(engine.lock);
  song.CurrentSubsong().mute.fill(0);
  report.changed = true;
  report.help = kHelpUnmuteAll;
  return report;
}

void ResetSharedSelections(EditorState& editor) {
  editor.keyboardBaseNote = 84;
  editor.liveNoteChannel = 0;
  editor.entryInstrument = 0;
  editor.currentWave = 0;
  editor.currentEffect = 0;
  editor.layoutScroll = 0;
}

ArrangementReport ClearAll(PlaybackEngine& engine, EditorState& editor, const AskYesNo& ask) {
  Song& song = engine.song;
  ArrangementReport report;
  report.help = kHelpClearAll;
  const UserMessage question{
      "Oh oh...",
      "If you continue you'll lose all Songdata, Patterndata and Instrumentdata\nAre you sure you want to continue?",
      MessageIcon::warning};
  if (!ask || !ask(question)) return report;
  StopAction(engine, report);
  {
    EngineLock hold(engine.lock);
    FreeSong(song);
    NewSong(engine);  // resets the channels, 8 ticks per row, global volume, the default Song
    ResetSharedSelections(editor);
    InstallDefaultArpeggioTables(song);
  }
  report.changed = true;
  ClearSongCursor(song, editor, report);
  report.refreshControls = true;
  return report;
}

}  // namespace sonimox

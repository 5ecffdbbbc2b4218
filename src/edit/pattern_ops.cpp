// Operations on whole Patterns behind the pattern editor's buttons.
#include "edit/pattern_ops.h"

#include <new>
#include <string>

#include "edit/help_ids.h"

namespace sonimox {

namespace {

constexpr uint8_t kPitchBend = 1;  // PatternCommand whose param is the destination note

bool CurrentPatternExists(const Song& song) {
  return song.currentPattern >= 0 && song.currentPattern < song.PatternCount() &&
         size_t(song.PatternCount()) * kPatternRows == song.patterns.size();
}

PatternCell* CurrentCells(Song& song) { return &song.Cell(song.currentPattern, 0); }

// The report of an operation that rewrote the current pattern's grid.
PatternReport Rewrote(HelpId help) {
  PatternReport report;
  report.help = help;
  report.changed = true;
  report.resetCursor = true;
  return report;
}

bool LayoutPlays(const Song& song, int pattern) {
  for (const Subsong& sub : song.subsongs)
    for (const ChannelLayout& lane : sub.layout)
      for (const LayoutEntry& e : lane)
        if (e.pattern == pattern) return true;
  return false;
}

}  // namespace

int TransposeNoteValue(int v, TransposeStep step) {
  switch (step) {
    case TransposeStep::noteDown:
      return v > 1 ? v - 1 : v;
    case TransposeStep::noteUp:
      return v < kHighestTransposedNote ? v + 1 : v;
    case TransposeStep::octaveDown:
      return v <= 12 ? 1 : v - 12;
    case TransposeStep::octaveUp:
      return v > kHighestTransposedNote - 13 ? kHighestTransposedNote : v + 12;
  }
  return v;
}

// The pattern operations that only rewrite cell bytes hold the engine lock too (an EditStep takes
// it): the timer reads cells while it triggers rows, and a cell must never be seen half rewritten
// (a PITCHBEND row whose note moved but whose destination did not).

PatternReport TransposePattern(SongDoor& door, TransposeStep step) {
  Song& song = door.song;
  static constexpr const char* kLabel[] = {"Transpose note down", "Transpose note up", "Transpose octave down",
                                           "Transpose octave up"};
  EditStep edit(door, kLabel[int(step)]);
  if (!CurrentPatternExists(song)) return {};
  edit.Cells(song.currentPattern);
  PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r) {
    PatternCell& cell = cells[r];
    if (cell.note != 0) cell.note = uint8_t(TransposeNoteValue(cell.note, step));
    if (cell.command == kPitchBend && cell.param != 0)
      cell.param = uint8_t(TransposeNoteValue(cell.param, step));
  }
  static constexpr HelpId kHelp[] = {kHelpNoteDown, kHelpNoteUp, kHelpOctaveDown, kHelpOctaveUp};
  return Rewrote(kHelp[int(step)]);
}

PatternReport ClearEverySecondNote(SongDoor& door, EverySecondNote which) {
  Song& song = door.song;
  EditStep edit(door, which == EverySecondNote::first ? "Clear odd notes" : "Clear even notes");
  if (!CurrentPatternExists(song)) return {};
  edit.Cells(song.currentPattern);
  PatternCell* cells = CurrentCells(song);
  // Only rows with a note are counted; counting from 0, "first" clears the even counts.
  int counted = 0;
  const int cleared = which == EverySecondNote::first ? 0 : 1;
  for (int r = 0; r < kPatternRows; ++r) {
    if (cells[r].note == 0) continue;
    if (counted % 2 == cleared) cells[r] = PatternCell{};
    ++counted;
  }
  return Rewrote(which == EverySecondNote::first ? kHelpClearOdd : kHelpClearEven);
}

PatternReport ReplaceInstruments(SongDoor& door) {
  Song& song = door.song;
  const EditorState& editor = door.editor;
  EditStep edit(door, "Change instrument");
  if (!CurrentPatternExists(song)) return {};
  // A cell may only name an existing Instrument; the instrument list offers no other choice.
  if (editor.entryInstrument < 0 || editor.entryInstrument > song.InstrumentCount()) return {};
  edit.Cells(song.currentPattern);
  PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r)
    if (cells[r].instrument != 0) cells[r].instrument = uint8_t(editor.entryInstrument);
  return Rewrote(kHelpInstrumentsReplaced);
}

PatternReport ClearPattern(SongDoor& door) {
  Song& song = door.song;
  EditStep edit(door, "Clear pattern");
  if (!CurrentPatternExists(song)) return {};
  edit.Cells(song.currentPattern);
  PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r) cells[r] = PatternCell{};
  return Rewrote(kHelpPatternCleared);
}

PatternReport CopyPattern(SongDoor& door) {
  Song& song = door.song;
  EditorState& editor = door.editor;
  EngineLock hold(door.engine.lock);
  if (!CurrentPatternExists(song)) return {};
  const PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r) editor.patternClipboard[size_t(r)] = cells[r];
  PatternReport report;
  report.help = kHelpPatternCopied;
  return report;
}

PatternReport PastePattern(SongDoor& door) {
  Song& song = door.song;
  const EditorState& editor = door.editor;
  EditStep edit(door, "Paste pattern");
  if (!CurrentPatternExists(song)) return {};
  edit.Cells(song.currentPattern);
  PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r) {
    PatternCell cell = editor.patternClipboard[size_t(r)];
    // The clipboard outlives instrument deletions and Clear All; a number that no longer names
    // an Instrument is pasted as none.
    if (cell.instrument > song.InstrumentCount()) cell.instrument = 0;
    cells[r] = cell;
  }
  return Rewrote(kHelpPatternPasted);
}

PatternReport NewPattern(SongDoor& door) {
  Song& song = door.song;
  EditStep edit(door, "New pattern");
  try {
    // Reserve first: the appends below then cannot fail half way.
    song.patterns.reserve(song.patterns.size() + kPatternRows);
    song.patternNames.reserve(song.patternNames.size() + 1);
    edit.InsertPattern(song.PatternCount(), std::vector<PatternCell>(kPatternRows), std::string());
  } catch (const std::bad_alloc&) {
    edit.Cancel();
    return {};
  }
  song.currentPattern = song.PatternCount() - 1;
  PatternReport report = Rewrote(kHelpPatternCreated);
  report.refreshLists = true;
  return report;
}

PatternReport DeletePattern(SongDoor& door, const AskYesNo& ask) {
  Song& song = door.song;
  PatternReport report;
  const int p = song.currentPattern;
  // Pattern 0 is the silence that deleted entries fall back to; it is never deleted.
  if (song.PatternCount() <= 2 || p < 1 || p >= song.PatternCount()) {
    report.message = Bummer("You can't delete this pattern.\nThere always has to be at least one pattern...");
    return report;
  }
  if (LayoutPlays(song, p)) {
    const UserMessage question{kConfirmCaption, "The pattern is still used in the song\nContinue anyway?",
                               MessageIcon::warning};
    if (!ask || !ask(question)) return report;
  }
  report.help = kHelpPatternDeleted;
  {
    EditStep edit(door, "Delete pattern");
    edit.AllLanes();
    // Every Subsong and every channel follows, so that no entry names a missing pattern and
    // every other entry keeps playing the pattern it played.
    for (Subsong& sub : song.subsongs)
      for (ChannelLayout& lane : sub.layout)
        for (LayoutEntry& e : lane) {
          if (e.pattern == p)
            e.pattern = 0;
          else if (e.pattern > p)
            e.pattern = int16_t(e.pattern - 1);
        }
    edit.RemovePattern(p);
    if (p >= song.PatternCount()) song.currentPattern = song.PatternCount() - 1;
  }
  report.changed = true;
  report.resetCursor = true;
  report.refreshLists = true;
  return report;
}

PatternReport RenamePattern(SongDoor& door, int pattern, std::string_view text) {
  Song& song = door.song;
  if (pattern < 0 || size_t(pattern) >= song.patternNames.size()) return {};
  EditStep edit(door, "Rename pattern");
  edit.PatternName(pattern);
  song.patternNames[size_t(pattern)] = std::string(text);
  edit.Commit();
  PatternReport report;
  report.changed = true;
  report.refreshLists = true;
  return report;
}

}  // namespace sonimox

// Operations on whole Patterns behind the pattern editor's buttons.
#include "edit/pattern_ops.h"

#include <new>
#include <string>

namespace sonimox {

namespace {

constexpr uint8_t kPitchBend = 1;  // PatternCommand whose param is the destination note

// Help messages shown after each operation.
constexpr int kHelpNew = 7;
constexpr int kHelpDelete = 8;
constexpr int kHelpClear = 16;
constexpr int kHelpReplaceInstruments = 17;
constexpr int kHelpCopy = 18;
constexpr int kHelpPaste = 19;
constexpr int kHelpClearEven = 24;
constexpr int kHelpClearOdd = 25;

bool CurrentPatternExists(const Song& song) {
  return song.currentPattern >= 0 && song.currentPattern < song.PatternCount() &&
         size_t(song.PatternCount()) * kPatternRows == song.patterns.size();
}

PatternCell* CurrentCells(Song& song) { return &song.Cell(song.currentPattern, 0); }

// The report of an operation that rewrote the current pattern's grid.
PatternReport Rewrote(int help) {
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

// The pattern operations that only rewrite cell bytes take the engine lock too: the timer reads
// cells while it triggers rows, and a cell must never be seen half rewritten (a PITCHBEND row
// whose note moved but whose destination did not).

PatternReport TransposePattern(PlaybackEngine& engine, TransposeStep step) {
  Song& song = engine.song;
  EngineLock hold(engine.lock);
  if (!CurrentPatternExists(song)) return {};
  PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r) {
    PatternCell& cell = cells[r];
    if (cell.note != 0) cell.note = uint8_t(TransposeNoteValue(cell.note, step));
    if (cell.command == kPitchBend && cell.param != 0)
      cell.param = uint8_t(TransposeNoteValue(cell.param, step));
  }
  static constexpr int kHelp[] = {20, 21, 22, 23};  // note down, note up, octave down, octave up
  return Rewrote(kHelp[int(step)]);
}

PatternReport ClearEverySecondNote(PlaybackEngine& engine, EverySecondNote which) {
  Song& song = engine.song;
  EngineLock hold(engine.lock);
  if (!CurrentPatternExists(song)) return {};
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

PatternReport ReplaceInstruments(PlaybackEngine& engine, const EditorState& editor) {
  Song& song = engine.song;
  EngineLock hold(engine.lock);
  if (!CurrentPatternExists(song)) return {};
  // A cell may only name an existing Instrument; the instrument list offers no other choice.
  if (editor.entryInstrument < 0 || editor.entryInstrument > song.InstrumentCount()) return {};
  PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r)
    if (cells[r].instrument != 0) cells[r].instrument = uint8_t(editor.entryInstrument);
  return Rewrote(kHelpReplaceInstruments);
}

PatternReport ClearPattern(PlaybackEngine& engine) {
  Song& song = engine.song;
  EngineLock hold(engine.lock);
  if (!CurrentPatternExists(song)) return {};
  PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r) cells[r] = PatternCell{};
  return Rewrote(kHelpClear);
}

PatternReport CopyPattern(PlaybackEngine& engine, EditorState& editor) {
  Song& song = engine.song;
  EngineLock hold(engine.lock);
  if (!CurrentPatternExists(song)) return {};
  const PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r) editor.patternClipboard[size_t(r)] = cells[r];
  PatternReport report;
  report.help = kHelpCopy;
  return report;
}

PatternReport PastePattern(PlaybackEngine& engine, const EditorState& editor) {
  Song& song = engine.song;
  EngineLock hold(engine.lock);
  if (!CurrentPatternExists(song)) return {};
  PatternCell* cells = CurrentCells(song);
  for (int r = 0; r < kPatternRows; ++r) {
    PatternCell cell = editor.patternClipboard[size_t(r)];
    // The clipboard outlives instrument deletions and Clear All; a number that no longer names
    // an Instrument is pasted as none.
    if (cell.instrument > song.InstrumentCount()) cell.instrument = 0;
    cells[r] = cell;
  }
  return Rewrote(kHelpPaste);
}

PatternReport NewPattern(PlaybackEngine& engine) {
  Song& song = engine.song;
  EngineLock hold(engine.lock);
  try {
    // Reserve first: the appends below then cannot fail half way.
    song.patterns.reserve(song.patterns.size() + kPatternRows);
    song.patternNames.reserve(song.patternNames.size() + 1);
  } catch (const std::bad_alloc&) {
    return {};
  }
  song.patterns.resize(song.patterns.size() + kPatternRows, PatternCell{});
  song.patternNames.emplace_back();
  song.currentPattern = song.PatternCount() - 1;
  PatternReport report = Rewrote(kHelpNew);
  report.refreshLists = true;
  return report;
}

PatternReport DeletePattern(PlaybackEngine& engine, const AskYesNo& ask) {
  Song& song = engine.song;
  PatternReport report;
  const int p = song.currentPattern;
  // Pattern 0 is the silence that deleted entries fall back to; it is never deleted.
  if (song.PatternCount() <= 2 || p < 1 || p >= song.PatternCount()) {
    report.message = UserMessage{"Bummer",
                                 "You can't delete this pattern.\nThere always has to be at least one pattern...",
                                 MessageIcon::warning};
    return report;
  }
  if (LayoutPlays(song, p)) {
    const UserMessage question{"Oh oh...", "The pattern is still used in the song\nContinue anyway?",
                               MessageIcon::warning};
    if (!ask || !ask(question)) return report;
  }
  report.help = kHelpDelete;
  {
    EngineLock hold(engine.lock);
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
    const auto first = song.patterns.begin() + ptrdiff_t(p) * kPatternRows;
    song.patterns.erase(first, first + kPatternRows);
    song.patternNames.erase(song.patternNames.begin() + p);
    if (p >= song.PatternCount()) song.currentPattern = song.PatternCount() - 1;
  }
  report.changed = true;
  report.resetCursor = true;
  report.refreshLists = true;
  return report;
}

PatternReport RenamePattern(PlaybackEngine& engine, int pattern, std::string_view text) {
  Song& song = engine.song;
  if (pattern < 0 || size_t(pattern) >= song.patternNames.size()) return {};
  // Names are read by the user interface only, so the timer needs no lock here.
  song.patternNames[size_t(pattern)] = std::string(text);
  PatternReport report;
  report.changed = true;
  report.refreshLists = true;
  return report;
}

}  // namespace sonimox

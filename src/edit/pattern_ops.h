// Operations on whole Patterns behind the pattern editor's buttons: transpose, clear every second
// note, replace instruments, clear, copy, paste, new, delete and rename. Each change of the Song is
// one undo step.
#pragma once

#include <string_view>

#include "edit/edit_report.h"
#include "edit/editor_state.h"
#include "edit/song_door.h"

namespace sonimox {

struct PatternReport : EditReport {
  bool resetCursor = false;   // the editor puts patternRow and its cursor column to 0 and redraws
  bool refreshLists = false;  // the pattern list changed (count, names or current pattern)
};

enum class TransposeStep { noteDown, noteUp, octaveDown, octaveUp };
enum class EverySecondNote { first, second };  // "Clear Odd" starts with the first note

// The highest note a transpose produces ("G-9").
inline constexpr int kHighestTransposedNote = 115;

// One note value moved by one step, kept within 1..115 (a value above 115 only ever goes down).
int TransposeNoteValue(int value, TransposeStep step);

// Each works on song.currentPattern; out of range, nothing changes and nothing is reported.
PatternReport TransposePattern(SongDoor& door, TransposeStep step);
PatternReport ClearEverySecondNote(SongDoor& door, EverySecondNote which);
// Rows with an instrument get editor.entryInstrument; rows without keep none.
PatternReport ReplaceInstruments(SongDoor& door);
PatternReport ClearPattern(SongDoor& door);
PatternReport CopyPattern(SongDoor& door);
PatternReport PastePattern(SongDoor& door);

// Appends an empty, unnamed pattern and makes it current.
PatternReport NewPattern(SongDoor& door);
// Deletes the current pattern; refuses while only two patterns exist, asks through `ask` when a
// layout entry still plays it. Every layout entry of every Subsong follows the renumbering.
PatternReport DeletePattern(SongDoor& door, const AskYesNo& ask);
// Pattern p gets a copy of text, of any length. The callers refresh their lists.
PatternReport RenamePattern(SongDoor& door, int pattern, std::string_view text);

}  // namespace sonimox

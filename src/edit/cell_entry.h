// Typing into a pattern cell: the pattern editor's entry table for its 14 cursor fields, the Delete
// key, MIDI notes, the quantize grid of live recording, and the recording pass that makes one
// undo step of everything written while the pattern plays.
#pragma once

#include "edit/edit_report.h"
#include "edit/song_door.h"
#include "model/song.h"

namespace sonimox {

// The cursor fields of a row, 0..13: note; instrument hundreds, tens, ones; pitch-bend destination;
// param hundreds, tens, ones; bend speed sign, tens, ones; command hundreds, tens, ones.
inline constexpr int kCursorColumns = 14;
inline constexpr int kNoteColumn = 0;
inline constexpr int kDestinationColumn = 4;
inline constexpr int kSpeedSignColumn = 8;

inline constexpr int kMinusKey = 0xBD;   // makes a positive bend speed negative
inline constexpr int kEqualsKey = 0xBB;  // makes a negative bend speed positive
inline constexpr int kHighestCommand = 76;
inline constexpr int kHighestBendDestination =
    115;                                // a PITCHBEND made in the ones digit keeps its param up to here
inline constexpr int kSpeedLimit = 99;  // bend speeds are -99..99

// One key as the entry table sees it: its virtual-key code (digits 0x30..0x39 are the main
// keyboard's "0".."9") and the note it plays, or -1 when it plays none.
struct CellKey {
  int vk = 0;
  int note = -1;  // keyboard base note + the key's offset
};

// The entry table: what `key` does to `cell` in field `column`, with `entryInstrument` written
// beside every note. Returns whether the table wrote; a key the field does not accept changes
// nothing. In the bend speed's sign field every key counts as written.
bool EnterKeyInCell(PatternCell& cell, int column, const CellKey& key, int entryInstrument);
// A MIDI note: in the note field as a note key of that note, in the destination field as there;
// any other field takes nothing.
bool EnterMidiNoteInCell(PatternCell& cell, int column, int note, int entryInstrument);
// The Delete key: in fields 0..3 the note and instrument go, in fields 4..13 param, bend speed and
// command.
void ClearCellFields(PatternCell& cell, int column);

// The row an entry writes: the cursor row, or during pattern play with a quantize value above 1
// the cursor row rounded down to a multiple of it.
int EntryRow(int patternRow, bool patternPlaying, int quantizeValue);

// Where an entry goes. While `recording` (the pattern plays) the entry joins the recording pass
// of `pattern`; otherwise it is one undo step of its own.
struct CellPlace {
  int pattern = 0;
  int row = 0;
  int column = 0;
  bool recording = false;
};

// The three entries on the Song. Each returns whether it wrote (as the cell functions above);
// a place outside the Song's patterns, rows or fields writes nothing. Out of a pass, a written
// cell that changed is one undo step.
bool EnterKey(SongDoor& door, const CellPlace& place, const CellKey& key);
bool EnterMidiNote(SongDoor& door, const CellPlace& place, int note);
bool ClearCell(SongDoor& door, const CellPlace& place);

// The recording pass: from the first entry while the pattern plays until the play stops, all its
// entries are one undo step ("Record pattern"). The pass notes the pattern's cells when it begins
// and records the step when it ends; no step and no lock is held between the entries. An entry into
// another pattern ends the pass and begins a new one; any other edit of the Song (an EditStep)
// and any undo or redo end it first, so its step keeps its place in the history.
void BeginRecordingPass(SongDoor& door, int pattern);
// Records the pass as one step; `changed` when it changed the pattern. Nothing without a pass.
EditReport EndRecordingPass(SongDoor& door);

}  // namespace sonimox

// The pattern editor's entry table, the Delete key, MIDI notes and the recording pass.
#include "edit/cell_entry.h"

#include <algorithm>
#include <utility>

namespace sonimox {

namespace {

constexpr uint8_t kPitchBend = 1;

// The digit of a main-keyboard digit key, -1 for any other key.
int Digit(int vk) {
  return vk >= '0' && vk <= '9' ? vk - '0' : -1;
}

uint8_t Byte(int value, int maximum) {
  return uint8_t(std::min(value, maximum));
}

// Sets one decimal digit (place 100, 10 or 1) of an unsigned byte value, limited to `maximum`.
// Division and remainder truncate, as the table's rules write it.
int WithDigit(int value, int place, int d) {
  switch (place) {
    case 100:
      return 100 * d + value % 100;
    case 10:
      return 100 * (value / 100) + 10 * d + value % 10;
    default:
      return 10 * (value / 10) + d;
  }
}

// The tens or ones digit of a signed bend speed; a negative speed keeps its sign.
int SpeedWithDigit(int s, int place, int d) {
  const int signedDigit = s >= 0 ? d : -d;
  const int result = place == 10 ? 100 * (s / 100) + s % 10 + 10 * signedDigit : 10 * (s / 10) + signedDigit;
  return std::clamp(result, -kSpeedLimit, kSpeedLimit);
}

// Field -> the digit's place within its number.
constexpr int kPlace[kCursorColumns] = {0, 100, 10, 1, 0, 100, 10, 1, 0, 10, 1, 100, 10, 1};

bool EnterDigit(PatternCell& cell, int column, int d) {
  if (d < 0) return false;
  const int place = kPlace[column];
  if (place == 100 && d > 2) return false;  // a hundreds digit is 0, 1 or 2
  switch (column) {
    case 1:
    case 2:
    case 3:
      cell.instrument = Byte(WithDigit(cell.instrument, place, d), 255);
      return true;
    case 5:
    case 6:
    case 7:
      if (cell.command < 2) return false;  // param is a number only for the commands from 2 on
      cell.param = Byte(WithDigit(cell.param, place, d), 255);
      return true;
    case 9:
    case 10:
      cell.bendSpeed = int8_t(SpeedWithDigit(cell.bendSpeed, place, d));
      return true;
    case 11:
    case 12:
    case 13:
      if (cell.command == 0) {
        // A command typed into a row without one starts from a clean param and speed.
        cell.bendSpeed = 0;
        cell.param = 0;
      }
      cell.command = Byte(WithDigit(cell.command, place, d), kHighestCommand);
      if (column == 13 && cell.command == kPitchBend) cell.param = Byte(cell.param, kHighestBendDestination);
      return true;
    default:
      return false;
  }
}

bool EnterNote(PatternCell& cell, int column, int note, int entryInstrument) {
  if (note < 0) return false;
  if (column == kNoteColumn) {
    cell.note = uint8_t(note);
    cell.instrument = uint8_t(entryInstrument);
    return true;
  }
  if (column == kDestinationColumn && cell.command <= kPitchBend) {
    if (cell.param == 0) {
      cell.command = kPitchBend;
      cell.bendSpeed = 1;
    }
    cell.param = uint8_t(note);
    return true;
  }
  return false;
}

bool ValidPlace(const Song& song, const CellPlace& place) {
  return place.pattern >= 0 && place.pattern < song.PatternCount() && place.row >= 0 &&
         place.row < kPatternRows && place.column >= 0 && place.column < kCursorColumns;
}

const char* LabelOf(int column) {
  if (column == kNoteColumn) return "Enter note";
  if (column <= 3) return "Enter instrument";
  if (column == kDestinationColumn) return "Enter pitch-bend";
  if (column <= 7) return "Enter param";
  if (column <= 10) return "Enter bend speed";
  return "Enter command";
}

// Applies `edit` to the cell at `place`: inside the recording pass, or as one undo step.
template <typename Edit>
bool WriteCell(SongDoor& door, const CellPlace& place, const char* label, Edit edit) {
  Song& song = door.song;
  if (!ValidPlace(song, place)) return false;
  if (place.recording) {
    const RecordingPass& pass = door.editor.recordingPass;
    if (!pass.open || pass.pattern != place.pattern) BeginRecordingPass(door, place.pattern);
    // The engine reads the cell at its next row: the byte changes under the lock, never half way.
    EngineLock hold(door.engine.lock);
    return edit(song.Cell(place.pattern, place.row));
  }
  EditStep step(door, label);
  step.Cells(place.pattern, place.row, 1);
  const bool wrote = edit(song.Cell(place.pattern, place.row));
  step.Commit();
  return wrote;
}

}  // namespace

bool EnterKeyInCell(PatternCell& cell, int column, const CellKey& key, int entryInstrument) {
  if (column < 0 || column >= kCursorColumns) return false;
  if (column == kNoteColumn || column == kDestinationColumn)
    return EnterNote(cell, column, key.note, entryInstrument);
  if (column == kSpeedSignColumn) {
    if (key.vk == kMinusKey && cell.bendSpeed > 0) cell.bendSpeed = int8_t(-cell.bendSpeed);
    if (key.vk == kEqualsKey && cell.bendSpeed < 0) cell.bendSpeed = int8_t(-cell.bendSpeed);
    return true;
  }
  return EnterDigit(cell, column, Digit(key.vk));
}

bool EnterMidiNoteInCell(PatternCell& cell, int column, int note, int entryInstrument) {
  if (column != kNoteColumn && column != kDestinationColumn) return false;
  return EnterNote(cell, column, note, entryInstrument);
}

void ClearCellFields(PatternCell& cell, int column) {
  if (column < kDestinationColumn) {
    cell.note = 0;
    cell.instrument = 0;
  } else {
    cell.param = 0;
    cell.bendSpeed = 0;
    cell.command = 0;
  }
}

int EntryRow(int patternRow, bool patternPlaying, int quantizeValue) {
  if (!patternPlaying || quantizeValue <= 1) return patternRow;
  return patternRow - patternRow % quantizeValue;
}

bool EnterKey(SongDoor& door, const CellPlace& place, const CellKey& key) {
  const int instrument = door.editor.entryInstrument;
  return WriteCell(door, place, LabelOf(place.column),
                   [&](PatternCell& cell) { return EnterKeyInCell(cell, place.column, key, instrument); });
}

bool EnterMidiNote(SongDoor& door, const CellPlace& place, int note) {
  const int instrument = door.editor.entryInstrument;
  return WriteCell(door, place, LabelOf(place.column), [&](PatternCell& cell) {
    return EnterMidiNoteInCell(cell, place.column, note, instrument);
  });
}

bool ClearCell(SongDoor& door, const CellPlace& place) {
  return WriteCell(door, place, place.column < kDestinationColumn ? "Delete note" : "Delete command",
                   [&](PatternCell& cell) {
                     ClearCellFields(cell, place.column);
                     return true;
                   });
}

void BeginRecordingPass(SongDoor& door, int pattern) {
  RecordingPass& pass = door.editor.recordingPass;
  if (pass.open) EndRecordingPass(door);
  const Song& song = door.song;
  if (pattern < 0 || pattern >= song.PatternCount()) return;
  const PatternCell* first = &song.Cell(pattern, 0);
  pass.before.assign(first, first + kPatternRows);
  pass.pattern = pattern;
  pass.open = true;
}

EditReport EndRecordingPass(SongDoor& door) {
  RecordingPass& pass = door.editor.recordingPass;
  EditReport report;
  if (!pass.open) return report;
  pass.open = false;  // first: the step below must not end the pass again
  if (pass.pattern >= door.song.PatternCount()) return report;
  EditStep step(door, "Record pattern");
  step.Cells(pass.pattern, std::move(pass.before));
  pass.before.clear();
  report.changed = step.Commit();
  return report;
}

}  // namespace sonimox

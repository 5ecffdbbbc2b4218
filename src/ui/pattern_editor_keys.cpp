// The pattern editor's keys, its cursor and its MIDI notes.
#include <algorithm>

#include "edit/help_ids.h"
#include "engine/voice.h"
#include "ui/key_catcher.h"
#include "ui/pattern_editor.h"

namespace sonimox {

namespace {

constexpr int kPageRows = 16;  // Page Up and Page Down

}  // namespace

int PatternEditor::CursorRow() {
  AppContext& ctx = context();
  EngineLock hold(ctx.engine.lock);
  return std::clamp(ctx.engine.patternRow, 0, kPatternRows - 1);
}

void PatternEditor::SetCursorRow(int row) {
  AppContext& ctx = context();
  EngineLock hold(ctx.engine.lock);
  // During pattern play this moves the playing position.
  ctx.engine.patternRow = std::clamp(row, 0, kPatternRows - 1);
}

void PatternEditor::StepCursorRow(int delta) {
  AppContext& ctx = context();
  EngineLock hold(ctx.engine.lock);
  ctx.engine.patternRow = ((ctx.engine.patternRow + delta) % kPatternRows + kPatternRows) % kPatternRows;
}

void PatternEditor::MoveCursorRowWithin(int delta) {
  AppContext& ctx = context();
  EngineLock hold(ctx.engine.lock);
  ctx.engine.patternRow = std::clamp(ctx.engine.patternRow + delta, 0, kPatternRows - 1);
}

void PatternEditor::ResetCursor() {
  SetCursorRow(0);
  context().editor.cursorColumn = 0;
}

bool PatternEditor::MoveCursor(int code) {
  int& column = context().editor.cursorColumn;
  switch (code) {
    case vk::kLeft:
      column = column == 0 ? kCursorColumns - 1 : column - 1;
      break;
    case vk::kRight:
      column = column == kCursorColumns - 1 ? 0 : column + 1;
      break;
    case vk::kUp:
      StepCursorRow(-1);
      break;
    case vk::kDown:
      StepCursorRow(+1);
      break;
    case vk::kPrior:
      MoveCursorRowWithin(-kPageRows);
      break;
    case vk::kNext:
      MoveCursorRowWithin(+kPageRows);
      break;
    case vk::kHome:
      SetCursorRow(0);
      break;
    case vk::kEnd:
      SetCursorRow(kPatternRows - 1);
      break;
    default:
      return false;
  }
  return true;
}

CellPlace PatternEditor::PlaceAt(int row) {
  AppContext& ctx = context();
  return {ctx.song.currentPattern, row, ctx.editor.cursorColumn, patternPlaying_};
}

void PatternEditor::KeyMessage(const KeyStroke& key) {
  AppContext& ctx = context();
  // Keys count only while the KeyCatcher holds the keyboard focus: not while a list or a button of
  // the screen has it. (A key typed into another window never gets here: see KeyPressed.)
  if (!keyCatcher() || focusWidget() != keyCatcher()) return;
  EditorState& ed = ctx.editor;
  const int code = key.vk;
  if (code == vk::kSpace) {
    ShowHelp(kHelpAllMuted);
    EngineLock hold(ctx.engine.lock);
    ResetChannels(ctx.engine);
  } else if (code >= vk::kF1 && code <= vk::kF8) {
    ShowHelp(kHelpKeyboardOctave);
    ed.keyboardBaseNote = 12 * (code - 0x6F);
  } else if (MoveCursor(code)) {
    RedrawGrid();
    return;
  } else if (code == vk::kDelete && editMode()) {
    ClearCell(ctx.door, PlaceAt(CursorRow()));
    StepCursorRow(+1);
    RedrawGrid();
    return;
  }
  if (code < 0x20) return;

  // Every key from Space on takes the next live-note channel; a note key plays its note there.
  const int offset = NoteKeyOffset(key.positionVk);
  const int note = offset == kNoNote ? -1 : uint8_t(ed.keyboardBaseNote + offset);
  {
    EngineLock hold(ctx.engine.lock);
    const int channel = AdvanceLiveNoteChannel(ctx.engine, ctx.settings.polyphonicKeyboard != 0);
    if (note >= 0) NoteOn(ctx.engine, channel, ed.entryInstrument, note);
  }
  if (!editMode()) return;
  // Live recording lands on the quantize grid at or before the playing row.
  const int row = EntryRow(CursorRow(), patternPlaying_, ed.quantizeValue);
  if (!EnterKey(ctx.door, PlaceAt(row), CellKey{code, note})) return;
  // While the pattern plays the cursor is the playing row; the entry only shows.
  if (!patternPlaying_) StepCursorRow(+1);
  RedrawGrid();
}

void PatternEditor::MidiEventsQueued() {
  AppContext& ctx = context();
  handleEditorMidiEvents(ctx.midi, ctx.engine, ctx.settings.polyphonicKeyboard != 0,
                         [this](int note) { RecordMidiNote(note); });
}

void PatternEditor::RecordMidiNote(int note) {
  if (!editMode()) return;
  // A MIDI note goes to the cursor row itself, and moves the cursor on even while the pattern plays.
  if (!EnterMidiNote(context().door, PlaceAt(CursorRow()), note)) return;
  StepCursorRow(+1);
  RedrawGrid();
}

}  // namespace sonimox

// The pattern editor's keys, its cursor and its MIDI notes.
#include <algorithm>

#include "edit/help_ids.h"
#include "engine/engine_door.h"
#include "ui/key_catcher.h"
#include "ui/pattern_editor.h"

namespace sonimox {

namespace {

constexpr int kPageRows = 16;  // Page Up and Page Down

}  // namespace

int PatternEditor::CursorRow() { return PatternRow(session().engine); }

// During pattern play these move the playing position.
void PatternEditor::SetCursorRow(int row) { SetPatternRow(session().engine, row); }

void PatternEditor::StepCursorRow(int delta) { StepPatternRow(session().engine, delta); }

void PatternEditor::MoveCursorRowWithin(int delta) { MovePatternRowWithin(session().engine, delta); }

void PatternEditor::ResetCursor() {
  SetCursorRow(0);
  context().session.editor.cursorColumn = 0;
}

bool PatternEditor::MoveCursor(int code) {
  int& column = context().session.editor.cursorColumn;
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
  return {ctx.session.song.currentPattern, row, ctx.session.editor.cursorColumn, patternPlaying_};
}

void PatternEditor::KeyMessage(const KeyStroke& key) {
  AppContext& ctx = context();
  // Keys count only while the KeyCatcher holds the keyboard focus: not while a list or a button of
  // the screen has it. (A key typed into another window never gets here: see KeyPressed.)
  if (!keyCatcher() || focusWidget() != keyCatcher()) return;
  EditorState& ed = ctx.session.editor;
  const int code = key.vk;
  const HelpId help = PlayingKey(ctx.session, code);
  if (help != kHelpNone) {
    ShowHelp(help);
  } else if (MoveCursor(code)) {
    RedrawGrid();
    return;
  } else if (code == vk::kDelete && editMode()) {
    ClearCell(ctx.session.door, PlaceAt(CursorRow()));
    StepCursorRow(+1);
    RedrawGrid();
    return;
  }
  if (code < vk::kSpace) return;

  // Every key from Space on takes the next live-note channel; a note key plays its note there.
  const int note =
      PlayKeyNote(ctx.session, ctx.settings.polyphonicKeyboard != 0, ed.entryInstrument, key).note;
  if (!editMode()) return;
  // Live recording lands on the quantize grid at or before the playing row.
  const int row = EntryRow(CursorRow(), patternPlaying_, ed.quantizeValue);
  if (!EnterKey(ctx.session.door, PlaceAt(row), CellKey{code, note})) return;
  // While the pattern plays the cursor is the playing row; the entry only shows.
  if (!patternPlaying_) StepCursorRow(+1);
  RedrawGrid();
}

void PatternEditor::MidiEventsQueued() {
  AppContext& ctx = context();
  handleEditorMidiEvents(ctx.midi, ctx.session.engine, ctx.settings.polyphonicKeyboard != 0,
                         [this](int note) { RecordMidiNote(note); });
}

void PatternEditor::RecordMidiNote(int note) {
  if (!editMode()) return;
  // A MIDI note goes to the cursor row itself, and moves the cursor on even while the pattern plays.
  if (!EnterMidiNote(context().session.door, PlaceAt(CursorRow()), note)) return;
  StepCursorRow(+1);
  RedrawGrid();
}

}  // namespace sonimox

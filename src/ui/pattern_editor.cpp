// The pattern editor's controls, opening and closing, refresh, playback and the pattern buttons.
#include "ui/pattern_editor.h"

#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "edit/help_ids.h"
#include "edit/selections.h"
#include "engine/engine_door.h"
#include "ui/control_table.h"
#include "ui/prompts.h"
#include "ui/screen_parts.h"
#include "ui/song_text_qt.h"

namespace sonimox {

namespace {

// The ids let BuildControls find these five widgets again after BuildControlTable has made them.
constexpr int kNameButtonId = 1099;
constexpr int kInstrumentListId = 1101;
constexpr int kPatternListId = 1085;
constexpr int kEditButtonId = 1063;
constexpr int kQuantizeListId = 1253;

// Entry i names kQuantizeValues[i]; both lists have 8 entries, so a list row is also an index into
// the values.
const QStringList kQuantizeNames = {"No Quantize", "Second", "Third",   "Fourth",
                                    "Sixth",       "Eighth", "Twelfth", "Sixteenth"};

// Turns a quantize value into its list row: 6 gives row 4, "Sixth"; a value not in the list, such
// as 5, gives row 0, "No Quantize".
int QuantizeIndex(int value) {
  const auto* at = std::find(std::begin(kQuantizeValues), std::end(kQuantizeValues), value);
  return at == std::end(kQuantizeValues) ? 0 : int(at - std::begin(kQuantizeValues));
}

// A button of the column in group "Layout": it runs one pattern operation.
ControlRow PatternButton(int id, int y, const char* caption, const char* toolTip, Command run) {
  // Every pattern button shares x 7, width 45 and height 10; the rows below place them 15 units
  // apart from y 56.
  return {.kind = ControlKind::button,
          .id = id,
          .place = {7, y, 45, 10},
          .caption = caption,
          .toolTip = toolTip,
          .binding = std::move(run)};
}

}  // namespace

PatternEditor::PatternEditor(AppContext& ctx) : EditorScreen(ctx, kPatternEditor) { BuildControls(); }

// The row-follow callback set in OnOpen captures this screen, so it is cleared before the screen
// is destroyed.
PatternEditor::~PatternEditor() {
  // The engine must never call into a screen that is gone.
  FollowPatternRows(session().engine, nullptr);
}

// All controls come from one table; BuildControlTable makes the widgets, and the ids then fetch
// the five that the screen changes later.
void PatternEditor::BuildControls() {
  SongDoor& door = session().door;
  // Wraps a pattern operation that needs only the door into a button command; its report goes
  // through ApplyReport, which rewrites lists, resets the cursor as asked and gives the focus
  // back.
  const auto operation = [this](PatternReport (*run)(SongDoor&)) {
    return Command{[this, run] { ApplyReport(run(session().door)); }};
  };
  // The four transpose buttons share this wrapper and differ only in the step they bind.
  const auto transpose = [this](TransposeStep step) {
    return Command{[this, step] { ApplyReport(TransposePattern(session().door, step)); }};
  };
  // "Clear Even" and "Clear Odd" bind which of the two alternating notes is cleared.
  const auto clearEvery = [this](EverySecondNote which) {
    return Command{[this, which] { ApplyReport(ClearEverySecondNote(session().door, which)); }};
  };
  // The three group boxes come first in the table, so the controls that sit inside them are made
  // after them.
  const ControlRow rows[] = {
      {.kind = ControlKind::group, .place = {5, 35, 400, 235}, .caption = "Layout"},
      {.kind = ControlKind::group, .place = {5, 265, 175, 48}, .caption = "Control"},
      {.kind = ControlKind::group, .place = {179, 265, 151, 48}, .caption = "Pattern Storage"},
      {.kind = ControlKind::label, .place = {51, 24}, .caption = "Patname:"},
      {.kind = ControlKind::button,
       .id = kNameButtonId,
       .place = {86, 21, 95, 14},
       .toolTip = "Select the name of a pattern",
       .binding = Command{[this] { RenameCurrentPattern(kHelpRenamePatternButton); }}},
      {.kind = ControlKind::label, .place = {275, 23}, .caption = "Instr:"},
      {.kind = ControlKind::dropList,
       .id = kInstrumentListId,
       .place = {300, 21, 100},
       .toolTip = "Select a new instrument to edit with",
       .help = kHelpEntryInstrument,
       .binding = Choice{[this](int line) { session().editor.entryInstrument = line; }}},
      // Group "Layout": the header above the grid, the pattern buttons, the pattern list. The
      // header is as wide as its text: the desktop's font is wider than the 183 units it was drawn
      // for, and the last column's name must not be cut.
      {.kind = ControlKind::label,
       .place = {52, 44},
       .caption = "Pos     Note   Inst     Destination    Spd    Controller-Scripts"},
      PatternButton(1126, 56, "Transpose +1", "Change the pattern so that it is played one note higher",
                    transpose(TransposeStep::noteUp)),
      PatternButton(1127, 71, "Transpose -1", "Change the pattern so that it is played one note lower",
                    transpose(TransposeStep::noteDown)),
      PatternButton(1129, 86, "Octave up", "Change the pattern so that it is played one octave higher",
                    transpose(TransposeStep::octaveUp)),
      PatternButton(1130, 101, "Octave down", "Change the pattern so that it is played one octave lower",
                    transpose(TransposeStep::octaveDown)),
      PatternButton(1128, 116, "Change instr",
                    "Change all the instruments used in this pattern to the current instrument",
                    operation(&ReplaceInstruments)),
      PatternButton(1041, 131, "Copy", "Copy the contents of the pattern to the clipboard", operation(&CopyPattern)),
      PatternButton(1042, 146, "Paste", "Copy the contents of the clipboard to the pattern", operation(&PastePattern)),
      PatternButton(1043, 161, "Clear", "Clear the current pattern", operation(&ClearPattern)),
      PatternButton(1045, 176, "Clear Even", "Clear every second note starting with the second",
                    clearEvery(EverySecondNote::second)),
      PatternButton(1044, 191, "Clear Odd", "Clear every second note starting with the first",
                    clearEvery(EverySecondNote::first)),
      {.kind = ControlKind::label, .place = {335, 40, 65, 8}, .caption = "Patterns:"},
      {.kind = ControlKind::listBox,
       .id = kPatternListId,
       .place = {335, 50, 65, 186},
       .toolTip = "Select one of these patterns to edit/listen"},
      // Group "Control".
      {.kind = ControlKind::button,
       .id = 1056,
       .place = {14, 277, 50, 14},
       .caption = "Play Pattern",
       .toolTip = "Start playback of the pattern",
       .binding = Command{[this] { PlayPatternAction(); }}},
      {.kind = ControlKind::button,
       .id = 1057,
       .place = {69, 277, 50, 15},
       .caption = "Stop",
       .toolTip = "Stop the playback of the song/pattern",
       .binding = Command{[this] { StopAction(); }}},
      {.kind = ControlKind::toggle,
       .id = kEditButtonId,
       .place = {124, 277, 50, 15},
       .caption = "Edit / Record",
       .toolTip = "Toggle edit-mode on or off",
       .binding = Choice{[this](int on) { ShowHelp(on ? kHelpEditModeOn : kHelpEditModeOff); }}},
      {.kind = ControlKind::button,
       .id = 1058,
       .place = {14, 293, 50, 14},
       .caption = "Play Song",
       .toolTip = "Start playback of the song",
       .binding = Command{[this] { PlaySongAction(); }}},
      {.kind = ControlKind::label, .place = {70, 297}, .caption = "Quantize every:"},
      // 57 units rather than 52: the desktop's font is wider than the dialogs were drawn for, and
      // "No Quantize" must show whole; the list still ends inside its group.
      {.kind = ControlKind::dropList,
       .id = kQuantizeListId,
       .place = {123, 296, 57},
       .toolTip = "Set the amount of quantizing for live recording",
       .help = kHelpQuantize,
       .binding = CustomValue{[this] { return QuantizeIndex(session().editor.quantizeValue); },
                              [this](int i) { session().editor.quantizeValue = kQuantizeValues[std::clamp(i, 0, 7)]; }},
       .entries = kQuantizeNames},
      // Group "Pattern Storage".
      {.kind = ControlKind::button,
       .id = 1060,
       .place = {201, 277, 50, 14},
       .caption = "New",
       .toolTip = "Create a new pattern at the end of the list",
       .binding = operation(&NewPattern)},
      {.kind = ControlKind::button,
       .id = 1092,
       .place = {201, 293, 50, 14},
       .caption = "Delete",
       .toolTip = "Delete the current pattern",
       .binding = Command{[this, &door] { ApplyReport(DeletePattern(door, AskUser())); }}},
      {.kind = ControlKind::button,
       .id = 1061,
       .place = {256, 277, 50, 14},
       .caption = "Load",
       .toolTip = "Load a new pattern at the end of the list",
       .binding = Command{[this] { LoadPatternCommand(); }}},
      {.kind = ControlKind::button,
       .id = 1093,
       .place = {256, 293, 50, 14},
       .caption = "Save",
       .toolTip = "Save the current pattern",
       .binding = Command{[this] { SavePatternCommand(); }}},
  };
  // The Control lookups below work only after this call and only for ids that appear in the table.
  BuildControlTable(*this, rows);
  nameButton_ = Control<QPushButton>(kNameButtonId);
  instrumentList_ = Control<QComboBox>(kInstrumentListId);
  patternList_ = Control<QListWidget>(kPatternListId);
  editButton_ = Control<QPushButton>(kEditButtonId);
  quantizeList_ = Control<QComboBox>(kQuantizeListId);
  // List line n is pattern n + 1, because pattern 0 is never listed.
  connect(patternList_, &QListWidget::currentRowChanged, this, &PatternEditor::ChoosePattern);
  // A click on the line already chosen changes nothing and gives the focus back all the same.
  connect(patternList_, &QListWidget::itemClicked, this, [this] { FocusKeyCatcher(); });
  // A double-click renames with its own help text, while the name button uses another one.
  connect(patternList_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { RenameCurrentPattern(kHelpRenamePatternList); });

  // The grid is made after the table's controls, and raise keeps it above the group box that
  // surrounds it.
  view_ = new PatternGridView(door, GridOrigin(context().shell.largeFonts), this);
  view_->raise();
  // A click ends the history's current run before the cursor moves; a column of -1, from a click
  // outside every field, keeps the current column.
  connect(view_, &PatternGridView::fieldClicked, this, [this](int row, int column) {
    session().door.history.BreakRun();
    SetCursorRow(row);
    if (column >= 0) session().editor.cursorColumn = column;
    RedrawGrid();
    FocusKeyCatcher();
  });
  // The wheel stops at rows 0 and 63 instead of wrapping, unlike the Up and Down keys.
  connect(view_, &PatternGridView::wheelTurned, this, [this](int notches) {
    MoveCursorRowWithin(notches);
    RedrawGrid();
  });

  // The artwork has its own table and is built last, after the grid view.
  const ControlRow artwork[] = {{.kind = ControlKind::artwork, .place = {358, 293, 50, 45}}};
  BuildControlTable(*this, artwork);
}

// Pattern 0 is never shown here, so a current pattern of 0 becomes pattern 1 before the lists are
// filled.
void PatternEditor::OnOpen() {
  AppContext& ctx = context();
  Song& song = ctx.session.song;
  if (song.currentPattern == 0) SelectPattern(ctx.session.door, 1);
  const int previous = ctx.shell.previousScreen;
  if (previous == kInstrumentEditor || previous == kSampleEditor || previous == kMidiModule)
    ctx.session.editor.entryInstrument = song.currentInstrument + 1;
  // Every opening starts without pattern play, at row 0 and field 0.
  patternPlaying_ = false;
  ctx.session.editor.cursorColumn = 0;
  SetPatternRow(ctx.session.engine, 0);
  // The row-follow target: the engine calls it on its own thread.
  FollowPatternRows(ctx.session.engine, [this](int) { RowEntered(); });
  RefreshControls();
  RedrawGrid();
}

void PatternEditor::OnClose() {
  AppContext& ctx = context();
  // The callback is cleared before the recording pass ends, so the engine can no longer post rows
  // to a closed screen.
  FollowPatternRows(ctx.session.engine, nullptr);
  EndRecordingPass(ctx.session.door);
}

// The exchange returns the old flag, so only the first row since the last FollowRow posts a call;
// rows entered while one is queued add nothing, and at most one redraw waits.
void PatternEditor::RowEntered() {
  if (!rowPending_.exchange(true))
    QMetaObject::invokeMethod(this, &PatternEditor::FollowRow, Qt::QueuedConnection);
}

void PatternEditor::FollowRow() {
  // The flag is cleared before drawing, so a row entered during the redraw posts a new one.
  rowPending_ = false;
  RedrawGrid();
}

// Edit mode is simply the checked state of the "Edit / Record" toggle.
bool PatternEditor::editMode() const {
  return editButton_->isChecked();
}

// The fixed first entry is what makes list line n stand for instrument n - 1.
void PatternEditor::FillInstrumentList() {
  sonimox::FillInstrumentList(instrumentList_, session().song, {QStringLiteral("0:No Instr.Init")});
}

void PatternEditor::RefreshControls() {
  AppContext& ctx = context();
  const Song& song = ctx.session.song;
  {
    // Signals are blocked while the list is rebuilt, so clearing it and setting its row do not
    // call ChoosePattern.
    const QSignalBlocker block(patternList_);
    patternList_->clear();
    // With 4 patterns this lists "1:name", "2:name" and "3:name"; a shorter name list also ends
    // the loop.
    for (int p = 1; p < song.PatternCount() && size_t(p) < song.patternNames.size(); ++p)
      patternList_->addItem(QStringLiteral("%1:%2").arg(p).arg(ShownText(song.patternNames[size_t(p)])));
    patternList_->setCurrentRow(song.currentPattern - 1);
  }
  FillInstrumentList();
  const int entry = ctx.session.editor.entryInstrument;
  // An entry instrument outside the list leaves the list with no selection.
  instrumentList_->setCurrentIndex(entry >= 0 && entry < instrumentList_->count() ? entry : -1);
  quantizeList_->setCurrentIndex(QuantizeIndex(ctx.session.editor.quantizeValue));
  const int p = song.currentPattern;
  // The button shows the current pattern's name, or stays empty when no name exists for it.
  nameButton_->setText(
      p >= 0 && size_t(p) < song.patternNames.size() ? ShownText(song.patternNames[size_t(p)]) : QString());
}

void PatternEditor::RedrawGrid() {
  view_->Redraw();
}

// Line -1 comes from an emptied list; when SelectPattern fails, the cursor, lists and grid stay as
// they are.
void PatternEditor::ChoosePattern(int line) {
  AppContext& ctx = context();
  if (line < 0 || !SelectPattern(ctx.session.door, line + 1)) return;
  ResetCursor();
  RefreshControls();
  RedrawGrid();
  FocusKeyCatcher();
}

// The help text is shown before the prompt opens; when the prompt is cancelled, nothing is renamed
// but the focus still goes back to the key catcher.
void PatternEditor::RenameCurrentPattern(HelpId help) {
  AppContext& ctx = context();
  ShowHelp(help);
  const ValueEntry entry = ctx.prompts->EnterValue(this);
  if (entry.accepted) {
    const SongText name = TypedText(entry.text);
    RenamePattern(ctx.session.door, ctx.session.song.currentPattern, name.text);
    RefreshControls();
    // The name keeps what TypedText made of the text; the extra help appears only when characters
    // were replaced.
    if (name.replaced) ShowHelpText(kReplacedCharactersText);
  }
  FocusKeyCatcher();
}

// The common part of the report is handled first, then this screen's lists and cursor.
void PatternEditor::ApplyReport(const PatternReport& report) {
  EditorScreen::ApplyReport(report);
  if (report.refreshLists) RefreshControls();
  if (report.resetCursor) {
    ResetCursor();
    RedrawGrid();
  }
  FocusKeyCatcher();
}

// The focus goes back to the key catcher before play starts, so keys typed during play reach
// KeyMessage.
void PatternEditor::PlayPatternAction() {
  ShowPlayHelp(kHelpPatternPlaying);
  FocusKeyCatcher();
  PlayPattern(session().engine);
  patternPlaying_ = true;
}

void PatternEditor::StopAction() {
  AppContext& ctx = context();
  ShowHelp(kHelpMusicStopped);
  // Unlike the song editor's Stop, the pause and the song position stay as they are.
  StopKeepingPosition(ctx.session.engine);
  // With the flag cleared, key entries step the cursor again instead of landing on the playing
  // row.
  patternPlaying_ = false;
  EndRecordingPass(ctx.session.door);
  RedrawGrid();
}

void PatternEditor::PlaySongAction() {
  AppContext& ctx = context();
  ShowPlayHelp(kHelpSongPlaying);
  // Song play ends pattern play: the cursor no longer follows a playing row, so entries go to the
  // cursor and move it on again, and the recording pass is complete.
  patternPlaying_ = false;
  EndRecordingPass(ctx.session.door);
  // Play starts at the current subsong.
  PlaySong(ctx.session.engine, ctx.session.song.currentSubsong);
  FocusKeyCatcher();
}

void PatternEditor::SongChanged() {
  AppContext& ctx = context();
  // An undo may bring back a view in which pattern 0 was current; this screen never shows it.
  if (ctx.session.song.currentPattern == 0) SelectPattern(ctx.session.door, 1);
  RefreshControls();
  RedrawGrid();
}

// Only a stop ends pattern play and the recording pass; every other change only redraws the grid.
void PatternEditor::PlaybackUpdate(PlaybackChange change) {
  if (change == PlaybackChange::stopped) {
    patternPlaying_ = false;
    EndRecordingPass(context().session.door);
  }
  RedrawGrid();
}

// A click on the screen's own background gives the keys back to the key catcher before the base
// class sees the click.
void PatternEditor::mousePressEvent(QMouseEvent* event) {
  FocusKeyCatcher();
  EditorScreen::mousePressEvent(event);
}

}  // namespace sonimox

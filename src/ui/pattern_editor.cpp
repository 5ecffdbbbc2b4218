// The pattern editor's controls, opening and closing, refresh, playback and the pattern buttons.
#include "ui/pattern_editor.h"

#include <algorithm>
#include <initializer_list>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "edit/help_ids.h"
#include "edit/selections.h"
#include "engine/engine_door.h"
#include "ui/artwork.h"
#include "ui/dialog_units.h"
#include "ui/prompts.h"
#include "ui/screen_controls.h"
#include "ui/song_text_qt.h"

namespace sonimox {

namespace {

struct ToolTip {
  std::initializer_list<int> ids;
  const char* text;
};

const ToolTip kToolTips[] = {
    {{1041}, "Copy the contents of the pattern to the clipboard"},
    {{1042}, "Copy the contents of the clipboard to the pattern"},
    {{1043}, "Clear the current pattern"},
    {{1044}, "Clear every second note starting with the first"},
    {{1045}, "Clear every second note starting with the second"},
    {{1056}, "Start playback of the pattern"},
    {{1057}, "Stop the playback of the song/pattern"},
    {{1058}, "Start playback of the song"},
    {{1060}, "Create a new pattern at the end of the list"},
    {{1061}, "Load a new pattern at the end of the list"},
    {{1063}, "Toggle edit-mode on or off"},
    {{1085}, "Select one of these patterns to edit/listen"},
    {{1092}, "Delete the current pattern"},
    {{1093}, "Save the current pattern"},
    {{1099}, "Select the name of a pattern"},
    {{1101}, "Select a new instrument to edit with"},
    {{1126}, "Change the pattern so that it is played one note higher"},
    {{1127}, "Change the pattern so that it is played one note lower"},
    {{1128}, "Change all the instruments used in this pattern to the current instrument"},
    {{1129}, "Change the pattern so that it is played one octave higher"},
    {{1130}, "Change the pattern so that it is played one octave lower"},
    {{1253}, "Set the amount of quantizing for live recording"},
};

// The column of pattern buttons in group "Layout": each runs one pattern operation.
struct PatternButton {
  int id;
  int y;
  const char* caption;
  PatternReport (*run)(SongDoor&);
};

const PatternButton kPatternButtons[] = {
    {1126, 56, "Transpose +1", [](SongDoor& d) { return TransposePattern(d, TransposeStep::noteUp); }},
    {1127, 71, "Transpose -1", [](SongDoor& d) { return TransposePattern(d, TransposeStep::noteDown); }},
    {1129, 86, "Octave up", [](SongDoor& d) { return TransposePattern(d, TransposeStep::octaveUp); }},
    {1130, 101, "Octave down", [](SongDoor& d) { return TransposePattern(d, TransposeStep::octaveDown); }},
    {1128, 116, "Change instr", &ReplaceInstruments},
    {1041, 131, "Copy", &CopyPattern},
    {1042, 146, "Paste", &PastePattern},
    {1043, 161, "Clear", &ClearPattern},
    {1045, 176, "Clear Even", [](SongDoor& d) { return ClearEverySecondNote(d, EverySecondNote::second); }},
    {1044, 191, "Clear Odd", [](SongDoor& d) { return ClearEverySecondNote(d, EverySecondNote::first); }},
};

const QStringList kQuantizeNames = {"No Quantize", "Second", "Third",   "Fourth",
                                    "Sixth",       "Eighth", "Twelfth", "Sixteenth"};

int QuantizeIndex(int value) {
  const auto* at = std::find(std::begin(kQuantizeValues), std::end(kQuantizeValues), value);
  return at == std::end(kQuantizeValues) ? 0 : int(at - std::begin(kQuantizeValues));
}

}  // namespace

PatternEditor::PatternEditor(AppContext& ctx) : EditorScreen(ctx, kPatternEditor) {
  BuildControls();
  for (const ToolTip& tip : kToolTips)
    for (int id : tip.ids) SetToolTipText(id, tip.text);
}

PatternEditor::~PatternEditor() {
  // The engine must never call into a screen that is gone.
  FollowPatternRows(session().engine, nullptr);
}

void PatternEditor::BuildControls() {
  PlaceControl<QGroupBox>(this, 0, 5, 35, 400, 235)->setTitle(QStringLiteral("Layout"));
  PlaceControl<QGroupBox>(this, 0, 5, 265, 175, 48)->setTitle(QStringLiteral("Control"));
  PlaceControl<QGroupBox>(this, 0, 179, 265, 151, 48)->setTitle(QStringLiteral("Pattern Storage"));
  for (QGroupBox* g : findChildren<QGroupBox*>()) g->lower();
  const auto focusBack = [this] { FocusKeyCatcher(); };
  SongDoor& door = context().session.door;

  PlaceLabel(this, 51, 24, QStringLiteral("Patname:"));
  nameButton_ = PlaceButton(this, 1099, 86, 21, 95, 14, QString());
  connect(nameButton_, &QPushButton::clicked, this,
          [this] { RenameCurrentPattern(kHelpRenamePatternButton); });
  PlaceLabel(this, 275, 23, QStringLiteral("Instr:"));
  instrumentList_ = PlaceDropList(this, 1101, 300, 21, 100, {}, focusBack);
  connect(instrumentList_, qOverload<int>(&QComboBox::activated), this, [this](int line) {
    context().session.editor.entryInstrument = line;
    ShowHelp(kHelpEntryInstrument);
    FocusKeyCatcher();
  });

  // Group "Layout": the header above the grid, the pattern buttons, the pattern list.
  // The header is as wide as its text: the desktop's font is wider than the 183 units it was drawn
  // for, and the last column's name must not be cut.
  auto* header = PlaceControl<QLabel>(
      this, 0, 52, 44, 183, 8,
      QStringLiteral("Pos     Note   Inst     Destination    Spd    Controller-Scripts"));
  header->adjustSize();
  for (const PatternButton& b : kPatternButtons) {
    auto run = b.run;
    connect(PlaceButton(this, b.id, 7, b.y, 45, 10, QString::fromLatin1(b.caption)), &QPushButton::clicked,
            this, [this, run, &door] { ApplyReport(run(door)); });
  }
  PlaceControl<QLabel>(this, 0, 335, 40, 65, 8, QStringLiteral("Patterns:"));
  patternList_ = PlaceControl<QListWidget>(this, 1085, 335, 50, 65, 186);
  connect(patternList_, &QListWidget::currentRowChanged, this, &PatternEditor::ChoosePattern);
  // A click on the line already chosen changes nothing and gives the focus back all the same.
  connect(patternList_, &QListWidget::itemClicked, this, [this] { FocusKeyCatcher(); });
  connect(patternList_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem*) { RenameCurrentPattern(kHelpRenamePatternList); });

  // Group "Control".
  connect(PlaceButton(this, 1056, 14, 277, 50, 14, QStringLiteral("Play Pattern")), &QPushButton::clicked,
          this, &PatternEditor::PlayPatternAction);
  connect(PlaceButton(this, 1057, 69, 277, 50, 15, QStringLiteral("Stop")), &QPushButton::clicked, this,
          [this] {
            StopAction();
            FocusKeyCatcher();
          });
  editButton_ = PlaceButton(this, 1063, 124, 277, 50, 15, QStringLiteral("Edit / Record"));
  editButton_->setCheckable(true);
  connect(editButton_, &QPushButton::clicked, this, [this](bool on) {
    ShowHelp(on ? kHelpEditModeOn : kHelpEditModeOff);
    FocusKeyCatcher();
  });
  connect(PlaceButton(this, 1058, 14, 293, 50, 14, QStringLiteral("Play Song")), &QPushButton::clicked, this,
          &PatternEditor::PlaySongAction);
  PlaceLabel(this, 70, 297, QStringLiteral("Quantize every:"));
  // 57 units rather than 52: the desktop's font is wider than the dialogs were drawn for, and
  // "No Quantize" must show whole; the list still ends inside its group.
  quantizeList_ = PlaceDropList(this, 1253, 123, 296, 57, kQuantizeNames, focusBack);
  connect(quantizeList_, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    context().session.editor.quantizeValue = kQuantizeValues[std::clamp(i, 0, 7)];
    ShowHelp(kHelpQuantize);
    FocusKeyCatcher();
  });

  // Group "Pattern Storage".
  connect(PlaceButton(this, 1060, 201, 277, 50, 14, QStringLiteral("New")), &QPushButton::clicked, this,
          [this, &door] { ApplyReport(NewPattern(door)); });
  connect(PlaceButton(this, 1092, 201, 293, 50, 14, QStringLiteral("Delete")), &QPushButton::clicked, this,
          [this, &door] { ApplyReport(DeletePattern(door, AskUser())); });
  connect(PlaceButton(this, 1061, 256, 277, 50, 14, QStringLiteral("Load")), &QPushButton::clicked, this,
          &PatternEditor::LoadPatternCommand);
  connect(PlaceButton(this, 1093, 256, 293, 50, 14, QStringLiteral("Save")), &QPushButton::clicked, this,
          &PatternEditor::SavePatternCommand);

  view_ = new PatternGridView(door, GridOrigin(context().shell.largeFonts), this);
  view_->raise();
  connect(view_, &PatternGridView::fieldClicked, this, [this](int row, int column) {
    context().session.door.history.BreakRun();
    SetCursorRow(row);
    if (column >= 0) context().session.editor.cursorColumn = column;
    RedrawGrid();
    FocusKeyCatcher();
  });
  connect(view_, &PatternGridView::wheelTurned, this, [this](int notches) {
    MoveCursorRowWithin(notches);
    RedrawGrid();
  });

  auto* picture = new QLabel(this);
  picture->setPixmap(QPixmap::fromImage(DrawArtwork(QSize(DluX(50), DluY(45)), QString())));
  picture->move(DluX(358), DluY(293));
  picture->adjustSize();
}

void PatternEditor::OnOpen() {
  AppContext& ctx = context();
  Song& song = ctx.session.song;
  if (song.currentPattern == 0) SelectPattern(ctx.session.door, 1);
  const int previous = ctx.shell.previousScreen;
  if (previous == kInstrumentEditor || previous == kSampleEditor || previous == kMidiModule)
    ctx.session.editor.entryInstrument = song.currentInstrument + 1;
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
  FollowPatternRows(ctx.session.engine, nullptr);
  EndRecordingPass(ctx.session.door);
}

void PatternEditor::RowEntered() {
  if (!rowPending_.exchange(true))
    QMetaObject::invokeMethod(this, &PatternEditor::FollowRow, Qt::QueuedConnection);
}

void PatternEditor::FollowRow() {
  rowPending_ = false;
  RedrawGrid();
}

bool PatternEditor::editMode() const {
  return editButton_->isChecked();
}

void PatternEditor::FillInstrumentList() {
  const Song& song = context().session.song;
  const QSignalBlocker block(instrumentList_);
  instrumentList_->clear();
  instrumentList_->addItem(QStringLiteral("0:No Instr.Init"));
  for (int i = 0; i < song.InstrumentCount(); ++i)
    instrumentList_->addItem(QStringLiteral("%1:%2").arg(i + 1).arg(ShownText(song.Instr(i).name)));
}

void PatternEditor::RefreshControls() {
  AppContext& ctx = context();
  const Song& song = ctx.session.song;
  {
    const QSignalBlocker block(patternList_);
    patternList_->clear();
    for (int p = 1; p < song.PatternCount() && size_t(p) < song.patternNames.size(); ++p)
      patternList_->addItem(QStringLiteral("%1:%2").arg(p).arg(ShownText(song.patternNames[size_t(p)])));
    patternList_->setCurrentRow(song.currentPattern - 1);
  }
  FillInstrumentList();
  const int entry = ctx.session.editor.entryInstrument;
  instrumentList_->setCurrentIndex(entry >= 0 && entry < instrumentList_->count() ? entry : -1);
  quantizeList_->setCurrentIndex(QuantizeIndex(ctx.session.editor.quantizeValue));
  const int p = song.currentPattern;
  nameButton_->setText(
      p >= 0 && size_t(p) < song.patternNames.size() ? ShownText(song.patternNames[size_t(p)]) : QString());
}

void PatternEditor::RedrawGrid() {
  view_->Redraw();
}

void PatternEditor::ChoosePattern(int line) {
  AppContext& ctx = context();
  if (line < 0 || !SelectPattern(ctx.session.door, line + 1)) return;
  ResetCursor();
  RefreshControls();
  RedrawGrid();
  FocusKeyCatcher();
}

void PatternEditor::RenameCurrentPattern(int help) {
  AppContext& ctx = context();
  ShowHelp(help);
  const ValueEntry entry = ctx.prompts->EnterValue(this);
  if (entry.accepted) {
    const SongText name = TypedText(entry.text);
    RenamePattern(ctx.session.door, ctx.session.song.currentPattern, name.text);
    RefreshControls();
    if (name.replaced) ShowHelpText(kReplacedCharactersText);
  }
  FocusKeyCatcher();
}

void PatternEditor::ApplyReport(const PatternReport& report) {
  EditorScreen::ApplyReport(report);
  if (report.refreshLists) RefreshControls();
  if (report.resetCursor) {
    ResetCursor();
    RedrawGrid();
  }
  FocusKeyCatcher();
}

void PatternEditor::PlayPatternAction() {
  AppContext& ctx = context();
  ShowPlayHelp(kHelpPatternPlaying);
  FocusKeyCatcher();
  PlayPattern(ctx.session.engine);
  patternPlaying_ = true;
}

void PatternEditor::StopAction() {
  AppContext& ctx = context();
  ShowHelp(kHelpMusicStopped);
  // Unlike the song editor's Stop, the pause and the song position stay as they are.
  StopKeepingPosition(ctx.session.engine);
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

void PatternEditor::PlaybackUpdate(PlaybackChange change) {
  if (change == PlaybackChange::stopped) {
    patternPlaying_ = false;
    EndRecordingPass(context().session.door);
  }
  RedrawGrid();
}

void PatternEditor::mousePressEvent(QMouseEvent* event) {
  FocusKeyCatcher();
  EditorScreen::mousePressEvent(event);
}

}  // namespace sonimox

// The screen contract shared by the five screens.
#include "ui/editor_screen.h"

#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include "edit/help_ids.h"
#include "ui/about_box.h"
#include "ui/dialog_units.h"
#include "ui/exit_question.h"
#include "ui/help_messages.h"
#include "ui/help_page.h"
#include "ui/key_catcher.h"
#include "ui/preferences_dialog.h"
#include "ui/prompts.h"
#include "ui/control_table.h"

namespace sonimox {

namespace {

// Indexed by ScreenId, like the other per-screen tables here, each of which holds kScreenCount
// entries.
constexpr const char* kTitles[kScreenCount] = {"Sonimox - Song Edit", "Sonimox - Pattern Edit",
                                               "Sonimox - Instrument Edit", "Sonimox - Sample Edit",
                                               "Sonimox - MIDI Module"};
constexpr const char* kSwitchCaptions[kScreenCount] = {"SONG-EDIT", "PAT-EDIT", "INST-EDIT", "SAMPLE-EDIT",
                                                       "MIDI-MODULE"};
constexpr const char* kSwitchTips[kScreenCount] = {
    "Switch to the song editor", "Switch to the pattern editor", "Switch to the instrument editor",
    "Switch to the sample editor", "Switch to the MIDI module"};
// The switch buttons' left edges in dialog units; each button is 50 wide.
constexpr int kSwitchX[kScreenCount] = {8, 64, 120, 175, 231};
constexpr HelpId kWelcome[kScreenCount] = {kHelpWelcomeSongEditor, kHelpWelcomePatternEditor,
                                        kHelpWelcomeInstrumentEditor, kHelpWelcomeSampleEditor,
                                        kHelpWelcomeMidiModule};

// The help bar's line at the start of a run, after the song editor's welcome.
constexpr char kManualLine[] = "F1 opens the manual here and in the MIDI module; About has its button too.";
// Checked at compile time so the line fits on one bar line.
static_assert(sizeof(kManualLine) - 1 <= 77, "the bar shows 77 characters of a line");

// The pattern, instrument and sample editors play notes from the keyboard, and there F1 sets the
// keyboard octave; elsewhere it opens the manual.
bool F1OpensManual(ScreenId id) {
  return id == kSongEditor || id == kMidiModule;
}

// For each screen: the five switch buttons' identifiers in screen order, then About and
// Preferences.
constexpr CommonButtonIds kButtons[kScreenCount] = {
    {{1064, 1061, 1060, 1065, 1066}, 1126, 1153},  // song editor
    {{1105, 1064, 1062, 1065, 1066}, 1131, 1153},  // pattern editor
    {{1105, 1122, 1121, 1120, 1123}, 1126, 1153},  // instrument editor
    {{1105, 1064, 1060, 1065, 1066}, 1126, 1153},  // sample editor
    {{1105, 1061, 1060, 1065, 1066}, 1126, 1153},  // MIDI module
};

}  // namespace

QString ScreenTitle(int id) {
  // An out-of-range id gives an empty title instead of reading past the table.
  return id >= 0 && id < kScreenCount ? QString::fromLatin1(kTitles[id]) : QString();
}

// There is no range check here, so id must be a valid screen.
const CommonButtonIds& CommonButtonsOf(ScreenId id) { return kButtons[id]; }

EditorScreen::EditorScreen(AppContext& ctx, ScreenId id) : QDialog(nullptr), ctx_(ctx), id_(id) {
  setWindowTitle(ScreenTitle(id));
  setFont(DialogFont());
  // A top-level window with a title, a system menu, minimize and close, but no maximize button.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // A full screen of 412 x 343 units, which is 618 x 557 pixels.
  resize(DluX(412), DluY(343));
  setAcceptDrops(true);
  helpBar_ = new ScreenHelpBar(this, ctx);
  BuildCommonControls();
}

EditorScreen::~EditorScreen() {
  // Clears the shared pointers to this screen so that nothing reaches a deleted window through
  // them.
  if (ctx_.keyboard.target == this) ctx_.keyboard.target = nullptr;
  if (ctx_.midiWindow == this) ctx_.midiWindow = nullptr;
}

void EditorScreen::BuildCommonControls() {
  // The frame where the help bar runs.
  auto* barFrame = PlaceControl<QFrame>(this, 0, 0, 0, 411, 19);
  barFrame->setFrameShape(QFrame::Box);
  barFrame->setFrameShadow(QFrame::Sunken);
  barFrame->lower();

  const CommonButtonIds& ids = kButtons[id_];
  std::vector<ControlRow> rows;
  // The pattern editor's group starts one unit further left than on the other screens.
  rows.push_back({.kind = ControlKind::group, .place = {id_ == kPatternEditor ? 0 : 1, 316, 354, 26}});
  for (int s = 0; s < kScreenCount; ++s)
    rows.push_back({.kind = ControlKind::button,
                    .id = ids.screen[s],
                    .place = {kSwitchX[s], 325, 50, 14},
                    .caption = kSwitchCaptions[s],
                    .toolTip = s == id_ ? nullptr : kSwitchTips[s],  // the screen's own button has none
                    .binding = Command{[this, s] { HandOver(ScreenId(s)); }}});
  rows.push_back({.kind = ControlKind::button,
                  .id = ids.about,
                  .place = {295, 321, 45, 10},
                  .caption = "About",
                  .toolTip = "Read additional program information",
                  .binding = Command{[this] { ShowAbout(); }}});
  rows.push_back({.kind = ControlKind::button,
                  .id = ids.preferences,
                  .place = {295, 331, 45, 10},
                  .caption = "Preferences",
                  .toolTip = "Change the settings of this program",
                  .binding = Command{[this] { ShowPreferences(); }}});
  BuildControlTable(*this, rows);
  // The buttons are looked up by identifier after the build; the screen's own button is disabled
  // so it cannot be pressed.
  for (int s = 0; s < kScreenCount; ++s) screenButtons_[s] = Control<QPushButton>(ids.screen[s]);
  screenButtons_[id_]->setEnabled(false);
}

void EditorScreen::OpenScreen() {
  const ScreenRect& r = ctx_.shell.screenRect;
  // A left edge of -1 means no place was saved, and the window keeps the size set in the
  // constructor.
  if (r.left != -1) setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  SetKeyboardTarget(ctx_.keyboard, this);
  if (TakesMidi()) ctx_.midiWindow = this;
  // Created once and kept across reopenings of the screen.
  if (!keyCatcher_) keyCatcher_ = new KeyCatcher(this);
  helpBar_->Start();
  if (ctx_.shell.splashPending && id_ == kSongEditor) {
    // The first screen of a run says where the manual is.
    std::string welcome = HelpMessageText(WelcomeMessage());
    // Padded with spaces to a whole number of bar lines so that the manual line starts a line of
    // its own: if the width were 77, a 100-character text would grow to 154.
    welcome.resize((welcome.size() + kHelpLineWidth - 1) / kHelpLineWidth * kHelpLineWidth, ' ');
    ShowHelpText(welcome + kManualLine);
  } else {
    ShowHelp(WelcomeMessage());
  }
  // Tooltips are on only when popup help is enabled in the settings; CloseScreen turns them off
  // under the same test.
  if (!ctx_.settings.popupHelpDisabled) toolTips_.Enable(this, true);
  OnOpen();
  // Every control built by now takes part in ending runs of "-"/"+" clicks.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  // Pairs with HoldEngineLock in HandOver: the lock taken when the previous screen closed is
  // released once this one is set up.
  ctx_.ReleaseEngineLock();
  // Last, so that keys go to the KeyCatcher from the start.
  FocusKeyCatcher();
}

void EditorScreen::CloseScreen() {
  OnClose();
  if (ctx_.keyboard.target == this) SetKeyboardTarget(ctx_.keyboard, nullptr);
  if (ctx_.midiWindow == this) ctx_.midiWindow = nullptr;
  helpBar_->Stop();
  if (!ctx_.settings.popupHelpDisabled) toolTips_.Enable(this, false);
  const QRect g = geometry();
  // Saved as left, top, right and bottom, the form that OpenScreen turns back into a geometry.
  ctx_.shell.screenRect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

HelpId EditorScreen::WelcomeMessage() const { return kWelcome[id_]; }

void EditorScreen::StopPlayback() { StopSong(ctx_.session.engine); }

void EditorScreen::HandOver(ScreenId target) {
  // Playback stops and the lock is held before the dialog ends; the next screen's OpenScreen
  // releases the lock.
  StopPlayback();
  ctx_.HoldEngineLock();
  ctx_.shell.previousScreen = id_;
  ctx_.shell.nextScreen = target;
  // done(0) ends the dialog, and nextScreen records which screen should follow.
  done(0);
}

void EditorScreen::AskExit() {
  ShowHelp(kHelpExit);
  // If the question is declined, the screen stays open and the focus returns to the KeyCatcher.
  if (ConfirmExit(ctx_, this)) {
    ctx_.shell.nextScreen = kEndProgram;
    done(0);
  } else {
    FocusKeyCatcher();
  }
}

void EditorScreen::ShowPreferences() {
  ShowHelp(kHelpPreferences);
  // exec is modal and returns once the dialog is closed; only then does the focus go back.
  PreferencesDialog dialog(ctx_, this);
  dialog.exec();
  FocusKeyCatcher();
}

void EditorScreen::ShowAbout() {
  ShowHelp(kHelpAbout);
  AboutBox box(this);
  box.exec();
  FocusKeyCatcher();
}

void EditorScreen::ShowHelp(HelpId index) {
  // Negative ids show nothing.
  if (index >= 0) ctx_.helpBar.Show(index);
}

void EditorScreen::ShowPlayHelp(HelpId index) {
  // An empty warning means plain help. Otherwise the help text is padded to whole bar lines and
  // the warning follows.
  const std::string warning = ctx_.session.sound().SchedulingWarning();
  if (warning.empty()) {
    ShowHelp(index);
    return;
  }
  // The note starts a line of its own.
  std::string text = HelpMessageText(index);
  text.resize((text.size() + kHelpLineWidth - 1) / kHelpLineWidth * kHelpLineWidth, ' ');
  ShowHelpText(text + HelpBarLines(warning));
}

void EditorScreen::ShowHelpText(std::string_view text) { ctx_.helpBar.ShowText(text); }

void EditorScreen::PlayKeys(const KeyStroke& key) {
  Session& s = ctx_.session;
  // Shows the help for the key first, then plays its note; polyphony follows the setting.
  ShowHelp(PlayingKey(s, key.vk));
  PlayKeyNote(s, ctx_.settings.polyphonicKeyboard != 0, s.song.currentInstrument + 1, key);
}

void EditorScreen::KeyPressed(const KeyStroke& key) {
  // Keys are ignored while another modal dialog or a popup is in front.
  if (!InFront()) return;
  if (key.control) {
    // Ctrl+Z undoes, and Ctrl+Y or Ctrl+Shift+Z redoes; any other Ctrl key is dropped.
    if (key.vk == 'Z' && !key.shift) UndoLast();
    if (key.vk == 'Y' || (key.vk == 'Z' && key.shift)) RedoLast();
    return;  // no note, no entry
  }
  // Every other key ends a run of "-"/"+" clicks, so the next step starts a new undo step.
  ctx_.session.door.history.BreakRun();
  if (key.vk == vk::kF1 && F1OpensManual(id_)) {
    OpenHelpPage();
    return;
  }
  KeyMessage(key);
}

bool EditorScreen::TakesKeysFrom(const QObject* window) const {
  // True only for this screen's own window, and only while that window is the active one.
  return window && window == windowHandle() && QApplication::activeWindow() == this;
}

bool EditorScreen::InFront() const {
  // Behind another dialog an operation may be asking a question right now; an open list would
  // be rebuilt under the user's eyes.
  const QWidget* front = QApplication::activeModalWidget();
  return (!front || front == this) && !QApplication::activePopupWidget();
}

void EditorScreen::UndoLast() {
  if (InFront()) ShowRestore(Undo(ctx_.session.door), "Undone: ", "Nothing to undo.");
}

void EditorScreen::RedoLast() {
  if (InFront()) ShowRestore(Redo(ctx_.session.door), "Redone: ", "Nothing to redo.");
}

void EditorScreen::ShowRestore(const UndoReport& report, std::string_view done, std::string_view nothing) {
  // An empty label is how Undo and Redo report that there was nothing to restore.
  if (report.label.empty()) {  // nothing to undo or redo
    ShowHelpText(nothing);
    return;
  }
  // When the restore stopped playback, the screen is told before the song is redrawn.
  if (report.stopped) PlaybackUpdate(PlaybackChange::stopped);
  ctx_.ReportSoundResult(this, report.soundResult);
  SongChanged();
  ShowHelpText(HelpBarLines(std::string(done) + report.label));
  FocusKeyCatcher();
}

ValueField* EditorScreen::Field(int id) const {
  // Only direct children are searched, which is where ValueFields sit as children of the host
  // widget; the first match wins, and nullptr means none.
  for (ValueField* field : findChildren<ValueField*>(Qt::FindDirectChildrenOnly))
    if (field->row().id == id) return field;
  return nullptr;
}

void EditorScreen::EnableTagged(int tag, bool on) {
  // Direct children only, the widgets the tables place on the screen; a widget without the
  // property reads as tag 0.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->property(kControlTagProperty).toInt() == tag) w->setEnabled(on);
}

void EditorScreen::ShowControls() {
  // Re-reads every bound control, for example after an undo or a load.
  for (BoundControl* control : findChildren<BoundControl*>(Qt::FindDirectChildrenOnly)) control->Show();
}

void EditorScreen::ApplyReport(const EditReport& report, int soundResult) {
  ctx_.ReportSoundResult(this, soundResult);
  ShowHelp(report.help);
  // A note from the report follows the help on lines of its own.
  if (!report.note.empty()) ShowHelpText(HelpBarLines(report.note));
  if (report.message) Warn(*report.message);
  FocusKeyCatcher();
}

bool EditorScreen::AskYesNo(const UserMessage& question) {
  return ctx_.prompts->AskYesNo(this, question);
}

sonimox::AskYesNo EditorScreen::AskUser() {
  return [this](const UserMessage& question) { return AskYesNo(question); };
}

void EditorScreen::Warn(const UserMessage& message) {
  // An empty message shows no box.
  if (message.Empty()) return;
  ctx_.prompts->Message(this, message);
}

void EditorScreen::FocusKeyCatcher() {
  // Before OpenScreen has run there is no KeyCatcher, and this does nothing.
  if (keyCatcher_) keyCatcher_->setFocus(Qt::OtherFocusReason);
}

void EditorScreen::done(int r) { QDialog::done(r); }

void EditorScreen::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  // The screen's own picture is painted first, then the help bar over it within the area to
  // repaint; AfterPaint runs only after the painter has ended.
  PaintScreen(p);
  helpBar_->Paint(p, event->rect());
  p.end();
  AfterPaint();
  // The file named on the command line opens once the first screen shows (after the splash).
  if (!splashShowing_ && !ctx_.shell.startFile.empty())
    QMetaObject::invokeMethod(this, &EditorScreen::OpenStartFile, Qt::QueuedConnection);
}

void EditorScreen::closeEvent(QCloseEvent* event) {
  // The close is ignored so the window stays open; closing goes through the exit question, which
  // ends the dialog itself when confirmed.
  event->ignore();
  AskExit();
}

void EditorScreen::keyPressEvent(QKeyEvent* event) {
  // F1 on a control other than the KeyCatcher asks for the help page (where F1 is no octave key,
  // KeyPressed has opened it already).
  if (event->key() == Qt::Key_F1) {
    // On the octave-key screens, F1 reaching here opens the help page; on the others KeyPressed
    // has opened it already, so the key is swallowed.
    if (!F1OpensManual(id_)) OpenHelpPage();
    return;
  }
  QDialog::keyPressEvent(event);
}

void EditorScreen::mousePressEvent(QMouseEvent* event) {
  ctx_.session.door.history.BreakRun();  // a press on the screen's surface (the layout picture, a label)
  QDialog::mousePressEvent(event);
}

bool EditorScreen::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // A press or double-click on any widget other than a "-" or "+" button ends the run; the event
  // always continues on to the widget.
  if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) &&
      !watched->property(kStepButtonProperty).toBool())
    ctx_.session.door.history.BreakRun();
  return QDialog::eventFilter(watched, event);
}

void EditorScreen::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The focus is given to the KeyCatcher again each time the window shows.
  FocusKeyCatcher();
}

}  // namespace sonimox

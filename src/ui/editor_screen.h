// The contract every screen follows: opening, handing over to another screen, closing, the common
// buttons ("SONG-EDIT" … "MIDI-MODULE", "About", "Preferences"), the keys every screen shares (undo
// and redo), and how a screen shows what an operation reports. A screen is a QDialog that the
// ScreenSwitcher runs with exec(). Its help bar (ui/screen_help_bar.h), tooltips
// (ui/screen_tooltips.h), the exit question (ui/exit_question.h) live apart; the songs it opens from
// outside its dialogs (drops, the command line, the splash before them) are in
// editor_screen_files.cpp.
#pragma once

#include <optional>
#include <string_view>

#include <QDialog>
#include <QImage>

#include "edit/edit_report.h"
#include "files/file_types.h"
#include "ui/app_context.h"
#include "ui/control_table.h"
#include "ui/dialog_units.h"
#include "ui/keyboard.h"
#include "ui/screen_help_bar.h"
#include "ui/screen_tooltips.h"

class QPushButton;

namespace sonimox {

class KeyCatcher;

// "Sonimox - Song Edit" … "Sonimox - MIDI Module".
QString ScreenTitle(int id);

// The identifiers of the common buttons on each screen.
struct CommonButtonIds {
  int screen[kScreenCount];  // "SONG-EDIT", "PAT-EDIT", "INST-EDIT", "SAMPLE-EDIT", "MIDI-MODULE"
  int about;
  int preferences;
};
const CommonButtonIds& CommonButtonsOf(ScreenId id);

// What PlaybackUpdate tells a screen.
enum class PlaybackChange {
  moved,    // the playing position moved on (the song editor's 100 ms timer)
  stopped,  // playback was stopped by something other than the screen's own Stop (an operation, an undo)
};

class EditorScreen : public QDialog, public KeyTarget, public MidiTarget, public ControlHost {
  Q_OBJECT
 public:
  EditorScreen(AppContext& ctx, ScreenId id);
  ~EditorScreen() override;

  ScreenId screenId() const { return id_; }
  AppContext& context() { return ctx_; }
  Session& session() override { return ctx_.session; }
  Prompts& prompts() override { return *ctx_.prompts; }
  QWidget* HostWidget() override { return this; }

  // The opening sequence: placed at screenRect, keyboard target, KeyCatcher, help bar timer,
  // welcome message, tooltips, the screen's own opening (OnOpen), and last the release of the
  // engine lock and the focus on the KeyCatcher. The screen loop calls it before exec().
  void OpenScreen();
  // The closing sequence (after exec()): no keyboard target, no MIDI window, timers stopped,
  // tooltips off, the window rectangle kept in screenRect.
  void CloseScreen();

  // Every key press from the keyboard filter, which hands on only keys typed into the screen's own
  // window while it is the active one. Nothing happens while another dialog, a message box or an
  // open list is in front of the screen (InFront): such a window takes its own keys. Otherwise
  // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo, and any other key pressed with Ctrl does nothing
  // (it plays no note and writes nothing). Every other key ends a run of "-"/"+" clicks and goes on
  // to KeyMessage, so no screen needs a check of its own.
  void KeyPressed(const KeyStroke& key) override;
  // Whether a key typed now into `window` is the screen's: typed into its own window while that
  // window is the active one (no dialog, message box or other program in front of it).
  bool TakesKeysFrom(const QObject* window) const override;
  // A key press for the screen's own handling (a screen's WM_USER).
  virtual void KeyMessage(const KeyStroke&) {}
  // Undo and redo of the last step: the screen re-reads the Song (SongChanged), the help bar says
  // "Undone: <label>" or "Redone: <label>", a stop of playback and a sound output that did not
  // restart are shown. Nothing happens while another dialog or an open list is in front of the screen.
  void UndoLast();
  void RedoLast();

  // The Song changed under the screen (an undo or redo, a song loaded): re-read every control.
  // Without an override, the screen's bound controls show their numbers again.
  virtual void SongChanged() { ShowControls(); }
  // Every bound control of the screen's tables (ui/control_table.h) shows its number again.
  void ShowControls();
  // A bound control of the screen's tables changed its number (rows without a follow-up of their
  // own): what else the screen shows.
  void ControlChanged() override {}
  // The control with identifier `id` (the first, for identifiers a screen gives twice), or null.
  template <class W = QWidget>
  W* Control(int id) const {
    return findChild<W*>(ControlName(id), Qt::FindDirectChildrenOnly);
  }
  // The value field whose value button has identifier `id`, or null.
  class ValueField* Field(int id) const;
  // Enables or disables every control whose table row carries `tag`.
  void EnableTagged(int tag, bool on);
  // Playback moved on or changed state: show it.
  virtual void PlaybackUpdate(PlaybackChange) {}

  // How a screen shows what an operation tells it: a sound output that did not restart (its
  // "bummer..." warning), the help message, the message box; then the focus goes back to the
  // KeyCatcher. Screens whose reports ask for more (redraws) do that around it.
  void ApplyReport(const EditReport& report, int soundResult = 0);
  // A question with Yes and No through the prompts, with the question's caption and icon.
  bool AskYesNo(const UserMessage& question);
  // The same as the callback the operations that ask take.
  sonimox::AskYesNo AskUser();
  // A message box through the prompts: the message's caption and icon, or a warning.
  void Warn(const UserMessage& message) override;
  // MIDI events were queued (WM_USER+2). Called on the UI thread.
  void MidiEventsQueued() override {}

  // A song, zipped song or module from outside the file dialogs (dropped on the screen, named on
  // the command line): Load Song's question (Import's help and question for a module) unless `ask`
  // is false, playback stopped, then read and taken over as the file the dialog would have chosen,
  // with the same messages. Returns true when the file's Song took over.
  bool OpenSongFile(const QString& path, bool ask = true);
  // With the engine lock held and the output cleared (the commands hold it through their dialogs):
  // Load Song's and Import's work once the file is known (none: the dialog was cancelled). The
  // file's Song takes over (edit/replace_song.h LoadSongFile) and help 57 says so for a song; or
  // the reader's message is shown and the help bar says the current Song was kept. Returns true
  // when the file's Song took over.
  bool TakeOverSongFile(SongSource source, const std::optional<QString>& path);

  // Stop playback, hold the engine lock, previousScreen = this, nextScreen = target, end.
  virtual void HandOver(ScreenId target);
  // The exit question; Yes sets nextScreen to -1 and ends the screen.
  void AskExit();
  void ShowPreferences();
  void ShowAbout();
  void ShowHelp(HelpId index) override;
  // The help message of a play command; while the sound timer runs at normal priority it goes on
  // with a line saying so.
  void ShowPlayHelp(HelpId index);
  // A line of free text on the help bar, animated as a message is.
  void ShowHelpText(std::string_view text);
  // The instrument and sample editors' keys: Space silences, F1..F8 set the octave, and every key
  // from Space on a live note of the current Instrument (keyboard.h).
  void PlayKeys(const KeyStroke& key);
  void FocusKeyCatcher() override;

  KeyCatcher* keyCatcher() const { return keyCatcher_; }
  QPushButton* screenButton(int target) const { return screenButtons_[target]; }
  const QImage& helpBarImage() const { return helpBar_->image(); }
  bool tooltipsEnabled() const { return toolTips_.enabled(); }
  // Advances the help bar one step (the 50 ms timer calls it with force false).
  void TickHelpBar(bool force) { helpBar_->Tick(force); }
  // The tooltip text for a control identifier, nullptr for none.
  const char* ToolTipText(int id) const { return toolTips_.Text(id); }
  // Gives control `id` the tooltip `text` (a constant text) when tooltips are on.
  void SetToolTipText(int id, const char* text) override { toolTips_.Set(id, text); }

  void done(int r) override;
  void accept() override {}  // Enter does not end a screen
  void reject() override {}  // nor does Escape

 protected:
  virtual void OnOpen() {}
  virtual void OnClose() {}
  virtual HelpId WelcomeMessage() const;
  virtual bool TakesMidi() const { return id_ != kSongEditor; }
  // The first step of a hand-over; the song and pattern editors run their own Stop action.
  virtual void StopPlayback();
  // The screen's own drawing; the help bar is drawn over it afterwards.
  virtual void PaintScreen(QPainter&) {}
  // Called at the end of every paint pass (the song editor checks for the splash here).
  virtual void AfterPaint() {}
  // A whole new Song took over while the screen is open (a dropped or named file): by default the
  // screen re-reads it as after an undo.
  virtual void SongReplaced() { SongChanged(); }
  // Posts the splash screen once per run (the song editor calls it from AfterPaint).
  void CheckSplash();
  // Opens the file named on the command line, once (OpenSongFile without the question): posted
  // after the first paint of the first screen, or after the splash over it has closed.
  void OpenStartFile();
  // No other dialog and no open list in front of the screen.
  bool InFront() const;

  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  // A dropped song, zipped song or module loads as OpenSongFile says, once the drop has ended.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildCommonControls();
  void ShowRestore(const UndoReport& report, std::string_view done, std::string_view nothing);

  AppContext& ctx_;
  ScreenId id_;
  KeyCatcher* keyCatcher_ = nullptr;
  QPushButton* screenButtons_[kScreenCount] = {};
  ScreenHelpBar* helpBar_ = nullptr;
  ScreenToolTips toolTips_;
  bool splashShowing_ = false;  // posted or open: the start file waits for it
};

}  // namespace sonimox

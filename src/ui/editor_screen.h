// The contract every screen follows: opening, handing over to another screen, closing, the exit
// question, the common buttons ("SONG-EDIT" … "MIDI-MODULE", "About", "Preferences"), the help bar
// and the tooltips. A screen is a QDialog that the ScreenSwitcher runs with exec().
#pragma once

#include <map>

#include <QDialog>
#include <QImage>
#include <QTimer>

#include "ui/app_context.h"
#include "ui/keyboard.h"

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

class EditorScreen : public QDialog {
  Q_OBJECT
 public:
  EditorScreen(AppContext& ctx, ScreenId id);
  ~EditorScreen() override;

  ScreenId screenId() const { return id_; }
  AppContext& context() { return ctx_; }

  // The opening sequence: placed at screenRect, keyboard target, KeyCatcher, help bar timer,
  // welcome message, tooltips, the screen's own opening (OnOpen), and last the release of the
  // engine lock and the focus on the KeyCatcher. The screen loop calls it before exec().
  void OpenScreen();
  // The closing sequence (after exec()): no keyboard target, no MIDI window, timers stopped,
  // tooltips off, the window rectangle kept in screenRect.
  void CloseScreen();

  // A key press from the keyboard filter (a screen's WM_USER).
  virtual void KeyMessage(const KeyStroke&) {}
  // MIDI events were queued (WM_USER+2). Called on the UI thread.
  virtual void MidiEventsQueued() {}
  // Thread-safe: asks the UI thread to call MidiEventsQueued.
  void PostMidiNotification();

  // Stop playback, hold the engine lock, previousScreen = this, nextScreen = target, end.
  virtual void HandOver(ScreenId target);
  // The exit question; Yes sets nextScreen to -1 and ends the screen.
  void AskExit();
  void ShowPreferences();
  void ShowAbout();
  void ShowHelp(int index);
  void FocusKeyCatcher();

  KeyCatcher* keyCatcher() const { return keyCatcher_; }
  QPushButton* screenButton(int target) const { return screenButtons_[target]; }
  const QImage& helpBarImage() const { return barImage_; }
  bool tooltipsEnabled() const { return tooltipsEnabled_; }
  // Advances the help bar (the 50 ms timer calls it with force false).
  void TickHelpBar(bool force);
  // The tooltip text for a control identifier, nullptr for none.
  const char* ToolTipText(int id) const;

  void done(int r) override;
  void accept() override {}  // Enter does not end a screen
  void reject() override {}  // nor does Escape

 protected:
  virtual void OnOpen() {}
  virtual void OnClose() {}
  virtual int WelcomeMessage() const;
  virtual bool TakesMidi() const { return id_ != kSongEditor; }
  // The first step of a hand-over; the song and pattern editors run their own Stop action.
  virtual void StopPlayback();
  // The screen's own drawing; the help bar is drawn over it afterwards.
  virtual void PaintScreen(QPainter&) {}
  // Called at the end of every paint pass (the song editor checks for the splash here).
  virtual void AfterPaint() {}
  // Posts the splash screen once per run (the song editor calls it from AfterPaint).
  void CheckSplash();
  void SetToolTipText(int id, const char* text) { toolTips_[id] = text; }

  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildCommonControls();
  void EnableToolTips(bool on);

  AppContext& ctx_;
  ScreenId id_;
  KeyCatcher* keyCatcher_ = nullptr;
  QPushButton* screenButtons_[kScreenCount] = {};
  QTimer helpTimer_;
  QImage barImage_;
  bool barOnlyUpdate_ = false;
  bool tooltipsEnabled_ = false;
  std::map<int, const char*> toolTips_;
};

}  // namespace sonimox

// The ScreenSwitcher: a dialog never shown on screen that runs the start-up sequence, then one
// screen after another until the user confirms the exit, then the shutdown sequence.
#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QSettings>

#include "ui/editor_screen.h"

namespace sonimox {

using ScreenFactory = std::function<std::unique_ptr<EditorScreen>(AppContext&, ScreenId)>;
using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;

// The screens of the tracker, by id.
std::unique_ptr<EditorScreen> CreateScreen(AppContext& ctx, ScreenId id);
// QSettings("Korvell", "Sonimox") in the user's configuration directory.
std::unique_ptr<QSettings> OpenSettingsStore();

// largeFonts and dialogUnitHeight from the vertical dialog base unit.
void TakeDisplayMetrics(AppContext& ctx, int verticalBaseUnit);

class ScreenSwitcher : public QDialog {
  Q_OBJECT
 public:
  ScreenSwitcher(AppContext& ctx, ScreenFactory screens, SettingsFactory settings);
  ~ScreenSwitcher() override;

  // Start-up sequence, screen loop (posted), shutdown; returns the dialog's result (0).
  int exec() override;

  void Startup();
  void RunScreenLoop();
  void Shutdown();
  // A termination signal (SIGTERM, SIGINT, SIGHUP): unsaved changes are autosaved and kept for the
  // next start, every open dialog is closed as if cancelled, and the screen loop ends; shutdown
  // then stops the sound and writes the settings.
  void Terminate(int signal);


 private:
  AppContext& ctx_;
  ScreenFactory screens_;
  SettingsFactory settings_;
  bool shutDown_ = false;
};

}  // namespace sonimox

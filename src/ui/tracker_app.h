// The application object: runs the ScreenSwitcher; the program ends when it has ended.
#pragma once

#include "ui/screen_switcher.h"

namespace sonimox {

class TrackerApp {
 public:
  explicit TrackerApp(AppContext& ctx, ScreenFactory screens = CreateScreen,
                      SettingsFactory settings = OpenSettingsStore);
  // Runs start-up, the screens and shutdown; returns the exit code.
  int Run();
  // The help command: opens the help page.
  static void Help();

 private:
  AppContext& ctx_;
  ScreenFactory screens_;
  SettingsFactory settings_;
};

}  // namespace sonimox

// The application object.
#include "ui/tracker_app.h"

#include <QSettings>

#include "ui/app_context.h"
#include "ui/help_page.h"
#include "ui/qt_prompts.h"
#include "ui/termination_signals.h"

namespace sonimox {

TrackerApp::TrackerApp(AppContext& ctx, ScreenFactory screens, SettingsFactory settings)
    : ctx_(ctx), screens_(std::move(screens)), settings_(std::move(settings)) {
  if (!ctx_.prompts) ctx_.prompts = std::make_unique<QtPrompts>(ctx_.keyboard, &ctx_.fileFolders);
}

int TrackerApp::Run() {
  ScreenSwitcher switcher(ctx_, screens_, settings_);
  // Ctrl+C in a terminal, a desktop logout, kill: the program ends cleanly, with status 0.
  TerminationSignals stopSignals;
  QObject::connect(&stopSignals, &TerminationSignals::requested, &switcher, &ScreenSwitcher::Terminate);
  switcher.exec();
  return 0;
}

void TrackerApp::Help() { OpenHelpPage(); }

}  // namespace sonimox

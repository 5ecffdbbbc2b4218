// The application object.
#include "ui/tracker_app.h"

#include <QSettings>

#include "ui/app_context.h"
#include "ui/help_page.h"
#include "ui/qt_prompts.h"

namespace sonimox {

TrackerApp::TrackerApp(AppContext& ctx, ScreenFactory screens, SettingsFactory settings)
    : ctx_(ctx), screens_(std::move(screens)), settings_(std::move(settings)) {
  if (!ctx_.prompts) ctx_.prompts = std::make_unique<QtPrompts>(ctx_.keyboard, &ctx_.fileFolders);
}

int TrackerApp::Run() {
  ScreenSwitcher switcher(ctx_, screens_, settings_);
  switcher.exec();
  return 0;
}

void TrackerApp::Help() { OpenHelpPage(); }

}  // namespace sonimox

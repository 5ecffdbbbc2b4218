// The tracker's main(): one QApplication, one AppContext, the TrackerApp.
#include <QApplication>

#include "ui/app_context.h"
#include "ui/artwork.h"
#include "ui/qt_prompts.h"
#include "ui/tracker_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Korvell"));
  QCoreApplication::setApplicationName(QStringLiteral("Sonimox"));
  QGuiApplication::setDesktopFileName(QStringLiteral("sonimox"));
  QApplication::setWindowIcon(sonimox::SonimoxIcon());

  sonimox::AppContext ctx;
  ctx.prompts = std::make_unique<sonimox::QtPrompts>(ctx.keyboard);
  sonimox::TrackerApp tracker(ctx);
  return tracker.Run();
}

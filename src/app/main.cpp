// The tracker's main(): one QApplication, one AppContext, the TrackerApp.
// "sonimox --screenshots DIR" saves a picture of every screen into DIR instead.
#include <QApplication>

#include "ui/app_context.h"
#include "ui/artwork.h"
#include "ui/qt_prompts.h"
#include "ui/rtmidi_input_source.h"
#include "ui/screenshot_tour.h"
#include "ui/tracker_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Korvell"));
  QCoreApplication::setApplicationName(QStringLiteral("Sonimox"));
  QGuiApplication::setDesktopFileName(QStringLiteral("sonimox"));
  QApplication::setWindowIcon(sonimox::SonimoxIcon());

  sonimox::AppContext ctx;
  ctx.prompts = std::make_unique<sonimox::QtPrompts>(ctx.keyboard);
  ctx.midiInputs = std::make_unique<sonimox::RtMidiInputSource>();

  const QStringList args = QCoreApplication::arguments();
  const qsizetype tour = args.indexOf(QStringLiteral("--screenshots"));
  if (tour >= 0) {
    if (tour + 1 >= args.size()) {
      fprintf(stderr, "usage: sonimox --screenshots DIR\n");
      return 2;
    }
    return sonimox::RunScreenshotTour(ctx, args[tour + 1]);
  }

  sonimox::TrackerApp tracker(ctx);
  return tracker.Run();
}

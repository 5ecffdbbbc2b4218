// The tracker's main(): one QApplication, one AppContext, the TrackerApp, opening the song named
// on the command line. "sonimox --screenshots DIR" saves a picture of every screen into DIR instead.
#include <QApplication>
#include <QIcon>
#include <csignal>

#include "app/command_line.h"
#include "ui/app_context.h"
#include "ui/artwork.h"
#include "ui/qt_prompts.h"
#include "platform/midi_inputs.h"
#include "ui/screenshot_tour.h"
#include "ui/tracker_app.h"

int main(int argc, char** argv) {
  if (const std::optional<int> answered = sonimox::AnswerWithoutWindows(argc, argv)) return *answered;
  // A file-size limit (ulimit -f) then fails the write, which is reported and cleaned up, instead
  // of ending the program with a temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Korvell"));
  QCoreApplication::setApplicationName(QStringLiteral("Sonimox"));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.korvell.sonimox"));
  QApplication::setWindowIcon(
      QIcon::fromTheme(QStringLiteral("com.korvell.sonimox"), sonimox::SonimoxIcon()));

  std::vector<std::string> args;
  for (const QString& arg : QCoreApplication::arguments().mid(1)) args.push_back(arg.toStdString());
  const sonimox::TrackerCommandLine line = sonimox::ParseTrackerCommandLine(args);
  if (!line.error.empty()) {
    fprintf(stderr, "sonimox: %s\nRun 'sonimox --help' for the options.\n", line.error.c_str());
    return 2;
  }

  sonimox::AppContext ctx;
  ctx.prompts = std::make_unique<sonimox::QtPrompts>(ctx.keyboard, &ctx.fileFolders);
  ctx.midiInputs = std::make_unique<sonimox::RtMidiInputSource>();

  if (!line.screenshotDir.empty())
    return sonimox::RunScreenshotTour(ctx, QString::fromStdString(line.screenshotDir));
  ctx.shell.startFile = line.file;

  sonimox::TrackerApp tracker(ctx);
  return tracker.Run();
}

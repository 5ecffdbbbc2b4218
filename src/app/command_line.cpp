// Reading the tracker's command line.
#include "app/command_line.h"

#include <cstdio>
#include <string_view>

#include "model/licence.h"

namespace sonimox {

// Returns the --help text as one string; AnswerWithoutWindows prints it for -h or --help before
// any window exists.
std::string TrackerUsage() {
  return "Usage: sonimox [OPTIONS] [FILE]\n"
         "\n"
         "The Sonimox music tracker. FILE, when given, is opened at start as Load Song opens a\n"
         "song (.sms) or a zipped song (.zip), or as Import reads a Digital Mugician module (.dmu).\n"
         "A file that cannot be read is reported and a new song is shown.\n"
         "\n"
         "Options:\n"
         "  -h, --help             show this help and exit\n"
         "  -V, --version          show the version and the licence and exit\n"
         "  --screenshots DIR      save a picture of every screen and dialog into DIR and exit\n"
         "\n"
         "Qt's own options (-platform NAME, -style NAME and the others) are accepted as well;\n"
         "QT_SCALE_FACTOR=2 in the environment draws every screen at twice its size.\n"
         "\n"
         "Exit status: 0 when the tracker ends normally, 2 on a usage error.\n";
}

// SONIMOX_VERSION comes from the build, and the licence lines follow the version line.
std::string TrackerVersion() {
  return std::string("sonimox ") + SONIMOX_VERSION + "\n" + kLicenceLines;
}

// Scans the raw argv before QApplication takes its own options out of it. The first of -h, --help,
// -V or --version wins, so "sonimox -V -h" prints only the version.
std::optional<int> AnswerWithoutWindows(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // "--" stops the scan, so "sonimox -- --help" does not print help; ParseTrackerCommandLine
    // then reads "--help" as a file name.
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      std::fputs(TrackerUsage().c_str(), stdout);
      return 0;
    }
    if (arg == "-V" || arg == "--version") {
      std::fputs(TrackerVersion().c_str(), stdout);
      return 0;
    }
  }
  return std::nullopt;
}

TrackerCommandLine ParseTrackerCommandLine(const std::vector<std::string>& args) {
  TrackerCommandLine line;
  bool optionsEnded = false;
  // Parsing stops at the first error, so only that one is reported: for "a b -x" the error is
  // "only one file" for b, and -x is never looked at.
  for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
    const std::string& arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "--screenshots") {
      if (i + 1 < args.size())
        line.screenshotDir = args[++i];
      else
        line.error = "--screenshots needs a directory";
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      line.error = "unknown option '" + arg + "'";
    } else if (line.file.empty()) {
      line.file = arg;
    } else {
      line.error = "only one file can be opened";
    }
  }
  return line;
}

}  // namespace sonimox

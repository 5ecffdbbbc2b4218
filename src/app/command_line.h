// The tracker's command line: "sonimox [FILE]", --help, --version and --screenshots DIR.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sonimox {

struct TrackerCommandLine {
  std::string file;           // a song or module to open at start
  std::string screenshotDir;  // --screenshots DIR
  std::string error;          // a usage error, said on standard error
};

// The text of --help and of --version.
std::string TrackerUsage();
std::string TrackerVersion();

// --help and --version are answered before the window system is needed: prints the text and
// returns 0 when `argv` asks for one of them (before a "--"), nothing otherwise.
std::optional<int> AnswerWithoutWindows(int argc, char** argv);

// The arguments after the program name, once Qt has taken its own options out of them.
TrackerCommandLine ParseTrackerCommandLine(const std::vector<std::string>& args);

}  // namespace sonimox

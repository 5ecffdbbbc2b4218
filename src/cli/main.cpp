// sonimox-cli: the tracker's command-line companion.
#include <csignal>
#include <string>
#include <vector>

#include "cli/command.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) then fails the write, which is reported and cleaned up, instead
  // of ending the process with a temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  return sonimox::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc));
}

// sonimox-cli: the tracker's command-line companion.
#include <string>
#include <vector>

#include "cli/command.h"

int main(int argc, char** argv) {
  return sonimox::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc));
}

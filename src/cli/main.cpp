// sonimox-cli: the tracker's command-line companion.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"

namespace {

void PrintUsage(FILE* out) {
  std::fputs(
      "Usage: sonimox-cli COMMAND [OPTIONS]\n"
      "\n"
      "The command-line companion of the Sonimox tracker.\n"
      "\n"
      "Commands:\n",
      out);
  for (const auto* c : sonimox::cli::Commands()) std::fprintf(out, "  %-10s %s\n", c->name, c->summary);
  std::fputs(
      "\n"
      "Options:\n"
      "  -h, --help     show this help and exit\n"
      "  -V, --version  show the version and exit\n"
      "\n"
      "Run 'sonimox-cli COMMAND --help' for a command's options.\n"
      "\n"
      "Exit status: 0 on success, 1 on a usage error, 2 when a file cannot be loaded,\n"
      "3 when the output cannot be written.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace sonimox::cli;
  if (argc < 2) {
    PrintUsage(stderr);
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "-h" || first == "--help") {
    PrintUsage(stdout);
    return kExitOk;
  }
  if (first == "-V" || first == "--version") {
    std::printf("sonimox-cli %s\n", SONIMOX_VERSION);
    return kExitOk;
  }
  if (const CliCommand* c = FindCommand(first)) return c->run(std::vector<std::string>(argv + 2, argv + argc));
  std::fprintf(stderr, "sonimox-cli: unknown command '%s'\nTry 'sonimox-cli --help'.\n", first.c_str());
  return kExitUsage;
}

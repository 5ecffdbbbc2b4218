// The table of sonimox-cli commands, filled by each command's static CliCommand.
#include "cli/command.h"

namespace sonimox::cli {

namespace {
std::vector<const CliCommand*>& Registry() {
  static std::vector<const CliCommand*> commands;
  return commands;
}
}  // namespace

CliCommand::CliCommand(const char* n, const char* s, int (*r)(const std::vector<std::string>&))
    : name(n), summary(s), run(r) {
  Registry().push_back(this);
}

const std::vector<const CliCommand*>& Commands() { return Registry(); }

const CliCommand* FindCommand(const std::string& name) {
  for (const CliCommand* c : Registry())
    if (name == c->name) return c;
  return nullptr;
}

}  // namespace sonimox::cli

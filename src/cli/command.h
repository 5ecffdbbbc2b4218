// Subcommands of sonimox-cli: each file defines one and registers it with a static CliCommand.
#pragma once

#include <string>
#include <vector>

namespace sonimox::cli {

// Exit statuses shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitLoad = 2;
inline constexpr int kExitWrite = 3;

struct CliCommand {
  const char* name;
  const char* summary;  // one line for the overall help
  // Arguments after the command name. Handles its own --help.
  int (*run)(const std::vector<std::string>& args);

  CliCommand(const char* n, const char* s, int (*r)(const std::vector<std::string>&));
};

const std::vector<const CliCommand*>& Commands();
// The command of that name, or nullptr.
const CliCommand* FindCommand(const std::string& name);

}  // namespace sonimox::cli

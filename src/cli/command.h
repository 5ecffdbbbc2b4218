// The commands of sonimox-cli. Each defines its options on its CLI11 subcommand and returns what
// runs it once the command line has been parsed; RunCli parses, prints help and usage errors, and
// runs the chosen command.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sonimox::cli {

// Exit statuses shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsage = 1;
inline constexpr int kExitLoad = 2;
inline constexpr int kExitWrite = 3;
inline constexpr int kExitNoEnd = 4;  // render: the song never ends

// Runs the command once its options are parsed; returns the exit status.
using CommandRun = std::function<int()>;

CommandRun DefineRender(CLI::App& command);
CommandRun DefineInfo(CLI::App& command);
CommandRun DefinePlay(CLI::App& command);
CommandRun DefineImport(CLI::App& command);

// sonimox-cli with the arguments after the program's name; returns the exit status.
int RunCli(const std::vector<std::string>& args);

// Says on standard error what was wrong with a command's arguments and where its help is;
// returns kExitUsage.
int UsageError(const std::string& command, const std::string& message);

// True (after saying so on standard error) when `out` exists and --force was not given: the
// command must then end with kExitWrite instead of overwriting it.
bool RefuseExistingOutput(const std::string& command, const std::string& out, bool force);

}  // namespace sonimox::cli

// The shared options, and the messages about arguments and outputs.
#include "cli/options.h"

#include <cstdio>
#include <filesystem>

#include "cli/command.h"

namespace sonimox::cli {

// The option is required, so CLI11 rejects a command line that lacks it before the command's run
// function is ever called.
void AddSongArgument(CLI::App& command, std::string& path, const std::string& name, const std::string& what) {
  command.add_option(name, path, what)->required();
}

// Values outside 1 to 2^30 are rejected while parsing, and the empty description keeps the range
// out of the help text; whether the Subsong exists is known only after the song is loaded, so
// commands check that themselves.
void AddSubsongOption(CLI::App& command, int& subsong, const std::string& what) {
  command.add_option("--subsong", subsong, what)
      ->type_name("K")
      ->check(CLI::Range(1, 1 << 30).description(""));
}

void AddOutputOption(CLI::App& command, std::string& out, const std::string& typeName,
                     const std::string& what) {
  command.add_option("-o,--output", out, what)->type_name(typeName);
}

void AddForceFlag(CLI::App& command, bool& force, const std::string& what) {
  command.add_flag("-f,--force", force, what);
}

// Prints, for example, "sonimox-cli render: MESSAGE" and then "Try 'sonimox-cli render --help'.";
// an empty command names the program alone, and returning kExitUsage lets callers return this
// directly.
int UsageError(const std::string& command, const std::string& message) {
  const std::string name = command.empty() ? "sonimox-cli" : "sonimox-cli " + command;
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", name.c_str(), message.c_str(), name.c_str());
  return kExitUsage;
}

// Refuses only when force is off and symlink_status finds something at out; a dangling symlink
// counts, since the link itself is examined. When the check itself fails (ec set), nothing is
// refused and the later write reports the problem.
bool RefuseExistingOutput(const std::string& command, const std::string& out, bool force) {
  std::error_code ec;
  if (force || std::filesystem::symlink_status(out, ec).type() == std::filesystem::file_type::not_found || ec)
    return false;
  std::fprintf(stderr, "sonimox-cli %s: '%s' exists; use --force to overwrite it\n", command.c_str(),
               out.c_str());
  return true;
}

}  // namespace sonimox::cli

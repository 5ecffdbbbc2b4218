// sonimox-cli's command line: one CLI11 parser for the tool and its commands.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>
#include <memory>

#include "cli/command.h"
#include "cli/help_format.h"
#include "model/licence.h"

namespace sonimox::cli {

namespace {

// One row per subcommand: its name, the line shown for it in the tool's help, and the function
// that adds its options and returns its runner.
struct CommandEntry {
  const char* name;
  const char* summary;  // one line in the tool's help
  CommandRun (*define)(CLI::App& command);
};

constexpr CommandEntry kCommands[] = {
    {"render", "render a Subsong of a song into a WAV or FLAC file, to its end", DefineRender},
    {"info", "show the Subsongs, Instruments and patterns of a song", DefineInfo},
    {"play", "play a song through the sound device", DefinePlay},
    {"import", "convert a Digital Mugician module into a song file", DefineImport},
};

// Footer of the tool's own help; the numbers match kExitOk, kExitUsage, kExitLoad and kExitWrite.
constexpr const char* kNotes =
    "Run 'sonimox-cli COMMAND --help' for a command's options.\n"
    "\n"
    "Exit status: 0 on success, 1 on a usage error, 2 when a file cannot be loaded,\n"
    "3 when the output cannot be written.";

// The command being parsed when parsing stopped, or "" for the tool itself.
std::string ParsedCommand(const CLI::App& app) {
  // Lists the subcommands CLI11 marked as parsed. Only the first one's name is returned.
  const std::vector<const CLI::App*> chosen =
      app.get_subcommands([](const CLI::App* c) { return c->parsed(); });
  return chosen.empty() ? std::string() : chosen.front()->get_name();
}

}  // namespace

int RunCli(const std::vector<std::string>& args) {
  CLI::App app("The command-line companion of the Sonimox tracker.", "sonimox-cli");
  auto formatter = std::make_shared<HelpFormatter>();
  app.formatter(formatter);
  app.footer(kNotes);
  app.set_help_flag("-h,--help", "show this help and exit");
  std::string version = std::string("sonimox-cli ") + SONIMOX_VERSION + "\n" + kLicenceLines;
  version.pop_back();  // the flag ends it with a line break of its own
  app.set_version_flag("-V,--version", version, "show the version and the licence and exit");
  app.option_defaults()->disable_flag_override();  // "--force=yes" is a mistake, not a switch
  // CLI11 then rejects a command line that does not name exactly one command by throwing a
  // ParseError, which is handled below.
  app.require_subcommand(1);

  // Maps each subcommand object to its runner. After parsing, the runner of the one marked parsed
  // is called; it reads the options that the parse wrote into storage bound by its define
  // function.
  std::map<const CLI::App*, CommandRun> runs;
  for (const CommandEntry& c : kCommands) {
    CLI::App* command = app.add_subcommand(c.name);
    command->group("Commands");
    formatter->SetSummary(c.name, c.summary);
    // define only registers options and binds them to storage. Nothing is read until parse fills
    // that storage.
    runs[command] = c.define(*command);
  }

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    // The error is charged to the command being parsed when it failed, so UsageError can point at
    // that command's help.
    const std::string command = ParsedCommand(app);
    // A first argument that is not an option and matches no command is reported by name:
    // "sonimox-cli rendr x" gives "unknown command 'rendr'".
    if (command.empty() && !args.empty() && !args.front().starts_with('-'))
      return UsageError("", "unknown command '" + args.front() + "'");
    return UsageError(command, error.what());
  }
  // Only one subcommand can be parsed, so the first match's runner gives the exit status.
  for (const auto& [command, run] : runs)
    if (command->parsed()) return run();
  return UsageError("", "no command given");
}

}  // namespace sonimox::cli

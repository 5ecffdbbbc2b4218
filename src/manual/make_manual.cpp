// Builds the manual: the hand-written page with the tables filled in from the program's own tables
// and the help of the two programs, as they print it.
//
//   make_manual TEMPLATE OUTPUT SONIMOX SONIMOX_CLI
//
// Every "<!--@name@-->" of the template is replaced; an unknown or missing one fails the build.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "manual/manual_tables.h"

namespace {

using sonimox::manual::ProgramHelp;

// Standard output of `command`; false when it could not run or did not end with 0.
bool Output(const std::string& command, std::string& out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  return pclose(pipe) == 0;
}

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The commands sonimox-cli lists under "Commands:" in its help.
std::vector<std::string> CliCommands(const std::string& help) {
  std::vector<std::string> commands;
  std::istringstream lines(help);
  std::string line;
  bool inCommands = false;
  while (std::getline(lines, line)) {
    if (line.rfind("Commands:", 0) == 0) {
      inCommands = true;
    } else if (inCommands) {
      if (line.empty() || line[0] != ' ') break;
      std::istringstream words(line);
      std::string name;
      words >> name;
      if (!name.empty()) commands.push_back(name);
    }
  }
  return commands;
}

bool Help(const std::string& program, const std::string& name, const std::string& args,
          std::vector<ProgramHelp>& helps) {
  std::string text;
  if (!Output(Quoted(program) + " " + args + " --help", text)) {
    std::fprintf(stderr, "make_manual: '%s %s --help' failed\n", name.c_str(), args.c_str());
    return false;
  }
  helps.push_back({name + (args.empty() ? "" : " " + args) + " --help", text});
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: make_manual TEMPLATE OUTPUT SONIMOX SONIMOX_CLI\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_manual: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::vector<ProgramHelp> helps;
  std::string version;
  if (!Output(Quoted(argv[3]) + " --version", version)) {
    std::fprintf(stderr, "make_manual: 'sonimox --version' failed\n");
    return 1;
  }
  if (!Help(argv[3], "sonimox", "", helps) || !Help(argv[4], "sonimox-cli", "", helps)) return 1;
  for (const std::string& command : CliCommands(helps.back().text))
    if (!Help(argv[4], "sonimox-cli", command, helps)) return 1;
  if (helps.size() < 3) {
    std::fprintf(stderr, "make_manual: sonimox-cli lists no commands\n");
    return 1;
  }
  // The first line names the version; the licence follows it.
  version = version.substr(0, version.find('\n'));
  if (!version.empty() && version.back() == '\r') version.pop_back();
  if (version.rfind("sonimox ", 0) == 0) version.erase(0, 8);

  const std::map<std::string, std::string> parts = {
      {"version", sonimox::manual::EscapeHtml(version)},
      {"pattern-commands", sonimox::manual::PatternCommandsTable()},
      {"wave-effects", sonimox::manual::WaveEffectsTable()},
      {"note-keys", sonimox::manual::NoteKeysTable()},
      {"file-types", sonimox::manual::FileTypesTable()},
      {"command-line", sonimox::manual::CommandLineSection(helps)},
  };
  std::map<std::string, int> used;
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t open = page.find("<!--@", at);
    if (open == std::string::npos) break;
    const size_t close = page.find("@-->", open + 5);
    if (close == std::string::npos) {
      std::fprintf(stderr, "make_manual: an unclosed <!--@ in %s\n", argv[1]);
      return 1;
    }
    const std::string name = page.substr(open + 5, close - open - 5);
    const auto part = parts.find(name);
    if (part == parts.end()) {
      std::fprintf(stderr, "make_manual: %s asks for an unknown part '%s'\n", argv[1], name.c_str());
      return 1;
    }
    out += page.substr(at, open - at);
    out += part->second;
    ++used[name];
    at = close + 4;
  }
  out += page.substr(at);
  for (const auto& [name, text] : parts) {
    if (used[name] == 0) {
      std::fprintf(stderr, "make_manual: %s has no place for '%s'\n", argv[1], name.c_str());
      return 1;
    }
  }

  // Written whole, then moved into place: a failed run leaves no half page behind.
  const std::string temporary = std::string(argv[2]) + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out;
    if (!file.flush()) {
      std::fprintf(stderr, "make_manual: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "make_manual: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// The manual's tables, made from the code's own tables so that the manual cannot drift from the
// program: the pattern commands, the wave effects, the note keys, the file types and the help of
// the two programs. Each returns an HTML fragment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonimox::manual {

// "&", "<" and ">" written as entities.
std::string EscapeHtml(std::string_view text);

// One row per pattern command 0..76: number, name, what the parameter does, largest value.
std::string PatternCommandsTable();
// One row per wave effect type 1..17: number, name, what it does, its two variables.
std::string WaveEffectsTable();
// One row per note key: the key of a US keyboard and the note it plays above the lowest key.
std::string NoteKeysTable();
// One row per file type: extension, name, what it holds, where the program uses it.
std::string FileTypesTable();

// A program's help, as it prints it for `--help`.
struct ProgramHelp {
  std::string invocation;  // "sonimox-cli render --help"
  std::string text;
};
// The command-line section: each help text in full.
std::string CommandLineSection(const std::vector<ProgramHelp>& helps);

}  // namespace sonimox::manual

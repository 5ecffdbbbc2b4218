// The options that several sonimox-cli commands share, defined once.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace sonimox::cli {

// The song (or module) a command reads, a required positional argument named `name`.
void AddSongArgument(CLI::App& command, std::string& path, const std::string& name, const std::string& what);
// --subsong K, numbered from 1.
void AddSubsongOption(CLI::App& command, int& subsong, const std::string& what);
// -o, --output FILE.
void AddOutputOption(CLI::App& command, std::string& out, const std::string& typeName,
                     const std::string& what);
// -f, --force: overwrite the output file.
void AddForceFlag(CLI::App& command, bool& force, const std::string& what);

}  // namespace sonimox::cli

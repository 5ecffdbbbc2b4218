// How sonimox-cli prints its help: a usage line made from the options, the description, the
// commands and options with their texts, then the command's notes (exit statuses and the like).
#pragma once

#include <CLI/CLI.hpp>
#include <map>
#include <string>

namespace sonimox::cli {

class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(26); }
  // The one line that stands for a command in the tool's list (its description is a paragraph).
  void SetSummary(const std::string& command, const std::string& summary) { summaries_[command] = summary; }

  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  // "Usage: sonimox-cli render SONG [-o OUT.wav] ... [--force]": options with a value by their
  // short name when they have one, switches by their long name.
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* command) const override;

 private:
  std::map<std::string, std::string> summaries_;
};

}  // namespace sonimox::cli

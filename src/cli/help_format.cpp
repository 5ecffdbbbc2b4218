// The help text of sonimox-cli and its commands.
#include "cli/help_format.h"

namespace sonimox::cli {

namespace {

// get_expected_max() > 0 separates options that take a value from bare switches.
bool TakesValue(const CLI::Option* option) {
  return option->get_expected_max() > 0;
}

// How an option shows in the usage line.
std::string UsageForm(const CLI::Option* option) {
  // Value options prefer their short name and switches their long one: an -o/--out taking OUT.wav
  // shows as "[-o OUT.wav]", and --force shows as "[--force]".
  const auto& shorts = option->get_snames();
  const auto& longs = option->get_lnames();
  if (TakesValue(option)) {
    const std::string name = !shorts.empty() ? "-" + shorts.front() : "--" + longs.front();
    return "[" + name + " " + option->get_type_name() + "]";
  }
  return "[" + (!longs.empty() ? "--" + longs.front() : "-" + shorts.front()) + "]";
}

}  // namespace

// The tool itself, which has subcommands, gets only "COMMAND [OPTIONS]". A command lists its
// positionals by name, then every non-positional option except the two help options.
std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  std::string out = "Usage: " + name;
  if (!app->get_subcommands([](const CLI::App*) { return true; }).empty())
    return out + " COMMAND [OPTIONS]\n";
  for (const CLI::Option* p : app->get_options([](const CLI::Option* o) { return o->get_positional(); }))
    out += " " + p->get_name();
  for (const CLI::Option* o : app->get_options([app](const CLI::Option* o) {
         return o->nonpositional() && o != app->get_help_ptr() && o != app->get_help_all_ptr();
       }))
    out += " " + UsageForm(o);
  return out + "\n";
}

// A placeholder follows an option in the option list only when it takes a value, so switches show
// none.
std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  return TakesValue(option) ? " " + option->get_type_name() : std::string();
}

// A command's row shows the line given to SetSummary instead of its paragraph-long description. An
// unregistered name gets an empty text, aligned at column_width_ like the options.
std::string HelpFormatter::make_subcommand(const CLI::App* command) const {
  const auto found = summaries_.find(command->get_name());
  std::stringstream out;
  CLI::detail::format_help(out, command->get_name(),
                           found != summaries_.end() ? found->second : std::string(), column_width_);
  return out.str();
}

// Order: usage, description, commands, option groups, footer. An empty description or footer adds
// nothing.
std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
  std::string out = make_usage(app, name);
  if (!app->get_description().empty()) out += "\n" + app->get_description() + "\n";
  out += make_subcommands(app, mode);
  out += make_groups(app, mode);
  if (!app->get_footer().empty()) out += "\n" + app->get_footer() + "\n";
  return out;
}

}  // namespace sonimox::cli

// A small command-line option reader for the sonimox-cli commands.
#pragma once

#include <string>
#include <vector>

namespace sonimox::cli {

// Reads the arguments one at a time: each call tries to take the current argument and returns
// true when it did. "--name=value", "--name value" and "-x value" are accepted; "--" ends the
// options. When no call takes an argument, Error() tells why.
class OptionParser {
 public:
  explicit OptionParser(const std::vector<std::string>& args) : args_(args) {}

  bool Done() const { return index_ >= args_.size(); }
  // A switch without a value.
  bool Flag(const char* shortName, const char* longName);
  // An option with a value.
  bool Value(const char* shortName, const char* longName, std::string& value);
  // An argument that is not an option.
  bool Positional(std::string& value);
  std::string Error() const;

 private:
  const std::vector<std::string>& args_;
  size_t index_ = 0;
  bool optionsEnded_ = false;
  std::string error_;
};

// True (after saying so on stderr) when `out` exists and --force was not given: the command must
// then end with kExitWrite instead of overwriting it.
bool RefuseExistingOutput(const char* command, const std::string& out, bool force);

// Parses a whole decimal number within [lo, hi].
bool ParseInt(const std::string& text, int lo, int hi, int& out);

}  // namespace sonimox::cli

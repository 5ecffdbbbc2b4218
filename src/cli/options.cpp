// The sonimox-cli option reader.
#include "cli/options.h"

#include <cstdio>
#include <filesystem>

#include <cerrno>
#include <cstdlib>

namespace sonimox::cli {

bool OptionParser::Flag(const char* shortName, const char* longName) {
  if (Done() || optionsEnded_) return false;
  const std::string& a = args_[index_];
  if ((shortName != nullptr && a == shortName) || (longName != nullptr && a == longName)) {
    ++index_;
    return true;
  }
  if (longName != nullptr && a.rfind(std::string(longName) + "=", 0) == 0) {
    error_ = "option '" + std::string(longName) + "' takes no value";
  }
  return false;
}

bool OptionParser::Value(const char* shortName, const char* longName, std::string& value) {
  if (Done() || optionsEnded_) return false;
  const std::string& a = args_[index_];
  if (longName != nullptr) {
    const std::string prefix = std::string(longName) + "=";
    if (a.rfind(prefix, 0) == 0) {
      value = a.substr(prefix.size());
      ++index_;
      return true;
    }
  }
  if ((shortName != nullptr && a == shortName) || (longName != nullptr && a == longName)) {
    if (index_ + 1 >= args_.size()) {
      error_ = "option '" + a + "' needs a value";
      return false;
    }
    value = args_[index_ + 1];
    index_ += 2;
    return true;
  }
  return false;
}

bool OptionParser::Positional(std::string& value) {
  if (Done()) return false;
  const std::string& a = args_[index_];
  if (!optionsEnded_ && a == "--") {
    optionsEnded_ = true;
    ++index_;
    if (Done()) return false;
    return Positional(value);
  }
  if (!optionsEnded_ && a.size() > 1 && a[0] == '-') return false;
  value = a;
  ++index_;
  return true;
}

std::string OptionParser::Error() const {
  if (!error_.empty()) return error_;
  if (Done()) return "missing argument";
  return "unknown option '" + args_[index_] + "'";
}

bool ParseInt(const std::string& text, int lo, int hi, int& out) {
  if (text.empty() || text.size() > 12) return false;
  for (char ch : text)
    if (ch < '0' || ch > '9') return false;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

bool RefuseExistingOutput(const char* command, const std::string& out, bool force) {
  std::error_code ec;
  if (force || std::filesystem::symlink_status(out, ec).type() == std::filesystem::file_type::not_found || ec)
    return false;
  std::fprintf(stderr, "sonimox-cli %s: '%s' exists; use --force to overwrite it\n", command, out.c_str());
  return true;
}

}  // namespace sonimox::cli

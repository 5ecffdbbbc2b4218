// sonimox-cli: the tracker's command-line companion.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUsage =
    "Usage: sonimox-cli COMMAND [OPTIONS]\n"
    "\n"
    "The command-line companion of the Sonimox tracker.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 on a usage error, 2 when a file cannot be loaded,\n"
    "3 when the output cannot be written.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  const std::string first = argv[1];
  if (first == "-h" || first == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (first == "-V" || first == "--version") {
    std::printf("sonimox-cli %s\n", SONIMOX_VERSION);
    return 0;
  }
  std::fprintf(stderr, "sonimox-cli: unknown command '%s'\nTry 'sonimox-cli --help'.\n", first.c_str());
  return 1;
}

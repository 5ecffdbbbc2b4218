// sonimox-cli import MODULE [-o SONG.sms] [--force]: a Digital Mugician module as a song file.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/options.h"
#include "files/dmu_import.h"
#include "files/song_file.h"

namespace sonimox::cli {

namespace {

constexpr const char* kHelp =
    "Usage: sonimox-cli import MODULE [-o SONG.sms] [--force]\n"
    "\n"
    "Convert an Amiga Digital Mugician module (.dmu) into a Sonimox song file, exactly as the\n"
    "tracker's Import button converts it: one Subsong for each song with a sequence, one pattern\n"
    "for each track (with transposed copies), the instruments with their waves or samples, and\n"
    "the module's arpeggio tables.\n"
    "\n"
    "Options:\n"
    "  -o, --output SONG.sms  the file to write (default: MODULE with .sms appended)\n"
    "  -f, --force            overwrite SONG.sms if it exists\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "The file appears only when it was written completely; an existing file is never left\n"
    "half-written.\n"
    "\n"
    "Exit status: 0 on success, 1 on a usage error, 2 when MODULE cannot be converted, 3 when\n"
    "SONG.sms exists (without --force) or cannot be written.\n";

int Usage(const std::string& message) {
  std::fprintf(stderr, "sonimox-cli import: %s\nTry 'sonimox-cli import --help'.\n", message.c_str());
  return kExitUsage;
}

int RunImport(const std::vector<std::string>& args) {
  OptionParser p(args);
  std::string out;
  bool force = false;
  std::vector<std::string> positional;
  while (!p.Done()) {
    std::string value;
    if (p.Flag("-h", "--help")) {
      std::fputs(kHelp, stdout);
      return kExitOk;
    } else if (p.Flag("-f", "--force")) {
      force = true;
    } else if (p.Value("-o", "--output", value)) {
      out = value;
    } else if (p.Positional(value)) {
      positional.push_back(value);
    } else if (!p.Done()) {
      return Usage(p.Error());
    }
  }
  if (positional.empty()) return Usage("no MODULE given");
  if (positional.size() > 1) return Usage("more than one MODULE given: '" + positional[1] + "'");
  const std::string& modulePath = positional[0];
  if (out.empty()) out = modulePath + ".sms";

  if (RefuseExistingOutput("import", out, force)) return kExitWrite;

  Song song;
  PlaybackEngine engine(song);
  NewSong(engine);
  const int code = ImportMugician(engine, modulePath);
  if (code != kMugicianOk) {
    std::fprintf(stderr, "sonimox-cli import: cannot convert '%s':\n%s\n", modulePath.c_str(),
                 MugicianResultMessage(code, modulePath).c_str());
    return kExitLoad;
  }
  const SongSaveCode saved = SaveSong(song, out);
  if (saved != kSongSaved) {
    const FileMessage message = SongSaveMessage(saved);
    std::fprintf(stderr, "sonimox-cli import: cannot write '%s':\n%.*s\n", out.c_str(),
                 int(message.text.size()), message.text.data());
    return kExitWrite;
  }
  std::printf("%s: %d subsongs, %d patterns, %d instruments\n", out.c_str(), song.SubsongCount(),
              song.PatternCount(), song.InstrumentCount());
  return kExitOk;
}

const CliCommand kImport("import", "convert a Digital Mugician module into a song file", RunImport);

}  // namespace

}  // namespace sonimox::cli

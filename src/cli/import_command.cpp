// sonimox-cli import MODULE [-o SONG.sms] [--force]: a Digital Mugician module as a song file.
#include <cstdio>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/options.h"
#include "cli/song_source.h"
#include "files/song_file.h"

namespace sonimox::cli {

namespace {

// Shown as the paragraph of "sonimox-cli import --help".
constexpr const char* kDescription =
    "Convert an Amiga Digital Mugician module (.dmu) into a Sonimox song file, exactly as the\n"
    "tracker's Import button converts it: one Subsong for each song with a sequence, one pattern\n"
    "for each track (with transposed copies), the instruments with their waves or samples, and\n"
    "the module's arpeggio tables.";

constexpr const char* kNotes =
    "The file appears only when it was written completely; an existing file is never left\n"
    "half-written.\n"
    "\n"
    "Exit status: 0 on success, 1 on a usage error, 2 when MODULE cannot be converted, 3 when\n"
    "SONG.sms exists (without --force) or cannot be written.";

// CLI11 writes into these fields during parsing through the bindings made in DefineImport.
struct ImportOptions {
  std::string module;
  std::string out;
  bool force = false;
};

// Takes the options by value, so filling in the default output name leaves the parsed copy
// unchanged.
int Import(ImportOptions o) {
  // Default output: "tune.dmu" becomes "tune.dmu.sms".
  if (o.out.empty()) o.out = o.module + ".sms";
  // The overwrite check runs before the module is converted, so a refused overwrite exits with 3
  // without loading anything.
  if (RefuseExistingOutput("import", o.out, o.force)) return kExitWrite;
  Session s;
  // SongKinds::moduleOnly limits the load to module files, unlike info, which uses the default
  // kinds.
  if (!LoadSongForCommand("import", o.module, s, SongKinds::moduleOnly)) return kExitLoad;
  WriteFailure failure;
  // failure receives the system error that is printed beside SongSaveMessage's text.
  const SongSaveCode saved = SaveSong(s.song, o.out, &failure);
  if (saved != kSongSaved) {
    std::fprintf(stderr, "sonimox-cli import: cannot write '%s': %s\n%s\n", o.out.c_str(),
                 ErrorReason(failure.error).c_str(), SongSaveMessage(saved).text.c_str());
    return kExitWrite;
  }
  // The counts of the written Song go to standard output only on success.
  std::printf("%s: %d subsongs, %d patterns, %d instruments\n", o.out.c_str(), s.song.SubsongCount(),
              s.song.PatternCount(), s.song.InstrumentCount());
  return kExitOk;
}

}  // namespace

CommandRun DefineImport(CLI::App& command) {
  // The options live in a shared_ptr because CLI11 fills them during parsing, after this function
  // returns; the returned lambda keeps them alive until it runs.
  auto o = std::make_shared<ImportOptions>();
  command.description(kDescription);
  command.footer(kNotes);
  AddSongArgument(command, o->module, "MODULE", "the module to convert");
  AddOutputOption(command, o->out, "SONG.sms", "the file to write (default: MODULE with .sms appended)");
  AddForceFlag(command, o->force, "overwrite SONG.sms if it exists");
  return [o] { return Import(*o); };
}

}  // namespace sonimox::cli

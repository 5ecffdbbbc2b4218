// sonimox-cli render SONG [-o OUT] [-s N | --loops N] [--stems DIR] [--subsong K] [--force]
#include "cli/render_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/command.h"
#include "cli/options.h"
#include "cli/song_source.h"
#include "edit/arrangement_ops.h"
#include "engine/mixer.h"

namespace sonimox::cli {

// The engine lock is held for the whole render, and the steps follow the tracker's start in a
// fixed order: select the Subsong (0-based here), reset the channels, seed the random source,
// start a fresh mixer, and only then plan and render. Changing that order changes the bytes
// written.
RenderFileResult RenderSubsongForCli(SongDoor& door, int subsong, const RenderLength& length,
                                     const std::string& outPath, const std::string& stemsDir,
                                     const RenderProgress& progress, WriteFailure* failure,
                                     RenderPlan* plan) {
  PlaybackEngine& engine = door.engine;
  EngineLock hold(engine.lock);
  SelectSubsong(door, subsong - 1);
  ResetChannels(engine);
  // Seeding with 1 makes effects that draw random numbers start from the same numbers as a freshly
  // started tracker, which the byte-for-byte equality with Render to Disk needs.
  engine.random.Seed(1);
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);
  // The plan comes from the engine state just prepared, before rendering moves it on; Render reads
  // plan.capped from it.
  if (plan) *plan = PlanRender(engine, length);
  // An empty stemsDir writes the single file; otherwise the stems are written as well.
  if (stemsDir.empty()) return RenderToFile(engine, *mixer, outPath, length, progress, failure);
  return RenderWithStems(engine, *mixer, outPath, stemsDir, length, progress, failure);
}

namespace {

constexpr const char* kDescription =
    "Render a Subsong of a Sonimox song (.sms, or a .zip holding one) into a 44100 Hz 16-bit\n"
    "stereo WAV file (FLAC when OUT ends in .flac) with the tracker's engine and mixer. SONG may\n"
    "also be a Digital Mugician module (.dmu), converted as the tracker's Import button converts\n"
    "it.\n"
    "\n"
    "Without --seconds the render lasts until the song ends: at its end position, or when it\n"
    "jumps back to its loop position for the last of --loops times; its notes then stop and the\n"
    "echo rings on until it falls silent (at most 10 seconds). A song that never ends renders\n"
    "nothing; a song longer than an hour is cut at 3600 seconds.\n"
    "\n"
    "The file equals, byte for byte, what the tracker's Render to Disk writes for that Subsong\n"
    "in a tracker that has just started and loaded the song, before its sound output played a\n"
    "period of it: both begin with a fresh tick countdown (2200 frames to the first row) and the\n"
    "random numbers from their start. Once the tracker's engine has run, Render to Disk starts\n"
    "where its countdown stands, inside a tick: the first row comes up to one tick sooner and\n"
    "the rest is the same music that much earlier, and effects that draw random numbers go on\n"
    "from where the tracker's numbers are.";

constexpr const char* kNotes =
    "A progress bar is shown on standard error when it is a terminal. A file appears only when\n"
    "it was written completely; an existing file is never left half-written.\n"
    "\n"
    "Exit status: 0 on success, 1 on a usage error (including a Subsong the song does not\n"
    "have), 2 when SONG cannot be loaded, 3 when OUT exists (without --force) or a file cannot\n"
    "be written, 4 when the song never ends (so nothing is rendered).";

// seconds and loops cannot both be given (--loops excludes --seconds), and loops matters only when
// seconds is 0.
struct RenderOptions {
  std::string song;
  std::string out;
  int seconds = 0;  // 0: until the song ends
  int loops = 1;
  std::string stems;
  int subsong = 1;
  bool force = false;
};

// Why a song renders nothing until its end.
const char* NoEndReason(RenderFileResult result) {
  switch (result) {
    case RenderFileResult::noStart:
      return "its start position lies beyond the layout of a channel, so play cannot start";
    case RenderFileResult::loopNotFound:
      return "its loop position lies beyond the layout of a channel, so play stops at the end position "
             "instead of looping";
    case RenderFileResult::neverEnds:
      return "play never reaches its end position";
    default:
      return nullptr;
  }
}

class ProgressBar {
 public:
  // Redraws only when the whole percentage changes, e.g. done 1234 of total 5000 gives 24%, and 24
  // * 40 / 100 = 9 '#' marks. A total of 0 counts as 100%, and a newline ends the bar once done
  // reaches total.
  bool operator()(int done, int total) {
    const int percent = total > 0 ? done * 100 / total : 100;
    if (percent == shown_) return true;
    shown_ = percent;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    std::fprintf(stderr, "\rRendering [%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                 std::string(size_t(kWidth - filled), ' ').c_str(), percent);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
    return true;
  }

 private:
  // Starting at -1 makes the first call draw, even at 0%.
  int shown_ = -1;
};

// OUT is checked before the song is loaded, so an existing file is refused without loading; the
// stem files are checked after loading, because their names depend on the song's playing channels.
int Render(RenderOptions o) {
  // The default output appends rather than replaces, e.g. song.sms gives song.sms.wav.
  if (o.out.empty()) o.out = o.song + ".wav";
  if (RefuseExistingOutput("render", o.out, o.force)) return kExitWrite;
  Session s;
  if (!LoadSongForCommand("render", o.song, s)) return kExitLoad;
  const int count = s.song.SubsongCount();
  if (o.subsong > count)
    return UsageError("render", "Subsong " + std::to_string(o.subsong) + " does not exist: '" + o.song +
                                    "' has " + std::to_string(count));
  // With --force no stem is checked; otherwise each playing channel's stem name in DIR, in the
  // format that OUT's extension selects, must not exist yet.
  if (!o.stems.empty() && !o.force) {
    for (int c : StemChannels(s.song, o.subsong - 1)) {
      const std::string stem =
          (std::filesystem::path(o.stems) / StemFileName(s.song, o.subsong - 1, c, AudioFormatFor(o.out)))
              .string();
      if (RefuseExistingOutput("render", stem, false)) return kExitWrite;
    }
  }
  RenderProgress progress;
  // When standard error is not a terminal, progress stays an empty RenderProgress.
  if (::isatty(STDERR_FILENO)) progress = ProgressBar();
  WriteFailure failure;
  RenderPlan plan;
  const RenderLength length =
      o.seconds > 0 ? RenderLength::Seconds(o.seconds) : RenderLength::UntilEnd(o.loops);
  const RenderFileResult result =
      RenderSubsongForCli(s.door, o.subsong, length, o.out, o.stems, progress, &failure, &plan);
  // Cases where the song has no end are reported before write failures, with exit status
  // kExitNoEnd.
  if (const char* reason = NoEndReason(result)) {
    std::fprintf(stderr,
                 "sonimox-cli render: '%s' (Subsong %d) cannot be rendered to its end: %s.\n"
                 "Nothing was written; --seconds N renders a fixed length.\n",
                 o.song.c_str(), o.subsong, reason);
    return kExitNoEnd;
  }
  if (result != RenderFileResult::ok) {
    // failure.path names the file whose write failed, e.g. a stem; when it is empty the failure is
    // taken to be OUT's.
    const std::string file = failure.path.empty() ? o.out : failure.path;
    std::fprintf(stderr, "sonimox-cli render: cannot write '%s': %s\n%s\n", file.c_str(),
                 ErrorReason(failure.error).c_str(), RenderFileMessage(result).text.c_str());
    return kExitWrite;
  }
  // A capped render still succeeds with exit status 0; this is only a notice that the render
  // stopped at kRenderCapSeconds.
  if (plan.capped)
    std::fprintf(stderr, "sonimox-cli render: '%s' plays longer than %d seconds; the render stops there.\n",
                 o.song.c_str(), kRenderCapSeconds);
  return kExitOk;
}

}  // namespace

// As with play, the shared_ptr keeps the parsed fields alive for the returned run function.
CommandRun DefineRender(CLI::App& command) {
  auto o = std::make_shared<RenderOptions>();
  command.description(kDescription);
  command.footer(kNotes);
  AddSongArgument(command, o->song, "SONG", "the song to render");
  AddOutputOption(
      command, o->out, "OUT",
      "the file to write, WAV, or FLAC for a name ending in .flac (default: SONG with .wav appended)");
  // The pointer is kept so that --loops can exclude it, which makes CLI11 reject a command line
  // giving both.
  CLI::Option* seconds =
      command
          .add_option("-s,--seconds", o->seconds, "render N seconds, 1 to 3600, instead of to the song's end")
          ->type_name("N")
          ->check(CLI::Range(kMinRenderSeconds, kMaxRenderSeconds).description(""));
  command
      .add_option("--loops", o->loops, "to the song's end with its loop played N times, 1 to 99 (default: 1)")
      ->type_name("N")
      ->check(CLI::Range(1, kMaxRenderLoops).description(""))
      ->excludes(seconds);
  command
      .add_option("--stems", o->stems,
                  "also write one file per playing channel into DIR, each rendered alone")
      ->type_name("DIR");
  AddSubsongOption(command, o->subsong, "the Subsong to render, numbered from 1 (default: 1)");
  AddForceFlag(command, o->force, "overwrite OUT (and the stems) if they exist");
  return [o] { return Render(*o); };
}

}  // namespace sonimox::cli

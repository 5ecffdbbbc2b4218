// sonimox-cli render SONG [-o OUT.wav] [-s N] [--subsong K] [--force]
#include "cli/render_command.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "cli/command.h"
#include "cli/options.h"
#include "cli/song_source.h"
#include "edit/arrangement_ops.h"
#include "engine/mixer.h"

namespace sonimox::cli {

RenderFileResult RenderSubsongForCli(SongDoor& door, int subsong, int seconds, const std::string& outPath,
                                     const RenderProgress& progress, WriteFailure* failure) {
  PlaybackEngine& engine = door.engine;
  EngineLock hold(engine.lock);
  SelectSubsong(door, subsong - 1);
  ResetChannels(engine);
  engine.random.Seed(1);
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);
  return RenderToWavFile(engine, *mixer, outPath, seconds, progress, failure);
}

namespace {

constexpr const char* kDescription =
    "Render a Subsong of a Sonimox song (.sms, or a .zip holding one) into a 44100 Hz 16-bit\n"
    "stereo WAV file with the tracker's engine and mixer. SONG may also be a Digital Mugician\n"
    "module (.dmu), converted as the tracker's Import button converts it.\n"
    "\n"
    "The file equals, byte for byte, what the tracker's Render to Disk writes for that Subsong\n"
    "in a tracker that has just started and loaded the song, before its sound output played a\n"
    "period of it: both begin with a fresh tick countdown (2200 frames to the first row) and the\n"
    "random numbers from their start. Once the tracker's engine has run, Render to Disk starts\n"
    "where its countdown stands, inside a tick: the first row comes up to one tick sooner and\n"
    "the rest is the same music that much earlier, and effects that draw random numbers go on\n"
    "from where the tracker's numbers are.";

constexpr const char* kNotes =
    "A progress bar is shown on standard error when it is a terminal. The file appears only\n"
    "when it was written completely; an existing file is never left half-written.\n"
    "\n"
    "Exit status: 0 on success, 1 on a usage error (including a Subsong the song does not\n"
    "have), 2 when SONG cannot be loaded, 3 when OUT.wav exists (without --force) or cannot be\n"
    "written.";

struct RenderOptions {
  std::string song;
  std::string out;
  int seconds = kDefaultRenderSeconds;
  int subsong = 1;
  bool force = false;
};

class ProgressBar {
 public:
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
  int shown_ = -1;
};

int Render(RenderOptions o) {
  if (o.out.empty()) o.out = o.song + ".wav";
  if (RefuseExistingOutput("render", o.out, o.force)) return kExitWrite;
  Session s;
  if (!LoadSongForCommand("render", o.song, s)) return kExitLoad;
  const int count = s.song.SubsongCount();
  if (o.subsong > count)
    return UsageError("render", "Subsong " + std::to_string(o.subsong) + " does not exist: '" + o.song +
                                    "' has " + std::to_string(count));
  RenderProgress progress;
  if (::isatty(STDERR_FILENO)) progress = ProgressBar();
  WriteFailure failure;
  const RenderFileResult result =
      RenderSubsongForCli(s.door, o.subsong, o.seconds, o.out, progress, &failure);
  if (result != RenderFileResult::ok) {
    std::fprintf(stderr, "sonimox-cli render: cannot write '%s': %s\n%s\n", o.out.c_str(),
                 ErrorReason(failure.error).c_str(), RenderFileMessage(result).text.c_str());
    return kExitWrite;
  }
  return kExitOk;
}

}  // namespace

CommandRun DefineRender(CLI::App& command) {
  auto o = std::make_shared<RenderOptions>();
  command.description(kDescription);
  command.footer(kNotes);
  AddSongArgument(command, o->song, "SONG", "the song to render");
  AddOutputOption(command, o->out, "OUT.wav", "the file to write (default: SONG with .wav appended)");
  command.add_option("-s,--seconds", o->seconds, "length of the render, 1 to 3600 seconds (default: 10)")
      ->type_name("N")
      ->check(CLI::Range(kMinRenderSeconds, kMaxRenderSeconds).description(""));
  AddSubsongOption(command, o->subsong, "the Subsong to render, numbered from 1 (default: 1)");
  AddForceFlag(command, o->force, "overwrite OUT.wav if it exists");
  return [o] { return Render(*o); };
}

}  // namespace sonimox::cli

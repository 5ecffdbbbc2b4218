// sonimox-cli render SONG [-o OUT.wav] [--seconds N] [--subsong K] [--force]
#include "cli/render_command.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "cli/command.h"
#include "cli/options.h"
#include "cli/song_source.h"
#include "engine/mixer.h"

namespace sonimox::cli {

RenderFileResult RenderSubsongForCli(PlaybackEngine& engine, int subsong, int seconds,
                                     const std::string& outPath, const RenderProgress& progress) {
  EngineLock hold(engine.lock);
  Song& song = engine.song;
  song.currentSubsong = subsong - 1;
  engine.channelsInUse = song.CurrentSubsong().channelCount;
  ResetChannels(engine);
  engine.random.Seed(1);
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);
  return RenderToWavFile(engine, *mixer, outPath, seconds, progress);
}

namespace {

constexpr const char* kHelp =
    "Usage: sonimox-cli render SONG [-o OUT.wav] [--seconds N] [--subsong K] [--force]\n"
    "\n"
    "Render a Subsong of a Sonimox song (.sms, or a .zip holding one) into a 44100 Hz 16-bit\n"
    "stereo WAV file, exactly as the tracker's Render to Disk writes it right after the song\n"
    "was loaded. SONG may also be a Digital Mugician module (.dmu), converted as the tracker's\n"
    "Import button converts it.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.wav  the file to write (default: SONG with .wav appended)\n"
    "  -s, --seconds N       length of the render, 1 to 3600 seconds (default: 10)\n"
    "      --subsong K       the Subsong to render, numbered from 1 (default: 1)\n"
    "  -f, --force           overwrite OUT.wav if it exists\n"
    "  -h, --help            show this help and exit\n"
    "\n"
    "A progress bar is shown on standard error when it is a terminal. The file appears only\n"
    "when it was written completely; an existing file is never left half-written.\n"
    "\n"
    "Exit status: 0 on success, 1 on a usage error (including a Subsong the song does not\n"
    "have), 2 when SONG cannot be loaded, 3 when OUT.wav exists (without --force) or cannot be\n"
    "written.\n";

int Usage(const std::string& message) {
  std::fprintf(stderr, "sonimox-cli render: %s\nTry 'sonimox-cli render --help'.\n", message.c_str());
  return kExitUsage;
}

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

int RunRender(const std::vector<std::string>& args) {
  OptionParser p(args);
  std::string out;
  int seconds = kDefaultRenderSeconds;
  int subsong = 1;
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
    } else if (p.Value("-s", "--seconds", value)) {
      if (!ParseInt(value, kMinRenderSeconds, kMaxRenderSeconds, seconds))
        return Usage("--seconds must be a whole number from 1 to 3600, not '" + value + "'");
    } else if (p.Value(nullptr, "--subsong", value)) {
      if (!ParseInt(value, 1, 1 << 30, subsong))
        return Usage("--subsong must be a whole number from 1, not '" + value + "'");
    } else if (p.Positional(value)) {
      positional.push_back(value);
    } else if (!p.Done()) {
      return Usage(p.Error());
    }
  }
  if (positional.empty()) return Usage("no SONG given");
  if (positional.size() > 1) return Usage("more than one SONG given: '" + positional[1] + "'");
  const std::string& songPath = positional[0];
  if (out.empty()) out = songPath + ".wav";

  if (RefuseExistingOutput("render", out, force)) return kExitWrite;

  Song song;
  PlaybackEngine engine(song);
  NewSong(engine);
  std::string error;
  if (!LoadSongForCli(songPath, engine, error)) {
    std::fprintf(stderr, "sonimox-cli render: cannot load '%s':\n%s\n", songPath.c_str(), error.c_str());
    return kExitLoad;
  }
  const int count = static_cast<int>(song.subsongs.size());
  if (subsong > count)
    return Usage("Subsong " + std::to_string(subsong) + " does not exist: '" + songPath + "' has " +
                 std::to_string(count));

  RenderProgress progress;
  if (::isatty(STDERR_FILENO)) progress = ProgressBar();
  const RenderFileResult result = RenderSubsongForCli(engine, subsong, seconds, out, progress);
  if (result != RenderFileResult::ok) {
    std::fprintf(stderr, "sonimox-cli render: cannot write '%s':\n%s\n", out.c_str(), RenderFileMessage(result));
    return kExitWrite;
  }
  return kExitOk;
}

const CliCommand kRender("render", "render a Subsong of a song into a WAV file", RunRender);

}  // namespace

}  // namespace sonimox::cli

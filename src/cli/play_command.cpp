// sonimox-cli play SONG [--subsong K] [--latency BYTES] [--seconds N]
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "cli/command.h"
#include "cli/options.h"
#include "cli/song_source.h"
#include "engine/audio_system.h"
#include "platform/sdl_audio_device.h"

namespace sonimox::cli {
namespace {

constexpr const char* kHelp =
    "Usage: sonimox-cli play SONG [--subsong K] [--latency BYTES] [--seconds N]\n"
    "\n"
    "Play a Subsong of a Sonimox song through the sound device in real time, with one status\n"
    "line (subsong, bar:row, elapsed time, processor load of the sound generation). Playing\n"
    "stops at the Subsong's end position, after N seconds, or with Ctrl-C.\n"
    "\n"
    "Options:\n"
    "      --subsong K        the Subsong to play, numbered from 1 (default: 1)\n"
    "  -l, --latency BYTES    write-ahead of the output: 6960, 27648 or 55296 bytes, or any\n"
    "                         multiple of 4 from 4096 to 131072 (default: 27648)\n"
    "  -s, --seconds N        stop after N seconds (1 to 86400)\n"
    "  -h, --help             show this help and exit\n"
    "\n"
    "The sound driver is SDL's choice; set SDL_AUDIODRIVER to pick one (pulseaudio, pipewire,\n"
    "alsa, jack, or disk and dummy, which need no sound hardware).\n"
    "\n"
    "Exit status: 0 when play ended, 1 on a usage error, 2 when SONG cannot be loaded, 3 when\n"
    "the sound device cannot be opened.\n";

volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) { interrupted = 1; }

int Usage(const std::string& message) {
  std::fprintf(stderr, "sonimox-cli play: %s\nTry 'sonimox-cli play --help'.\n", message.c_str());
  return kExitUsage;
}

int RunPlay(const std::vector<std::string>& args) {
  OptionParser p(args);
  std::string songPath, value;
  int subsong = 1;
  int latency = kDefaultLatency;
  int seconds = 0;
  while (!p.Done()) {
    if (p.Flag("-h", "--help")) {
      std::fputs(kHelp, stdout);
      return kExitOk;
    }
    if (p.Value(nullptr, "--subsong", value)) {
      if (!ParseInt(value, 1, 1 << 30, subsong)) return Usage("--subsong needs a number from 1");
    } else if (p.Value("-l", "--latency", value)) {
      if (!ParseInt(value, 4096, 131072, latency) || latency % 4 != 0)
        return Usage("--latency needs a multiple of 4 from 4096 to 131072");
    } else if (p.Value("-s", "--seconds", value)) {
      if (!ParseInt(value, 1, 86400, seconds)) return Usage("--seconds needs a number from 1 to 86400");
    } else if (p.Positional(value)) {
      if (!songPath.empty()) return Usage("only one SONG can be played");
      songPath = value;
    } else {
      return Usage(p.Error());
    }
  }
  if (songPath.empty()) return Usage("no SONG given");

  Song song;
  PlaybackEngine engine(song);
  NewSong(engine);
  std::string error;
  if (!LoadSongForCli(songPath, engine, error)) {
    std::fprintf(stderr, "sonimox-cli play: %s: %s\n", songPath.c_str(), error.c_str());
    return kExitLoad;
  }
  if (subsong > song.SubsongCount())
    return Usage("the song has " + std::to_string(song.SubsongCount()) + " Subsong(s)");

  SdlAudioDevice device;
  AudioSystem audio(engine, &device);
  {
    EngineLock hold(engine.lock);
    song.currentSubsong = subsong - 1;
    engine.channelsInUse = song.CurrentSubsong().channelCount;
    const int code = StartAudio(audio, latency);
    if (code != kAudioOk) {
      std::fprintf(stderr, "sonimox-cli play: %s\n", AudioStartMessage(code, audio.Output().LastReason()).c_str());
      return kExitWrite;
    }
  }
  PlaySong(engine, subsong - 1);

  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  const std::string name = FixedString(song.CurrentSubsong().name);
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  auto status = [&](const char* end) {
    int bar, row;
    {
      EngineLock hold(engine.lock);
      bar = engine.songBar;
      row = engine.songRow;
    }
    const double t = elapsed();
    std::fprintf(stderr, "\rSubsong %d \"%s\"  %03d:%02d  %02d:%04.1f  CPU %3d%%%s", subsong, name.c_str(), bar, row,
                 int(t) / 60, t - 60 * (int(t) / 60), audio.Output().CpuMean(), end);
    std::fflush(stderr);
  };
  bool ended = false;
  while (!interrupted && !(seconds > 0 && elapsed() >= seconds)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (terminal) status("");
    if (!engine.playing) {
      ended = true;
      break;
    }
  }
  // Let the audio already written ahead of the device play out.
  if (ended) std::this_thread::sleep_for(std::chrono::milliseconds(latency * 1000 / 176400 + 40));
  status("\n");
  StopSong(engine);
  StopAudio(audio);
  return kExitOk;
}

const CliCommand kPlay("play", "play a song through the sound device", &RunPlay);

}  // namespace
}  // namespace sonimox::cli

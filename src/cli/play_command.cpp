// sonimox-cli play SONG [--subsong K] [-l BYTES] [-s N]
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli/command.h"
#include "cli/options.h"
#include "cli/song_source.h"
#include "edit/arrangement_ops.h"
#include "model/song_text.h"
#include "platform/sdl_sound_output.h"

namespace sonimox::cli {
namespace {

constexpr const char* kDescription =
    "Play a Subsong of a Sonimox song through the sound device in real time, with one status\n"
    "line (subsong, bar:row, elapsed time, processor load of the sound generation, dropouts:\n"
    "stretches where the device played past what had been rendered for it). Playing stops at\n"
    "the Subsong's end position, after N seconds, or with Ctrl-C (or SIGTERM, SIGHUP).";

constexpr const char* kNotes =
    "The sound driver is SDL's choice; set SDL_AUDIODRIVER to pick one (pulseaudio, pipewire,\n"
    "alsa, jack, or disk and dummy, which need no sound hardware).\n"
    "\n"
    "Exit status: 0 when play ended, 1 on a usage error, 2 when SONG cannot be loaded, 3 when\n"
    "the sound device cannot be opened.";

// CLI11 writes into these fields while parsing, and absent options keep the defaults; seconds 0
// means no time limit, since the play loop tests seconds > 0.
struct PlayOptions {
  std::string song;
  int subsong = 1;
  int latency = kDefaultLatency;
  int seconds = 0;
  bool timing = false;
};

// The timer periods' figures, one line, after play.
void PrintTiming(const TimerFigures& f, size_t lockedBytes) {
  // The four lateness counts sort the periods by how late the timer woke: up to 1 ms, up to 3 ms,
  // up to 10 ms, and beyond; the microsecond figures are divided by 1000 for milliseconds.
  std::fprintf(stderr,
               "Timer: %d periods, woken late <=1 ms %d, <=3 ms %d, <=10 ms %d, more %d, worst %.1f ms; "
               "lock wait worst %.1f ms, missed %d; render worst %.1f ms; page faults %llu, worst %d a "
               "period; device consumed worst %u bytes a period in reads of %u; memory locked %zu KiB; "
               "dropouts %d\n",
               f.periods, f.lateness[0], f.lateness[1], f.lateness[2], f.lateness[3],
               f.worstLatenessUs / 1000.0, f.worstLockWaitUs / 1000.0, f.lockMisses, f.worstRenderUs / 1000.0,
               static_cast<unsigned long long>(f.pageFaults), f.worstPeriodFaults, f.worstConsumedBytes,
               f.deviceReadBytes, lockedBytes / 1024, f.dropouts);
}

// Only the signal handler writes this and only the play loop reads it; a volatile sig_atomic_t is
// what a handler may set.
volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) {
  interrupted = 1;
}

int Play(const PlayOptions& o) {
  AudioSystem* audio = nullptr;
  // The factory hands ownership of the SdlSoundOutput away in the returned unique_ptr and keeps a
  // raw pointer in audio, which the status line, the timing line and ResidentBytes read later.
  Session s([&audio](PlaybackEngine& engine) {
    auto output = std::make_unique<SdlSoundOutput>(engine);
    audio = output.get();
    return output;
  });
  // The latency is set before the load and the Subsong choice, because it is the Subsong choice
  // that starts the sound output.
  s.sound().SetLatency(o.latency);
  // The sound output starts once the Subsong is chosen, with that Subsong's channels.
  if (!LoadSongForCommand("play", o.song, s, SongKinds::songOrModule, ReplaceOptions{.restartSound = false}))
    return kExitLoad;
  // The lower bound was checked while parsing; the upper bound depends on the loaded song, e.g.
  // --subsong 3 on a song with 2 Subsongs is a usage error.
  if (o.subsong > s.song.SubsongCount())
    return UsageError("play", "the song has " + std::to_string(s.song.SubsongCount()) + " Subsong(s)");
  // SelectSubsong works with 0-based indexes, stops playback, makes the Subsong current and
  // restarts the sound with its channel count; a nonzero soundResult means the device did not
  // start, which exits with kExitWrite.
  const ArrangementReport chosen = SelectSubsong(s.door, o.subsong - 1);
  if (chosen.soundResult != 0) {
    std::fprintf(stderr, "sonimox-cli play: %s\n", s.sound().StartMessage(chosen.soundResult).text.c_str());
    return kExitWrite;
  }
  PlaySong(s.engine, o.subsong - 1);
  std::fprintf(stderr, "%s\n", TimerSchedulingText(audio->Output().Scheduling()).c_str());

  // Ctrl-C, kill and a closed terminal end the play cleanly (exit status 0); the handler only
  // sets the flag the loop below reads within 100 ms.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
  // The status line redraws itself with a carriage return, which only makes sense on a terminal,
  // so it is drawn only there.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  const std::string name = Latin1ToUtf8(FixedString(s.song.CurrentSubsong().name));
  const auto start = std::chrono::steady_clock::now();
  // Wall-clock seconds since play began, used both for the time limit and for the status line.
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Bar and row are read under the engine lock so that both come from the same row, and the
  // printing happens after the lock is released. The time is shown as minutes and seconds, e.g. t
  // = 75.3 gives 01:15.3.
  auto status = [&](const char* end) {
    int bar, row;
    {
      EngineLock hold(s.engine.lock);
      bar = s.engine.songBar;
      row = s.engine.songRow;
    }
    const double t = elapsed();
    std::fprintf(stderr, "\rSubsong %d \"%s\"  %03d:%02d  %02d:%04.1f  CPU %3d%%  dropouts %d%s", o.subsong,
                 name.c_str(), bar, row, int(t) / 60, t - 60 * (int(t) / 60), audio->Output().CpuMean(),
                 audio->Output().Dropouts(), end);
    std::fflush(stderr);
  };
  bool ended = false;
  // Polls every 100 ms and ends on a signal, on the time limit, or when the engine stops playing
  // by itself; only that last case sets ended.
  while (!interrupted && !(o.seconds > 0 && elapsed() >= o.seconds)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (terminal) status("");
    if (!s.engine.playing) {
      ended = true;
      break;
    }
  }
  // Let the audio already written ahead of the device play out.
  if (ended) std::this_thread::sleep_for(std::chrono::milliseconds(o.latency * 1000 / 176400 + 40));
  // The output stops before the song, so what was played ends where play ended; the last status
  // line then shows where that was and every dropout.
  const size_t lockedBytes = audio->ResidentBytes();
  s.sound().Stop();
  status("\n");
  StopSong(s.engine);
  if (o.timing) PrintTiming(audio->Output().Figures(), lockedBytes);
  return kExitOk;
}

}  // namespace

// The options live in a shared_ptr so that the fields CLI11 fills while parsing are still there
// when the returned run function, which captures it, reads them.
CommandRun DefinePlay(CLI::App& command) {
  auto o = std::make_shared<PlayOptions>();
  command.description(kDescription);
  command.footer(kNotes);
  AddSongArgument(command, o->song, "SONG", "the song to play");
  AddSubsongOption(command, o->subsong, "the Subsong to play, numbered from 1 (default: 1)");
  command
      .add_option("-l,--latency", o->latency,
                  "write-ahead of the output: 6960, 27648 or 55296 bytes, or any\n"
                  "multiple of 4 from 4096 to 131072 (default: 27648)")
      ->type_name("BYTES")
      ->check(CLI::Range(4096, 131072).description(""))
      ->check(CLI::Validator(
          [](const std::string& text) {
            // Range rejects anything below 4096 or above 131072, and this check rejects what 4
            // does not divide, e.g. 6960 passes (4 * 1740) while 27650 fails.
            return std::strtol(text.c_str(), nullptr, 10) % 4 == 0 ? std::string() : "not a multiple of 4";
          },
          "", "multiple of 4"));
  command.add_option("-s,--seconds", o->seconds, "stop after N seconds (1 to 86400)")
      ->type_name("N")
      ->check(CLI::Range(1, 86400).description(""));
  command.add_flag("--timing", o->timing,
                   "after play, print how the sound timer's periods went: wake-up lateness,\n"
                   "engine lock waits, render times, page faults, the device's reads, and\n"
                   "how much of the memory they use is locked");
  return [o] { return Play(*o); };
}

}  // namespace sonimox::cli

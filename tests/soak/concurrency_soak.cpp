// The concurrency soak: the real engine with its 20 ms audio timer playing through SDL's audio
// device (the dummy driver where there is no sound card), while this thread works as the user
// interface does - random edits of every family through the door with undo and redo, song play
// started and stopped, whole Songs loaded, autosaves written, the MIDI module switched on and off -
// and another thread feeds MIDI events at 10,000 a second as the MIDI driver's callback does.
// Built with ThreadSanitizer by scripts/soak, which counts its reports.
//
//   sonimox_soak [--seconds N] [--midi-rate EVENTS_PER_SECOND]
//
// It reports the invariants (checked after every step), the longest wait of the audio timer for
// the engine lock, the periods it skipped, and the resident memory at the start, its peak and at
// the end. Exit status 0 when every invariant held, 1 when one broke, 2 when the sound output
// could not start.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "edit/autosave_writer.h"
#include "edit/random_edits.h"
#include "edit/replace_song.h"
#include "edit/session.h"
#include "files/autosave_files.h"
#include "files/song_file.h"
#include "midi/midi_module.h"
#include "platform/sdl_sound_output.h"

namespace sonimox {
namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Resident memory of this process in MiB.
double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the program holds on the heap (what malloc handed out and was not freed), in MiB: unlike the
// resident memory it does not keep pages that were freed but not given back to the system.
// Under ThreadSanitizer, whose allocator malloc's own figures do not see, the sanitizer's count (a
// function of its public interface; GCC installs no header for it).
#if defined(__SANITIZE_THREAD__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
double HeapInUseMiB() {
#if defined(__SANITIZE_THREAD__)
  return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#else
  const struct mallinfo2 info = ::mallinfo2();
  return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#endif
}

// A Song to start from: three Instruments, two with samples, one sharing.
void PrepareSong(SongDoor& door) {
  Song song;
  NewSong(song);
  InstallDefaultArpeggioTables(song);
  for (int i = 0; i < 3; ++i) song.instruments.push_back(std::make_unique<Instrument>(InstrumentTemplate()));
  for (int i : {0, 1}) {
    song.Instr(i).sampleData = test::SeededFrames(i, 20000 + 5000 * size_t(i));
    song.Instr(i).endPoint = song.Instr(i).SampleFrames();
  }
  song.Instr(2).sharedSample = 1;
  song.Instr(2).endPoint = 20000;
  for (int row = 0; row < kPatternRows; row += 4)
    song.Cell(1, row) = {uint8_t(40 + row % 24), 0, uint8_t(1 + row % 4), 0, 0};
  for (auto& lane : song.subsongs[0].layout) lane[0] = {1, 64};
  song.subsongs[0].songLoop = 1;
  song.subsongs[0].loopBar = 0;
  ReplaceSong(door, std::move(song));
}

// The MIDI driver's thread: `rate` events a second, pushed in batches every millisecond.
struct MidiFeeder {
  MidiEventQueue& queue;
  int rate;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> pushed{0}, dropped{0};

  void Run() {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto next = Clock::now();
    double owed = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      next += std::chrono::milliseconds(1);
      std::this_thread::sleep_until(next);
      owed += rate / 1000.0;
      for (; owed >= 1; owed -= 1) {
        MidiEvent e;
        e.device = pick(0, 9) == 0 ? 1 : 0;  // some from a device that is not selected
        const int channel = pick(0, 15), kind = pick(0, 99);
        if (kind < 75)
          e.message = PackMidiMessage(0x90 | channel, pick(0, 127), pick(1, 127));
        else if (kind < 80)
          e.message = PackMidiMessage(0x90 | channel, pick(0, 127), 0);  // a release
        else if (kind < 85)
          e.message = PackMidiMessage(0xC0 | channel, pick(0, 127));
        else if (kind < 94)
          e.message = PackMidiMessage(0xB0 | channel, pick(16, 18), pick(0, 127));
        else if (kind < 95)
          e.message = PackMidiMessage(0xB0 | channel, 123, 0);  // all notes off
        else
          e.message = PackMidiMessage(0xE0 | channel, pick(0, 127), pick(0, 127));
        e.timestamp = uint32_t(pushed.load(std::memory_order_relaxed));
        if (pushEvent(queue, e))
          pushed.fetch_add(1, std::memory_order_relaxed);
        else
          dropped.fetch_add(1, std::memory_order_relaxed);
      }
    }
  }
};

// The audio timer's figures over the whole soak: a start of the output begins them afresh.
struct TimerTotals {
  uint64_t periods = 0, lockMisses = 0, lateOver10ms = 0, dropouts = 0;
  int worstLatenessUs = 0, worstLockWaitUs = 0, worstRenderUs = 0;
  void Add(const TimerFigures& f) {
    periods += uint64_t(f.periods);
    lockMisses += uint64_t(f.lockMisses);
    lateOver10ms += uint64_t(f.lateness[3]);
    dropouts += uint64_t(f.dropouts);
    worstLatenessUs = std::max(worstLatenessUs, f.worstLatenessUs);
    worstLockWaitUs = std::max(worstLockWaitUs, f.worstLockWaitUs);
    worstRenderUs = std::max(worstRenderUs, f.worstRenderUs);
  }
};

// The sound output the door and the MIDI module restart, counting its starts and keeping the
// figures of each run of the timer.
class CountingSoundOutput final : public SoundOutput {
 public:
  explicit CountingSoundOutput(PlaybackEngine& engine) : device_(engine), output_(device_) {}
  AudioSystem& Device() { return output_; }
  uint64_t starts = 0;
  void SetLatency(int bytes) override { output_.SetLatency(bytes); }
  int Latency() const override { return output_.Latency(); }
  int Start() override {
    Keep();
    ++starts;
    return output_.Start();
  }
  void Stop() override {
    Keep();
    output_.Stop();
  }
  void Clear() override { output_.Clear(); }
  UserMessage StartMessage(int code) const override { return output_.StartMessage(code); }
  bool Running() const override { return output_.Running(); }
  MixerState* OutputMixer() override { return output_.OutputMixer(); }
  // The figures so far, those of the running timer included.
  TimerTotals Totals() const {
    TimerTotals t = totals_;
    if (output_.Running()) t.Add(output_.Output().Figures());
    return t;
  }

 private:
  void Keep() {
    if (output_.Running()) totals_.Add(output_.Output().Figures());
  }
  SdlSoundOutput device_;
  AudioSystem& output_;
  TimerTotals totals_;
};

struct Counts {
  uint64_t edits = 0, undos = 0, redos = 0, plays = 0, loads = 0, autosaves = 0, moduleVisits = 0;
};

// The user-interface step that took longest (an upper bound of how long it held the engine lock).
struct Slowest {
  Clock::duration time{};
  std::string what;
  std::string last;  // the step before the invariants were last checked
  void Note(Clock::time_point since, const std::string& step, bool changesTheSong = true) {
    if (changesTheSong) last = step;
    const Clock::duration took = Clock::now() - since;
    if (took > time) {
      time = took;
      what = step;
    }
  }
};

int Soak(double seconds, int midiRate) {
  Session session([](PlaybackEngine& e) { return std::make_unique<CountingSoundOutput>(e); });
  Song& song = session.song;
  PlaybackEngine& engine = session.engine;
  SongDoor& door = session.door;
  auto& sound = static_cast<CountingSoundOutput&>(session.sound());
  PrepareSong(door);
  sound.SetLatency(kDefaultLatency);
  {
    EngineLock hold(engine.lock);
    if (const int code = sound.Start(); code != 0) {
      std::fprintf(stderr, "sonimox_soak: %s\n", sound.StartMessage(code).text.c_str());
      return 2;
    }
  }
  std::printf("%s\n", TimerSchedulingText(sound.Device().Output().Scheduling()).c_str());

  MidiState midi;
  midi.queue = std::make_shared<MidiEventQueue>();
  midi.deviceNames = {"soak keyboard", "other"};
  SelectMidiDevice(midi, 0);
  for (int ch = 0; ch < 4; ++ch) {
    midi.setups[size_t(ch)].active = 1;
    midi.setups[size_t(ch)].programChange = 1;
    midi.setups[size_t(ch)].controlChange = 1;
    midi.setups[size_t(ch)].reservedChannels = 3;
    midi.setups[size_t(ch)].echoLevel = int16_t(40 * ch);
  }
  MidiFeeder feeder{*midi.queue, midiRate};
  std::thread feederThread([&] { feeder.Run(); });

  const std::filesystem::path scratch =
      std::filesystem::temp_directory_path() / ("sonimox-soak-" + std::to_string(::getpid()));
  std::filesystem::create_directories(scratch);
  AutosaveFiles store((scratch / "state").string());
  store.Open();
  AutosaveWriter autosaver(door, store);
  const std::string loadPath = (scratch / "load.sms").string();
  const std::string firstPath = (scratch / "first.sms").string();
  if (SaveSong(song, firstPath) != kSongSaved) {
    std::fprintf(stderr, "sonimox_soak: cannot write %s\n", firstPath.c_str());
    return 2;
  }

  std::mt19937 rng(20261214);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  Counts counts;
  Slowest slowest;
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // Memory is measured from the end of the first minute (or tenth of the run): by then the undo
  // history, the queue and the allocator's pools have reached their working size.
  const auto warm = start + std::min<Clock::duration>(std::chrono::minutes(1), (end - start) / 10);
  double rssStart = -1, rssPeak = 0;
  auto nextReport = start + std::chrono::minutes(1);
  auto nextAutosave = start + std::chrono::seconds(2);
  auto nextModule = start + std::min<Clock::duration>(std::chrono::seconds(20), (end - start) / 3);
  auto nextMemory = start;
  std::string broken;

  while (Clock::now() < end && broken.empty()) {
    const auto now = Clock::now();
    // The MIDI module for three seconds now and then: the sound output switches to its
    // reservations, its handler plays the events; then back.
    if (now >= nextModule) {
      ++counts.moduleVisits;
      auto t = Clock::now();
      {
        EngineLock hold(engine.lock);
        EnterMidiModule(midi, engine, sound);
      }
      slowest.Note(t, "entering the MIDI module (sound restart)");
      const auto leave = Clock::now() + std::chrono::seconds(3);
      while (Clock::now() < leave) {
        t = Clock::now();
        handleMidiModuleEvents(midi, engine);
        slowest.Note(t, "the MIDI module's events");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      t = Clock::now();
      {
        EngineLock hold(engine.lock);
        LeaveMidiModule(engine, sound);
      }
      slowest.Note(t, "leaving the MIDI module (sound restart)");
      nextModule = Clock::now() + std::chrono::seconds(30);
    }
    // The editors' note path takes what the driver queued.
    auto t = Clock::now();
    handleEditorMidiEvents(midi, engine, true);
    slowest.Note(t, "the editors' MIDI notes");
    t = Clock::now();

    const int which = pick(0, 60);
    if (which >= 53) {
      if (which < 56) {
        if (which < 55)
          PlaySong(engine, song.currentSubsong);
        else
          StopSong(engine);
        ++counts.plays;
        slowest.Note(t, "play or stop");
      } else {
        const bool undo = which < 59;
        const UndoReport r = undo ? Undo(door) : Redo(door);
        if (!r.label.empty()) ++(undo ? counts.undos : counts.redos);
        slowest.Note(t, std::string(undo ? "undo of " : "redo of ") + r.label);
      }
    } else if (which >= 47) {
      // Every thousand steps or so a whole Song is loaded through its file: in turn the one in
      // hand and the one the soak started with, so that the Song does not grow without end and
      // the memory can be seen to stay level.
      if (which == 47 && pick(0, 20) == 0) {
        if (counts.loads % 2 == 0) {
          std::vector<uint8_t> image;
          {
            EngineLock hold(engine.lock);
            image = SongFileImage(song);
          }
          std::ofstream(loadPath, std::ios::binary | std::ios::trunc)
              .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        }
        Song read;
        if (ReadSongFile(counts.loads % 2 == 0 ? loadPath : firstPath, read).code == kSongLoaded) {
          ReplaceSong(door, std::move(read));
          ++counts.loads;
          slowest.Note(t, "loading a song");
        } else {
          broken = "a saved song could not be read back";
        }
      }
    } else {
      test::RandomEdit edit = test::MakeRandomEdit(which, song, pick);
      test::ApplyContext(door, edit.context);
      edit.op(door);
      ++counts.edits;
      const UndoStep* step = door.history.NextUndo();
      slowest.Note(t,
                   "edit kind " + std::to_string(which) + (step ? " (" + step->label + ")" : std::string()));
    }
    if (now >= nextAutosave) {
      t = Clock::now();
      if (autosaver.Update().action == AutosaveAction::written) ++counts.autosaves;
      slowest.Note(t, "an autosave (copy under the lock, write outside)", false);
      nextAutosave = now + std::chrono::seconds(2);
    }
    {
      EngineLock hold(engine.lock);
      if (broken.empty()) {
        broken = test::CheckEditedSong(song);
        if (!broken.empty()) broken += " (after " + slowest.last + ")";
      }
    }
    if (now >= warm && now >= nextMemory) {
      nextMemory = now + std::chrono::seconds(1);
      const double rss = ResidentMiB();
      if (rssStart < 0) rssStart = rss;
      rssPeak = std::max(rssPeak, rss);
    }
    if (now >= nextReport) {
      const TimerTotals timer = sound.Totals();
      double songMiB = 0;
      {
        EngineLock hold(engine.lock);
        songMiB = SongFileImage(song).size() / (1024.0 * 1024.0);
      }
      std::printf(
          "%6.0f s: %llu edits, %llu MIDI events, longest lock wait %.2f ms, %llu periods skipped, "
          "woken up to %.2f ms late, %.1f MiB resident, %.1f MiB heap in use (song file %.1f MiB, "
          "undo history %.1f MiB)\n",
          Seconds(now - start), (unsigned long long)counts.edits, (unsigned long long)feeder.pushed.load(),
          timer.worstLockWaitUs / 1000.0, (unsigned long long)timer.lockMisses,
          timer.worstLatenessUs / 1000.0, ResidentMiB(), HeapInUseMiB(), songMiB,
          door.history.Bytes() / (1024.0 * 1024.0));
      std::fflush(stdout);
      nextReport += std::chrono::minutes(1);
    }
    // A busy user, not a loop at full speed: the audio timer and the MIDI thread get their turns.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double elapsed = Seconds(Clock::now() - start);
  feeder.stop = true;
  feederThread.join();
  handleEditorMidiEvents(midi, engine, true);
  {
    EngineLock hold(engine.lock);
    sound.Stop();
  }
  const double rssEnd = ResidentMiB();
  const double heapEnd = HeapInUseMiB();
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);

  const TimerTotals timer = sound.Totals();
  std::printf("\nsoak: %.0f s\n", elapsed);
  std::printf("  invariants: %s\n", broken.empty() ? "held after every step" : ("BROKEN: " + broken).c_str());
  std::printf(
      "  edits through the door: %llu, undos %llu, redos %llu, play/stop %llu, loads %llu, autosaves %llu, "
      "MIDI module visits %llu\n",
      (unsigned long long)counts.edits, (unsigned long long)counts.undos, (unsigned long long)counts.redos,
      (unsigned long long)counts.plays, (unsigned long long)counts.loads,
      (unsigned long long)counts.autosaves, (unsigned long long)counts.moduleVisits);
  std::printf("  MIDI events: %llu queued (%.0f a second), %llu dropped on a full queue\n",
              (unsigned long long)feeder.pushed.load(), feeder.pushed.load() / elapsed,
              (unsigned long long)feeder.dropped.load());
  std::printf(
      "  sound output started %llu times (every load, channel count change and MIDI module visit "
      "restarts it; the timer does not run meanwhile)\n",
      (unsigned long long)sound.starts);
  std::printf(
      "  audio timer: %llu periods; longest wait for the engine lock %.2f ms, %llu periods without the lock "
      "(skipped); woken up to %.2f ms late by the system, %llu periods more than 10 ms late; longest render "
      "%.2f ms; %llu dropouts\n",
      (unsigned long long)timer.periods, timer.worstLockWaitUs / 1000.0, (unsigned long long)timer.lockMisses,
      timer.worstLatenessUs / 1000.0, (unsigned long long)timer.lateOver10ms, timer.worstRenderUs / 1000.0,
      (unsigned long long)timer.dropouts);
  std::printf(
      "  resident memory: %.1f MiB after warming up, %.1f MiB at its peak, %.1f MiB at the end (heap in use "
      "%.1f MiB, the song file %.1f MiB)\n",
      rssStart, rssPeak, rssEnd, heapEnd, SongFileImage(song).size() / (1024.0 * 1024.0));
  std::printf("  undo history at the end: %zu steps to undo, %zu to redo, %.1f MiB of its %.0f MiB budget\n",
              door.history.UndoCount(), door.history.RedoCount(), door.history.Bytes() / (1024.0 * 1024.0),
              door.history.Budget() / (1024.0 * 1024.0));
  std::printf(
      "  slowest step on this thread (sound restarts included, while the timer is stopped): %.2f ms, %s\n",
      Seconds(slowest.time) * 1000, slowest.what.c_str());
  return broken.empty() ? 0 : 1;
}

}  // namespace
}  // namespace sonimox

int main(int argc, char** argv) {
  double seconds = 60;
  int rate = 10000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds")
      seconds = std::atof(argv[i + 1]);
    else if (flag == "--midi-rate")
      rate = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: sonimox_soak [--seconds N] [--midi-rate EVENTS_PER_SECOND]\n");
      return 2;
    }
  }
  return sonimox::Soak(seconds, rate);
}

// The real-time audio output: a looping ring that a sound device consumes, filled ahead of the
// device's cursor by a 20 ms timer thread that renders exactly what was consumed since its last
// period, and the CPU meter of that rendering.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace sonimox {

inline constexpr uint32_t kRingBytes = 528896;       // 132224 frames of 16-bit stereo, 1033 x 512 bytes
inline constexpr uint32_t kFrameBytes = 4;
inline constexpr uint32_t kFirstPeriodBytes = 4096;  // rendered by the first period after a start
inline constexpr uint32_t kRenderCapBytes = 29600;   // most bytes rendered in one period
inline constexpr int kTimerPeriodMs = 20;
inline constexpr int kLockWaitMs = 10;
inline constexpr std::array<int, 3> kLatencyChoices = {6960, 27648, 55296};  // bytes ahead of the cursor
inline constexpr int kDefaultLatency = 27648;
static_assert(kRingBytes % kFrameBytes == 0 && kRenderCapBytes % kFrameBytes == 0);

// The ring the device plays. The device side consumes from the cursor and moves it on; the
// timer side writes ahead of it. Frames are copied in and out as whole 32-bit atomic values, so
// a device that overtakes the writer (an overloaded machine) plays stale frames, never torn ones.
// Positions in "the stream" count the bytes the device consumed since the cursor was last set.
class OutputRing {
 public:
  OutputRing() : frames_(kRingBytes / kFrameBytes, 0) {}
  // The ring's bytes, for inspection while nothing else runs.
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(frames_.data()); }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(frames_.data()); }
  // Byte offset up to which the device has consumed (the write cursor of the timer side).
  uint32_t Cursor() const { return uint32_t(Consumed() % kRingBytes); }
  // The cursor's position in the stream.
  uint64_t Consumed() const { return consumed_.load(std::memory_order_acquire); }
  // Sets the cursor; the stream starts there and nothing counts as written yet.
  void SetCursor(uint32_t c);
  // Device side: copies len bytes (whole frames) from the cursor on, wrapping, and moves the
  // cursor past them. A read that reaches past what the writer has written is a dropout.
  void Consume(uint8_t* out, uint32_t len);
  // Timer side: writes `bytes` (whole frames) at byte offset `at`, wrapping at the end.
  void Write(uint32_t at, const uint8_t* bytes, uint32_t len);
  // Timer side, after a Write: the stream is written up to `end` (never moves back).
  void MarkWritten(uint64_t end);
  // Silence in the whole ring.
  void Clear();

  // Stretches of device reads that reached past the written stream, the first such stale byte
  // (-1: none), and the size of the device's latest read.
  int Dropouts() const { return dropouts_.load(std::memory_order_relaxed); }
  int64_t FirstDropout() const { return firstDropout_.load(std::memory_order_relaxed); }
  uint32_t LastReadBytes() const { return lastRead_.load(std::memory_order_relaxed); }

 private:
  std::vector<uint32_t> frames_;
  std::atomic<uint64_t> consumed_{0};  // stream position of the cursor
  std::atomic<uint64_t> written_{0};   // stream written up to here; 0 before the first write
  std::atomic<int> dropouts_{0};
  std::atomic<int64_t> firstDropout_{-1};
  std::atomic<uint32_t> lastRead_{0};
  bool staleRead_ = false;  // the device's previous read was stale (device side only)
};

// How the timer thread is scheduled.
struct TimerScheduling {
  enum class Kind { normal, fifo, realtimeKit };
  Kind kind = Kind::normal;
  int priority = 0;  // the real-time priority when the kind is not normal
};

// A stretch of memory that the audio path reads or writes.
struct MemoryRegion {
  const void* start;
  size_t bytes;
};

// What the machine offers the timer thread, implemented by the platform layer: real-time
// scheduling, memory that stays resident, and the thread's page-fault count.
class TimerThreadSupport {
 public:
  virtual ~TimerThreadSupport() = default;
  // On the timer thread, once, before its first period: note which thread it is, fault in and
  // keep its stack.
  virtual void TimerThreadStarted() {}
  // On the thread that started the timer, once the timer thread has started: ask for real-time
  // scheduling of the timer thread.
  virtual TimerScheduling PromoteTimerThread() { return {}; }
  // Keeps the regions (and the program's own code) in memory as far as the system allows,
  // faulting in what it cannot lock; replaces what an earlier call kept. Returns the bytes locked.
  virtual size_t KeepResident(const std::vector<MemoryRegion>&) { return 0; }
  virtual void ReleaseResident() {}
  // Page faults the calling thread has taken so far (minor and major).
  virtual uint64_t ThreadPageFaults() { return 0; }
};

// How the timer periods went since Start: the figures that tell why a device overtook the
// writer. Times in microseconds; a period's lateness is its wake-up after its due time.
struct TimerFigures {
  static constexpr std::array<int, 4> kLateLimitsUs = {1000, 3000, 10000, 1 << 30};
  int periods = 0;
  std::array<int, 4> lateness{};  // periods woken at most 1, 3, 10 ms late, and later
  int worstLatenessUs = 0;
  int worstLockWaitUs = 0;
  int lockMisses = 0;  // periods that rendered nothing because the lock stayed busy
  int worstRenderUs = 0;
  uint64_t pageFaults = 0;  // on the timer thread within its periods
  int worstPeriodFaults = 0;
  uint32_t worstConsumedBytes = 0;  // the device's consumption between two periods
  uint32_t deviceReadBytes = 0;     // the size of the device's reads
  int dropouts = 0;                 // stretches of stale audio the device played
};

// A sound device that plays an OutputRing at 44100 Hz, 16-bit, stereo by calling Consume from its
// own thread. Implemented with SDL2 in the platform layer.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens and starts the device. On failure returns a StartAudio code (1..5) and a reason.
  virtual int Open(OutputRing& ring, std::string& reason) = 0;
  virtual void Close() = 0;
};

// Renders `frames` frames of interleaved stereo and returns them (the mixer's buffer). Called on
// the timer thread with the engine lock held.
using FrameRenderer = std::function<const int16_t*(int frames)>;

class AudioOutput {
 public:
  // `support` may be null: the timer then runs as an ordinary thread.
  AudioOutput(PlaybackEngine& engine, FrameRenderer render, AudioDevice* device,
              TimerThreadSupport* support = nullptr);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the device and starts the timer (after the caller prepared the mixer state).
  // Returns 0 or a code 1..5 with a reason from the system in LastReason().
  int Start(int latency);
  void Stop();
  bool Running() const { return running_; }
  // Silence in the whole ring.
  void Clear();

  // One timer period: try the lock for 10 ms, FillOutput, measure the time taken.
  void TimerCallback();
  // Renders what the device consumed since the previous period, placed `latency` bytes ahead.
  // Called with the engine lock held. Returns the bytes rendered.
  uint32_t FillOutput();

  OutputRing& Ring() { return ring_; }
  int Latency() const { return latency_; }
  void SetLatency(int bytes) { latency_ = bytes; }
  const std::string& LastReason() const { return reason_; }
  // Render time of the 16 most recent periods in percent of the period, newest last.
  std::array<int, 16> CpuHistory() const;
  int CpuMean() const;
  // Bytes rendered since Start, and the cursor the first period saw (-1 before it ran).
  uint64_t RenderedBytes() const { return renderedBytes_.load(std::memory_order_relaxed); }
  int64_t FirstCursor() const { return firstCursor_.load(std::memory_order_relaxed); }
  // Stretches of stale audio the device played (an overloaded machine): runs of device reads
  // that reached past what the timer had written, and periods whose stretch exceeded the render
  // cap, which leave a gap (a stall that long may count twice). DropoutStart is the first stale
  // byte's position in the stream the device played since Start, or -1.
  int Dropouts() const { return ring_.Dropouts() + capGaps_.load(std::memory_order_relaxed); }
  int64_t DropoutStart() const;
  // The timing of the periods since Start.
  TimerFigures Figures() const;
  // How the running timer thread is scheduled.
  TimerScheduling Scheduling() const { return scheduling_; }
  TimerThreadSupport* Support() const { return support_; }
  // Forgets the previous cursor, as a fresh start does (the next period renders 4096 bytes).
  void ResetCursorHistory() { previousCursor_ = -1; }

 private:
  void TimerLoop();
  static void KeepWorst(std::atomic<int>& worst, int value);

  PlaybackEngine& engine_;
  FrameRenderer render_;
  AudioDevice* device_;
  TimerThreadSupport* support_;
  OutputRing ring_;
  int latency_ = kDefaultLatency;
  int64_t previousCursor_ = -1;
  std::array<std::atomic<int>, 16> cpuHistory_{};
  std::atomic<uint64_t> renderedBytes_{0};
  std::atomic<int64_t> firstCursor_{-1};
  std::atomic<int> capGaps_{0};
  std::atomic<int64_t> firstGap_{-1};
  uint64_t streamPos_ = 0;  // stream position of the previous cursor
  // The figures, written by the timer thread alone.
  std::atomic<int> periods_{0};
  std::array<std::atomic<int>, 4> lateness_{};
  std::atomic<int> worstLateness_{0};
  std::atomic<int> worstLockWait_{0};
  std::atomic<int> lockMisses_{0};
  std::atomic<int> worstRender_{0};
  std::atomic<uint64_t> pageFaults_{0};
  std::atomic<int> worstPeriodFaults_{0};
  std::atomic<uint32_t> worstConsumed_{0};
  std::string reason_;
  bool running_ = false;
  bool deviceOpen_ = false;

  std::thread timer_;
  std::mutex timerMutex_;
  std::condition_variable timerWake_;
  bool stopTimer_ = false;
  bool timerStarted_ = false;
  TimerScheduling scheduling_;
};

// One line for the user about how the sound timer runs.
std::string TimerSchedulingText(const TimerScheduling& scheduling);

// The message for a StartAudio code (caption "bummer..."), with the system's reason.
std::string AudioStartMessage(int code, const std::string& reason);

}  // namespace sonimox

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
class OutputRing {
 public:
  OutputRing() : frames_(kRingBytes / kFrameBytes, 0) {}
  // The ring's bytes, for inspection while nothing else runs.
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(frames_.data()); }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(frames_.data()); }
  // Byte offset up to which the device has consumed (the write cursor of the timer side).
  uint32_t Cursor() const { return cursor_.load(std::memory_order_acquire); }
  void SetCursor(uint32_t c) { cursor_.store(c % kRingBytes, std::memory_order_release); }
  // Device side: copies len bytes (whole frames) from the cursor on, wrapping, and moves the
  // cursor past them.
  void Consume(uint8_t* out, uint32_t len);
  // Timer side: writes `bytes` (whole frames) at byte offset `at`, wrapping at the end.
  void Write(uint32_t at, const uint8_t* bytes, uint32_t len);
  // Silence in the whole ring.
  void Clear();

 private:
  std::vector<uint32_t> frames_;
  std::atomic<uint32_t> cursor_{0};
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
  AudioOutput(PlaybackEngine& engine, FrameRenderer render, AudioDevice* device);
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
  // Periods in which the device had already played past the start of the stretch to fill, or
  // the stretch exceeded the render cap: the device then plays stale audio for a while (an
  // overloaded machine). OverrunStart is the first stale byte's position in the stream the
  // device played since Start, or -1.
  int OverrunCount() const { return overruns_.load(std::memory_order_relaxed); }
  int64_t OverrunStart() const { return overrunStart_.load(std::memory_order_relaxed); }
  // Forgets the previous cursor, as a fresh start does (the next period renders 4096 bytes).
  void ResetCursorHistory() { previousCursor_ = -1; }

 private:
  void TimerLoop();

  PlaybackEngine& engine_;
  FrameRenderer render_;
  AudioDevice* device_;
  OutputRing ring_;
  int latency_ = kDefaultLatency;
  int64_t previousCursor_ = -1;
  std::array<std::atomic<int>, 16> cpuHistory_{};
  std::atomic<uint64_t> renderedBytes_{0};
  std::atomic<int64_t> firstCursor_{-1};
  std::atomic<int> overruns_{0};
  std::atomic<int64_t> overrunStart_{-1};
  uint64_t streamPos_ = 0;  // stream position of the previous cursor
  std::string reason_;
  bool running_ = false;
  bool deviceOpen_ = false;

  std::thread timer_;
  std::mutex timerMutex_;
  std::condition_variable timerWake_;
  bool stopTimer_ = false;
};

// The message for a StartAudio code (caption "bummer..."), with the system's reason.
std::string AudioStartMessage(int code, const std::string& reason);

}  // namespace sonimox

// The output ring, the 20 ms timer thread that keeps it filled, and the CPU meter.
#include "engine/audio_output.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace sonimox {

namespace {

// try_lock_for by polling try_lock: the same wait limit, and visible to ThreadSanitizer, which
// does not follow the timed wait of the library's timed mutex.
bool TryLockFor(std::recursive_timed_mutex& m, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!m.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return true;
}

}  // namespace

void OutputRing::Consume(uint8_t* out, uint32_t len) {
  const uint32_t count = len / kFrameBytes;
  const uint32_t total = kRingBytes / kFrameBytes;
  uint32_t f = cursor_.load(std::memory_order_acquire) / kFrameBytes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = std::atomic_ref<uint32_t>(frames_[f]).load(std::memory_order_relaxed);
    std::memcpy(out + i * kFrameBytes, &v, kFrameBytes);
    if (++f == total) f = 0;
  }
  if (len % kFrameBytes) std::memset(out + count * kFrameBytes, 0, len % kFrameBytes);
  cursor_.store(f * kFrameBytes, std::memory_order_release);
}

void OutputRing::Write(uint32_t at, const uint8_t* bytes, uint32_t len) {
  const uint32_t count = len / kFrameBytes;
  const uint32_t total = kRingBytes / kFrameBytes;
  uint32_t f = (at % kRingBytes) / kFrameBytes;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, bytes + i * kFrameBytes, kFrameBytes);
    std::atomic_ref<uint32_t>(frames_[f]).store(v, std::memory_order_relaxed);
    if (++f == total) f = 0;
  }
}

void OutputRing::Clear() {
  for (uint32_t& frame : frames_) std::atomic_ref<uint32_t>(frame).store(0, std::memory_order_relaxed);
}

AudioOutput::AudioOutput(PlaybackEngine& engine, FrameRenderer render, AudioDevice* device)
    : engine_(engine), render_(std::move(render)), device_(device) {}

AudioOutput::~AudioOutput() { Stop(); }

int AudioOutput::Start(int latency) {
  Stop();
  latency_ = latency;
  reason_.clear();
  ring_.Clear();
  ring_.SetCursor(0);
  previousCursor_ = -1;
  renderedBytes_ = 0;
  firstCursor_ = -1;
  overruns_ = 0;
  overrunStart_ = -1;
  streamPos_ = 0;
  if (device_) {
    const int code = device_->Open(ring_, reason_);
    if (code != 0) return code;
    deviceOpen_ = true;
  }
  {
    std::lock_guard<std::mutex> hold(timerMutex_);
    stopTimer_ = false;
  }
  timer_ = std::thread([this] { TimerLoop(); });
  running_ = true;
  return 0;
}

void AudioOutput::Stop() {
  if (timer_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(timerMutex_);
      stopTimer_ = true;
    }
    timerWake_.notify_all();
    timer_.join();
  }
  if (deviceOpen_ && device_) device_->Close();
  deviceOpen_ = false;
  running_ = false;
}

void AudioOutput::TimerLoop() {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  std::unique_lock<std::mutex> hold(timerMutex_);
  while (!stopTimer_) {
    next += std::chrono::milliseconds(kTimerPeriodMs);
    if (timerWake_.wait_until(hold, next, [this] { return stopTimer_; })) break;
    hold.unlock();
    TimerCallback();
    hold.lock();
    // After a long stall, do not fire a burst of periods to catch up: the next period makes up
    // the gap by itself.
    const auto now = Clock::now();
    if (now - next > std::chrono::milliseconds(10 * kTimerPeriodMs)) next = now;
  }
}

void AudioOutput::TimerCallback() {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  if (TryLockFor(engine_.lock, std::chrono::milliseconds(kLockWaitMs))) {
    FillOutput();
    engine_.lock.unlock();
  }
  const auto end = Clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(end - start).count();
  for (size_t i = 0; i + 1 < cpuHistory_.size(); ++i)
    cpuHistory_[i].store(cpuHistory_[i + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
  cpuHistory_.back().store(static_cast<int>(micros * 100 / (kTimerPeriodMs * 1000)), std::memory_order_relaxed);
}

void AudioOutput::Clear() { ring_.Clear(); }

uint32_t AudioOutput::FillOutput() {
  const uint32_t w = ring_.Cursor();
  uint32_t n;
  uint32_t d;
  if (previousCursor_ < 0) {
    n = kFirstPeriodBytes;
    d = w;
    if (firstCursor_.load(std::memory_order_relaxed) < 0) firstCursor_.store(w, std::memory_order_relaxed);
    streamPos_ = w;
  } else {
    const auto prev = static_cast<uint32_t>(previousCursor_);
    n = w >= prev ? w - prev : w + kRingBytes - prev;
    d = prev;
    if (n > std::min<uint32_t>(static_cast<uint32_t>(latency_), kRenderCapBytes)) {
      if (overruns_.fetch_add(1, std::memory_order_relaxed) == 0)
        overrunStart_.store(static_cast<int64_t>(streamPos_) + latency_, std::memory_order_relaxed);
    }
    streamPos_ += n;
  }
  d = (d + static_cast<uint32_t>(latency_)) % kRingBytes;
  previousCursor_ = w;
  n = std::min(n, kRenderCapBytes);
  n -= n % kFrameBytes;
  if (n == 0) return 0;
  const auto* mixed = reinterpret_cast<const uint8_t*>(render_(static_cast<int>(n / kFrameBytes)));
  ring_.Write(d, mixed, n);  // two regions when the stretch crosses the end
  renderedBytes_.fetch_add(n, std::memory_order_relaxed);
  return n;
}

std::array<int, 16> AudioOutput::CpuHistory() const {
  std::array<int, 16> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = cpuHistory_[i].load(std::memory_order_relaxed);
  return out;
}

int AudioOutput::CpuMean() const {
  int sum = 0;
  for (const auto& v : cpuHistory_) sum += v.load(std::memory_order_relaxed);
  return sum / 16;
}

std::string AudioStartMessage(int code, const std::string& reason) {
  const std::string why = reason.empty() ? std::string() : " (" + reason + ")";
  switch (code) {
    case 0: return {};
    case 1: return "Could not open the sound device: it is already in use" + why;
    case 2: return "Could not start the sound system" + why;
    case 3: return "Could not open the sound device" + why;
    case 4: return "The sound device does not accept 44100 Hz 16-bit stereo" + why;
    case 5: return "Could not make the sound buffer" + why;
    default: return "Unknown sound output error" + why;
  }
}

}  // namespace sonimox

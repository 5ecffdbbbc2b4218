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
  // Polls every 250 µs until the deadline, so it can return up to one poll late; on true the
  // caller holds the recursive mutex once and must unlock it once.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!m.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
  }
  return true;
}

}  // namespace

// Restarts the stream at offset c: with written_ back at 0, Consume counts no dropout until the
// timer's first MarkWritten, and the dropout figures start over.
void OutputRing::SetCursor(uint32_t c) {
  consumed_.store(c % kRingBytes, std::memory_order_release);
  written_.store(0, std::memory_order_release);
  dropouts_.store(0, std::memory_order_relaxed);
  firstDropout_.store(-1, std::memory_order_relaxed);
  staleRead_ = false;
}

void OutputRing::Consume(uint8_t* out, uint32_t len) {
  const uint32_t count = len / kFrameBytes;
  const uint32_t total = kRingBytes / kFrameBytes;
  const uint64_t from = consumed_.load(std::memory_order_relaxed);  // only this side moves it
  const uint64_t to = from + uint64_t(count) * kFrameBytes;
  // Acquire: frames below the mark were stored before it was published.
  const uint64_t written = written_.load(std::memory_order_acquire);
  // A read is stale when its end passes the written mark. A run of consecutive stale reads counts
  // as one dropout, and only the first dropout records its position, the later of the read's start
  // and the mark. Example: from 1000, to 1400, written 1200 records 1200.
  const bool stale = written != 0 && to > written;
  if (stale && !staleRead_ && dropouts_.fetch_add(1, std::memory_order_relaxed) == 0)
    firstDropout_.store(int64_t(std::max(from, written)), std::memory_order_relaxed);
  staleRead_ = stale;
  uint32_t f = uint32_t(from % kRingBytes) / kFrameBytes;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t v = std::atomic_ref<uint32_t>(frames_[f]).load(std::memory_order_relaxed);
    std::memcpy(out + i * kFrameBytes, &v, kFrameBytes);
    if (++f == total) f = 0;
  }
  // A trailing partial frame is filled with zeros rather than read from the ring.
  if (len % kFrameBytes) std::memset(out + count * kFrameBytes, 0, len % kFrameBytes);
  lastRead_.store(len, std::memory_order_relaxed);
  // Stored last, after the frames were copied out, so a timer period that reads this cursor sees
  // all of them consumed.
  consumed_.store(to, std::memory_order_release);
}

void OutputRing::MarkWritten(uint64_t end) {
  // Only the timer side stores written_, so a relaxed load suffices; a smaller end leaves the mark
  // unchanged.
  if (end > written_.load(std::memory_order_relaxed)) written_.store(end, std::memory_order_release);
}

void OutputRing::Write(uint32_t at, const uint8_t* bytes, uint32_t len) {
  const uint32_t count = len / kFrameBytes;
  const uint32_t total = kRingBytes / kFrameBytes;
  // A byte offset inside a frame is truncated to that frame's start, and a trailing partial frame
  // of len is not written.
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

AudioOutput::AudioOutput(PlaybackEngine& engine, FrameRenderer render, AudioDevice* device,
                         TimerThreadSupport* support)
    : engine_(engine), render_(std::move(render)), device_(device), support_(support) {}

AudioOutput::~AudioOutput() { Stop(); }

// Resets every figure and the ring before opening the device; if Open fails the code is returned
// at once, with no timer started and the device not marked open.
int AudioOutput::Start(int latency) {
  Stop();
  latency_ = latency;
  reason_.clear();
  ring_.Clear();
  ring_.SetCursor(0);
  previousCursor_ = -1;
  renderedBytes_ = 0;
  firstCursor_ = -1;
  capGaps_ = 0;
  firstGap_ = -1;
  streamPos_ = 0;
  periods_ = 0;
  for (auto& l : lateness_) l = 0;
  worstLateness_ = 0;
  worstLockWait_ = 0;
  lockMisses_ = 0;
  worstRender_ = 0;
  pageFaults_ = 0;
  worstPeriodFaults_ = 0;
  worstConsumed_ = 0;
  if (device_) {
    const int code = device_->Open(ring_, reason_);
    if (code != 0) return code;
    deviceOpen_ = true;
  }
  {
    std::lock_guard<std::mutex> hold(timerMutex_);
    stopTimer_ = false;
    timerStarted_ = false;
  }
  timer_ = std::thread([this] { TimerLoop(); });
  scheduling_ = {};
  if (support_) {
    // The timer thread runs meanwhile; it is promoted from here so that it does no I/O itself.
    std::unique_lock<std::mutex> hold(timerMutex_);
    // Waits for TimerLoop to set timerStarted_, so the thread exists and has run
    // TimerThreadStarted before it is promoted.
    timerWake_.wait(hold, [this] { return timerStarted_; });
    hold.unlock();
    scheduling_ = support_->PromoteTimerThread();
  }
  running_ = true;
  return 0;
}

void AudioOutput::Stop() {
  // The device stops first: a device that went on reading after the timer stopped would play
  // whatever the ring held from a lap before.
  if (deviceOpen_ && device_) device_->Close();
  deviceOpen_ = false;
  // Setting stopTimer_ under timerMutex_ and notifying wakes the loop's wait_until at once instead
  // of at its next due time.
  if (timer_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(timerMutex_);
      stopTimer_ = true;
    }
    timerWake_.notify_all();
    timer_.join();
  }
  running_ = false;
}

void AudioOutput::TimerLoop() {
  using Clock = std::chrono::steady_clock;
  if (support_) support_->TimerThreadStarted();
  // The loop holds timerMutex_ except while a period runs, so stopTimer_ is only read under the
  // lock.
  std::unique_lock<std::mutex> hold(timerMutex_);
  timerStarted_ = true;
  timerWake_.notify_all();
  auto next = Clock::now();
  while (!stopTimer_) {
    // Due times accumulate from the first one rather than from each wake-up, so the periods do not
    // drift by their lateness.
    next += std::chrono::milliseconds(kTimerPeriodMs);
    if (timerWake_.wait_until(hold, next, [this] { return stopTimer_; })) break;
    hold.unlock();
    const auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - next).count();
    const int lateUs = int(std::clamp<int64_t>(late, 0, 1 << 30));
    size_t bucket = 0;
    while (lateUs > TimerFigures::kLateLimitsUs[bucket]) ++bucket;
    lateness_[bucket].fetch_add(1, std::memory_order_relaxed);
    KeepWorst(worstLateness_, lateUs);
    TimerCallback();
    hold.lock();
    // After a long stall, do not fire a burst of periods to catch up: the next period makes up
    // the gap by itself.
    const auto now = Clock::now();
    if (now - next > std::chrono::milliseconds(10 * kTimerPeriodMs)) next = now;
  }
}

void AudioOutput::KeepWorst(std::atomic<int>& worst, int value) {
  if (value > worst.load(std::memory_order_relaxed)) worst.store(value, std::memory_order_relaxed);
}

void AudioOutput::TimerCallback() {
  using Clock = std::chrono::steady_clock;
  auto micros = [](Clock::duration d) {
    return int(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  };
  const uint64_t faultsBefore = support_ ? support_->ThreadPageFaults() : 0;
  const auto start = Clock::now();
  Clock::time_point locked, end;
  // On a miss FillOutput is skipped and previousCursor_ stays put, so the next period measures and
  // renders the stretch of both periods together, within the render cap.
  if (TryLockFor(engine_.lock, std::chrono::milliseconds(kLockWaitMs))) {
    locked = Clock::now();
    FillOutput();
    engine_.lock.unlock();
    end = Clock::now();
    KeepWorst(worstRender_, micros(end - locked));
  } else {
    end = locked = Clock::now();
    lockMisses_.fetch_add(1, std::memory_order_relaxed);
  }
  KeepWorst(worstLockWait_, micros(locked - start));
  if (support_) {
    const uint64_t faults = support_->ThreadPageFaults() - faultsBefore;
    pageFaults_.fetch_add(faults, std::memory_order_relaxed);
    KeepWorst(worstPeriodFaults_, int(std::min<uint64_t>(faults, 1 << 30)));
  }
  periods_.fetch_add(1, std::memory_order_relaxed);
  for (size_t i = 0; i + 1 < cpuHistory_.size(); ++i)
    cpuHistory_[i].store(cpuHistory_[i + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
  // The period's share in percent, counting the lock wait as well as the render. Example: 5000 µs
  // × 100 / 20000 = 25. The oldest of the 16 entries was shifted out just above.
  cpuHistory_.back().store(micros(end - start) * 100 / (kTimerPeriodMs * 1000), std::memory_order_relaxed);
}

void AudioOutput::Clear() { ring_.Clear(); }

// The first period after a start or ResetCursorHistory renders kFirstPeriodBytes at the cursor
// plus latency. Each later one renders exactly the bytes the cursor moved since the previous
// period, at the previous cursor plus latency, so each write continues where the last one ended.
uint32_t AudioOutput::FillOutput() {
  const uint64_t consumed = ring_.Consumed();
  const auto w = uint32_t(consumed % kRingBytes);
  uint32_t n;
  uint32_t d;
  uint64_t start;  // stream position of the stretch written now
  if (previousCursor_ < 0) {
    n = kFirstPeriodBytes;
    d = w;
    if (firstCursor_.load(std::memory_order_relaxed) < 0) firstCursor_.store(w, std::memory_order_relaxed);
    streamPos_ = consumed;
    start = streamPos_ + uint64_t(latency_);
  } else {
    const auto prev = static_cast<uint32_t>(previousCursor_);
    // The distance the cursor moved, across the wrap. Example: prev 528000, w 1000 gives 1000 +
    // 528896 − 528000 = 1896 bytes.
    n = w >= prev ? w - prev : w + kRingBytes - prev;
    d = prev;
    start = streamPos_ + uint64_t(latency_);
    streamPos_ += n;
    if (n > worstConsumed_.load(std::memory_order_relaxed))
      worstConsumed_.store(n, std::memory_order_relaxed);
    // Past the cap the stretch is cut short: the rest of it keeps stale audio.
    if (n > kRenderCapBytes && capGaps_.fetch_add(1, std::memory_order_relaxed) == 0)
      firstGap_.store(int64_t(start + kRenderCapBytes), std::memory_order_relaxed);
  }
  d = (d + static_cast<uint32_t>(latency_)) % kRingBytes;
  previousCursor_ = w;
  // Capped first, then cut to whole frames, since the ring is written by whole frames only.
  n = std::min(n, kRenderCapBytes);
  n -= n % kFrameBytes;
  if (n == 0) return 0;
  const auto* mixed = reinterpret_cast<const uint8_t*>(render_(static_cast<int>(n / kFrameBytes)));
  ring_.Write(d, mixed, n);  // two regions when the stretch crosses the end
  // start is the stream position of offset d, so the mark moves to the end of what was just
  // written; Consume compares its reads against it.
  ring_.MarkWritten(start + n);
  renderedBytes_.fetch_add(n, std::memory_order_relaxed);
  return n;
}

// The earlier of the ring's first stale read and the first cap gap, ignoring whichever is -1; -1
// when neither happened.
int64_t AudioOutput::DropoutStart() const {
  const int64_t a = ring_.FirstDropout();
  const int64_t b = firstGap_.load(std::memory_order_relaxed);
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

TimerFigures AudioOutput::Figures() const {
  constexpr auto r = std::memory_order_relaxed;
  TimerFigures f;
  f.periods = periods_.load(r);
  for (size_t i = 0; i < f.lateness.size(); ++i) f.lateness[i] = lateness_[i].load(r);
  f.worstLatenessUs = worstLateness_.load(r);
  f.worstLockWaitUs = worstLockWait_.load(r);
  f.lockMisses = lockMisses_.load(r);
  f.worstRenderUs = worstRender_.load(r);
  f.pageFaults = pageFaults_.load(r);
  f.worstPeriodFaults = worstPeriodFaults_.load(r);
  f.worstConsumedBytes = worstConsumed_.load(r);
  f.deviceReadBytes = ring_.LastReadBytes();
  f.dropouts = Dropouts();
  return f;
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

// The kind alone chooses the text; the priority appears only for the two real-time kinds.
std::string TimerSchedulingText(const TimerScheduling& scheduling) {
  switch (scheduling.kind) {
    case TimerScheduling::Kind::fifo:
      return "The sound timer runs at real-time priority " + std::to_string(scheduling.priority) +
             " (SCHED_FIFO).";
    case TimerScheduling::Kind::realtimeKit:
      return "The sound timer runs at real-time priority " + std::to_string(scheduling.priority) +
             " (granted by RealtimeKit).";
    case TimerScheduling::Kind::normal:
      break;
  }
  return "The sound timer runs at normal priority: real-time scheduling was refused, so a busy machine "
         "may cause dropouts at low latency.";
}

std::string AudioStartMessage(int code, const std::string& reason) {
  const std::string why = reason.empty() ? std::string() : " (" + reason + ")";
  switch (code) {
    // Code 0 yields an empty message; codes outside 0..5 still get the reason appended.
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

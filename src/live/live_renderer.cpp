// The live render: blocks split at their events, mixed straight through at 44100 Hz or through
// the streaming converter at any other rate, under a lock that is only ever tried.
#include "live/live_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace sonimox {

namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;  // int16 to the hosts' -1..1 floats, exactly

void KeepWorst(std::atomic<int>& worst, int value) {
  int seen = worst.load(std::memory_order_relaxed);
  while (value > seen && !worst.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
  }
}

}  // namespace

LiveRenderer::LiveRenderer(PlaybackEngine& engine, MixerState& mixer, LiveEventHandler* handler)
    : engine_(engine),
      mixer_(mixer),
      handler_(handler),
      pending_(std::make_unique<std::array<int16_t, 2 * kPendingFrames>>()) {}

LiveRenderer::~LiveRenderer() = default;

bool LiveRenderer::Prepare(int hostRate, std::string& reason) {
  ready_ = false;
  resampling_ = hostRate != kOutputRate;
  if (resampling_ && !resampler_.Prepare(hostRate, reason)) return false;
  hostRate_ = hostRate;
  engineFrames_ = hostFrames_ = 0;
  pendingCount_ = 0;
  carriedCount_ = 0;
  ready_ = true;
  return true;
}

LiveFigures LiveRenderer::Figures() const {
  LiveFigures f;
  f.blocks = blocks_.load(std::memory_order_relaxed);
  f.lockMisses = lockMisses_.load(std::memory_order_relaxed);
  f.droppedEvents = droppedEvents_.load(std::memory_order_relaxed);
  f.worstLockWaitUs = worstLockWaitUs_.load(std::memory_order_relaxed);
  f.lateFrames = lateFrames_.load(std::memory_order_relaxed);
  return f;
}

// Only ever tried, never waited for: a user-interface edit holds the lock for microseconds, so
// trying again for a part of the block usually gets it in time and the block is rendered after
// the edit. What holds it longer (a load, a screen change) restarts or silences the output
// anyway.
bool LiveRenderer::TryLock(int frames) {
  if (engine_.lock.try_lock()) return true;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const auto budget =
      std::chrono::nanoseconds(int64_t(double(frames) * 1e9 / double(hostRate_) * lockWaitShare_));
  for (;;) {
    std::this_thread::yield();
    const bool got = engine_.lock.try_lock();
    const auto waited = Clock::now() - start;
    if (got || waited >= budget) {
      KeepWorst(worstLockWaitUs_, int(std::chrono::duration_cast<std::chrono::microseconds>(waited).count()));
      return got;
    }
  }
}

void LiveRenderer::Miss(int frames, const LiveEvent* events, int eventCount, float* left, float* right) {
  std::fill(left, left + frames, 0.0f);
  std::fill(right, right + frames, 0.0f);
  lockMisses_.fetch_add(1, std::memory_order_relaxed);
  for (int i = 0; i < eventCount; ++i) {
    if (carriedCount_ < kCarriedEvents)
      carried_[size_t(carriedCount_++)] = events[i].message;
    else
      droppedEvents_.fetch_add(1, std::memory_order_relaxed);
  }
}

void LiveRenderer::ApplyEvent(uint32_t message) {
  if (handler_ != nullptr) handler_->Apply(engine_, message);
}

void LiveRenderer::Render(int frames, const LiveEvent* events, int eventCount, float* left, float* right) {
  if (frames <= 0) return;
  blocks_.fetch_add(1, std::memory_order_relaxed);
  if (!ready_) {
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    return;
  }
  if (!TryLock(frames)) return Miss(frames, events, eventCount, left, right);
  EngineLock hold(engine_.lock, std::adopt_lock);
  for (int i = 0; i < carriedCount_; ++i) ApplyEvent(carried_[size_t(i)]);
  carriedCount_ = 0;
  if (resampling_) return RenderResampled(frames, events, eventCount, left, right);

  int at = 0;
  for (int i = 0; i < eventCount; ++i) {
    const int frame =
        std::clamp(int(std::min<uint32_t>(events[i].frame, uint32_t(frames - 1))), at, frames - 1);
    MixDirect(at, frame, left, right);
    ApplyEvent(events[i].message);
    at = frame;
  }
  MixDirect(at, frames, left, right);
  engineFrames_ += frames;
  hostFrames_ += frames;
}

void LiveRenderer::MixDirect(int from, int to, float* left, float* right) {
  while (from < to) {
    const int n = std::min(to - from, kChunkFrames);
    MixFramesInto(engine_, mixer_, n, chunk_.data());
    for (int i = 0; i < n; ++i) {
      left[from + i] = float(chunk_[size_t(2 * i)]) * kSampleScale;
      right[from + i] = float(chunk_[size_t(2 * i + 1)]) * kSampleScale;
    }
    from += n;
  }
}

void LiveRenderer::RenderResampled(int frames, const LiveEvent* events, int eventCount, float* left,
                                   float* right) {
  blockLeft_ = left;
  blockRight_ = right;
  blockFrames_ = frames;
  made_ = 0;
  // An event at frame f of the block is applied at the engine frame whose sound the converter
  // puts LatencyFrames after f: the frames before it are mixed first.
  int at = 0;
  for (int i = 0; i < eventCount; ++i) {
    at = std::clamp(int(std::min<uint32_t>(events[i].frame, uint32_t(frames - 1))), at, frames - 1);
    MixUntil(resampler_.InputFor(hostFrames_ + at));
    ApplyEvent(events[i].message);
  }
  MixUntil(resampler_.InputFor(hostFrames_ + frames));
  Convert();
  if (made_ < frames) {
    // More input than the measured lag: mix on, frame by frame, rather than leave a gap.
    lateFrames_.fetch_add(uint64_t(frames - made_), std::memory_order_relaxed);
    for (int extra = 0; extra < 64 && made_ < frames; ++extra) {
      MixUntil(engineFrames_ + 1);
      Convert();
    }
    std::fill(left + made_, left + frames, 0.0f);
    std::fill(right + made_, right + frames, 0.0f);
  }
  hostFrames_ += made_;
}

void LiveRenderer::MixUntil(int64_t target) {
  int16_t* pending = pending_->data();
  while (engineFrames_ < target) {
    if (pendingCount_ == kPendingFrames) {
      Convert();
      if (pendingCount_ == kPendingFrames) return;  // the block is full: nothing can take more
    }
    const int n = int(std::min<int64_t>(target - engineFrames_, kPendingFrames - pendingCount_));
    MixFramesInto(engine_, mixer_, n, pending + 2 * pendingCount_);
    pendingCount_ += n;
    engineFrames_ += n;
  }
}

void LiveRenderer::Convert() {
  int16_t* pending = pending_->data();
  for (;;) {
    size_t made = 0;
    const size_t taken = resampler_.Process(pending, size_t(pendingCount_), blockLeft_ + made_,
                                            blockRight_ + made_, size_t(blockFrames_ - made_), made);
    made_ += int(made);
    if (taken > 0) {
      pendingCount_ -= int(taken);
      std::memmove(pending, pending + 2 * taken, size_t(pendingCount_) * 2 * sizeof(int16_t));
    }
    if (taken == 0 && made == 0) return;
  }
}

}  // namespace sonimox

// Rendering inside a host's real-time callback (a JACK process callback, an LV2 plugin's run()):
// exactly the frames asked for, MIDI events applied at their frame, the engine's 44100 Hz
// converted to the host's rate as one stream.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "live/stream_resampler.h"

namespace sonimox {

// A MIDI short message at a frame of the block being rendered.
struct LiveEvent {
  uint32_t frame = 0;    // frame within the block, at the host's rate
  uint32_t message = 0;  // status in bits 0..7, data bytes in 8..15 and 16..23 (PackMidiMessage)
};

// What a live render does with the messages of its blocks. Called on the rendering thread with
// the engine lock held; must allocate nothing and wait for nothing.
class LiveEventHandler {
 public:
  virtual ~LiveEventHandler() = default;
  virtual void Apply(PlaybackEngine& engine, uint32_t message) = 0;
};

// How the blocks went; read from any thread.
struct LiveFigures {
  uint64_t blocks = 0;
  // Blocks given as silence because the engine lock stayed busy; their events were applied at
  // the start of the next block rendered (the engine's time stood still meanwhile).
  uint64_t lockMisses = 0;
  uint64_t droppedEvents = 0;  // events beyond what a run of missed blocks can keep
  int worstLockWaitUs = 0;
  // Output frames that needed more input than the converter's measured lag foresaw (never seen;
  // each would shift the timing by an input frame).
  uint64_t lateFrames = 0;
};

class LiveRenderer {
 public:
  // The mixer must have been started (StartMixer) before the first block. `handler` may be null:
  // events are then ignored.
  LiveRenderer(PlaybackEngine& engine, MixerState& mixer, LiveEventHandler* handler);
  ~LiveRenderer();
  LiveRenderer(const LiveRenderer&) = delete;
  LiveRenderer& operator=(const LiveRenderer&) = delete;

  // Not real time (it may allocate): renders for a host running at `hostRate` frames per second
  // from now on, starting a new stream. At 44100 Hz the engine's frames are the host's; at any
  // other rate a converter is made. Must not run beside Render. Returns false with a reason when
  // the rate cannot be served.
  bool Prepare(int hostRate, std::string& reason);
  int HostRate() const { return hostRate_; }

  // Real time: renders `frames` frames (any number, 0 included) into `left` and `right`. The
  // events must come in frame order (an event before its predecessor counts as at its frame; one
  // at or beyond `frames` as at the last frame). The engine lock is tried without blocking for
  // up to lockWaitShare of the block's duration; if it stays busy the block is silence and its
  // events wait for the next block.
  void Render(int frames, const LiveEvent* events, int eventCount, float* left, float* right);

  // Frames between an event and the start of its sound in the output: 0 at 44100 Hz; at other
  // rates the converter's lag. The event lands on the engine frame at or after that time, so its
  // sound starts up to one engine frame (rate / 44100 output frames) later still.
  int LatencyFrames() const { return resampling_ ? resampler_.LagFrames() : 0; }

  // The share of a block's duration that Render may spend trying the engine lock; 1/4 unless set.
  void SetLockWaitShare(double share) { lockWaitShare_ = share; }

  LiveFigures Figures() const;

 private:
  static constexpr int kChunkFrames = 1024;    // engine frames mixed per MixFrames call
  static constexpr int kPendingFrames = 8192;  // engine frames waiting for the converter
  static constexpr int kCarriedEvents = 1024;  // events kept through missed blocks

  bool TryLock(int frames);
  void Miss(int frames, const LiveEvent* events, int eventCount, float* left, float* right);
  void ApplyEvent(uint32_t message);
  // 44100 Hz: mixes output frames [from, to) of the block straight into the host's buffers.
  void MixDirect(int from, int to, float* left, float* right);
  // Other rates: mixes engine frames until `target` have been mixed since Prepare.
  void MixUntil(int64_t target);
  // Hands the frames waiting to the converter, whose output goes to the block from `made_` on.
  void Convert();
  void RenderResampled(int frames, const LiveEvent* events, int eventCount, float* left, float* right);

  PlaybackEngine& engine_;
  MixerState& mixer_;
  LiveEventHandler* handler_;
  int hostRate_ = kOutputRate;
  bool ready_ = false;  // prepared: until then blocks are silence
  bool resampling_ = false;
  StreamResampler resampler_;
  double lockWaitShare_ = 0.25;

  // Since Prepare: engine frames mixed, and output frames given to the host from the stream.
  int64_t engineFrames_ = 0;
  int64_t hostFrames_ = 0;

  std::array<int16_t, 2 * kChunkFrames> chunk_{};
  std::unique_ptr<std::array<int16_t, 2 * kPendingFrames>> pending_;
  int pendingCount_ = 0;
  // The block being converted: its buffers, its length and the frames written so far.
  float* blockLeft_ = nullptr;
  float* blockRight_ = nullptr;
  int blockFrames_ = 0;
  int made_ = 0;

  std::array<uint32_t, kCarriedEvents> carried_{};
  int carriedCount_ = 0;

  std::atomic<uint64_t> blocks_{0}, lockMisses_{0}, droppedEvents_{0}, lateFrames_{0};
  std::atomic<int> worstLockWaitUs_{0};
};

}  // namespace sonimox

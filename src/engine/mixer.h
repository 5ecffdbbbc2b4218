// The mixer: renders the voices into 16-bit stereo frames, with echo, amplification and the
// crossfade at each tick, and drives the engine's ticks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"

namespace sonimox {

inline constexpr int kMixBufferFrames = 22050;  // most frames one MixFrames call renders
inline constexpr int kEchoLineLength = 65536;   // entries of each echo delay line
inline constexpr int kFadeFrames = 50;          // frames rendered ahead at a tick for the crossfade
inline constexpr int kFadeSamples = 2 * kFadeFrames;
inline constexpr int kClipLevel = 32760;  // output samples are limited to +-kClipLevel

namespace mixing {
struct Segment;  // inside the mixer: the voices' settings for a segment (mixer.cpp)
}

// State the mixer keeps between calls. Large (about 400 KB): make it on the heap.
struct MixerState {
  MixerState();
  ~MixerState();
  MixerState(MixerState&&) noexcept;
  MixerState& operator=(MixerState&&) noexcept;

  // Output of the last MixFrames call: frame k is entries 2k (left) and 2k + 1 (right).
  std::vector<int16_t> mixBuffer;
  // Echo delay lines, 65536 entries each; echoIndex is the current position.
  std::vector<int16_t> echoBufferLeft;
  std::vector<int16_t> echoBufferRight;
  uint16_t echoIndex = 0;
  // Per-channel wave read position, 8.8 fixed point (point index in the high byte). Never reset
  // by notes, only when audio starts.
  std::array<uint16_t, kChannels> wavePhase{};
  // Interleaved left/right samples of the frames rendered ahead at the last tick.
  std::array<int16_t, kFadeSamples> fadeBuffer{};
  // Next output sample to crossfade; kFadeSamples or more means no crossfade is running.
  int16_t fadePos = kFadeSamples;
  // The voices' settings, kept from call to call so that a wave that did not change since the
  // last segment is not prepared again. Holds nothing the output depends on.
  std::unique_ptr<mixing::Segment> segment;
};

// The mixer's part of starting the audio output: builds the frequency table, zeroes the echo
// lines, echoIndex and every wavePhase, sets frameCountdown to 2200 and samplesPerTick from the
// current Subsong's tempo (2200 for a tempo of 0). Needs no sound device.
void StartMixer(PlaybackEngine& engine, MixerState& mixer);

// Zeroes both echo lines (part of clearing the audio output).
void ClearEchoLines(MixerState& mixer);

// Renders `count` frames (at most kMixBufferFrames; a larger count renders that many) into the
// start of mixer.mixBuffer and calls EngineTick every samplesPerTick frames. Call with the engine
// lock held. Integer arithmetic only; allocates nothing.
void MixFrames(PlaybackEngine& engine, MixerState& mixer, int count);
// The same into `out` (room for 2 x count samples) in place of mixer.mixBuffer.
void MixFramesInto(PlaybackEngine& engine, MixerState& mixer, int count, int16_t* out);

}  // namespace sonimox

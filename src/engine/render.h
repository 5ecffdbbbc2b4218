// Render to disk: plays a Subsong from its start through the mixer into a 44100 Hz 16-bit stereo
// WAV byte stream, as fast as the machine allows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/engine.h"
#include "engine/mixer.h"
#include "engine/song_length.h"
#include "engine/sound_output.h"

namespace sonimox {

inline constexpr int kWavHeaderBytes = 44;
inline constexpr int kBytesPerSecond = 176400;  // 44100 frames of 4 bytes
inline constexpr int kRenderChunkFrames = 22050;
inline constexpr int kMinRenderSeconds = 1;
inline constexpr int kMaxRenderSeconds = 3600;
inline constexpr int kDefaultRenderSeconds = 10;
// A render until the song ends stops at the cap, and its echo tail lasts at most kMaxTailSeconds.
inline constexpr int kRenderCapSeconds = kMaxRenderSeconds;
inline constexpr int kMaxTailSeconds = 10;
inline constexpr int kMaxRenderLoops = 99;

// The canonical 44-byte RIFF WAVE header for `seconds` of 44100 Hz 16-bit stereo.
std::array<uint8_t, kWavHeaderBytes> WavHeader(int seconds);
// The same for a number of frames (at most kRenderCapSeconds + kMaxTailSeconds of them).
std::array<uint8_t, kWavHeaderBytes> WavHeaderForFrames(int64_t frames);

// Receives the file's bytes in order; returns false when they could not be written.
using WavSink = std::function<bool(const uint8_t* data, size_t size)>;
// Gives interleaved stereo samples to `sink` as the WAV file's little-endian bytes.
bool WriteWavSamples(const WavSink& sink, const int16_t* samples, size_t frames);
// Told after each rendered chunk of 22050 frames; returning false cancels the render.
using RenderProgress = std::function<bool(int chunksDone, int chunksTotal)>;

enum class RenderStatus {
  ok,
  badLength,
  writeFailed,
  cancelled,
  noStart,       // until the end: play cannot start (the start lies beyond a channel's layout)
  loopNotFound,  // until the end: the loop position lies beyond a channel's layout
  neverEnds,     // until the end: the song position passes the end position without meeting it
};

// How long a render runs: a number of seconds, or until the song ends. The song ends at its end
// position, or at the loops-th jump back to its loop position; its voices then stop and the echo
// rings on until it falls silent (at most kMaxTailSeconds). A song longer than kRenderCapSeconds
// is cut there.
struct RenderLength {
  bool untilEnd = false;
  int seconds = kDefaultRenderSeconds;  // 1..3600, without untilEnd
  int loops = 1;                        // 1..kMaxRenderLoops, with untilEnd
  static RenderLength Seconds(int s) { return {false, s, 1}; }
  static RenderLength UntilEnd(int loops = 1) { return {true, 0, loops}; }
};

// What a render will play, worked out before it starts: the song's length from the sequencer,
// and the frames of song the render holds before its echo tail.
struct RenderPlan {
  RenderStatus status = RenderStatus::ok;  // ok, badLength, noStart, loopNotFound or neverEnds
  SongLength length;                       // until the end: the song's
  int64_t songFrames = 0;                  // the frames before the tail (the first tick's wait included)
  bool capped = false;                     // the song was cut at kRenderCapSeconds
  bool tail = false;                       // an echo tail follows
};
// The plan for the current Subsong with the engine and mixer as they stand (lock held).
RenderPlan PlanRender(const PlaybackEngine& engine, const RenderLength& length);

// Receives the render's frames in order, 2 x frames interleaved samples; false when they could
// not be written.
using FrameSink = std::function<bool(const int16_t* samples, size_t frames)>;

struct RenderResult {
  RenderStatus status = RenderStatus::ok;
  int64_t frames = 0;  // frames given to the sink
};

// Starts song play of the current Subsong (the caller holds the engine lock), renders by the
// plan into `sink` (nothing when the plan says the song never ends) and stops song play again.
// Progress counts chunks of 22050 frames of the song and one more for the tail.
RenderResult RenderFrames(PlaybackEngine& engine, MixerState& mixer, const RenderPlan& plan,
                          const FrameSink& sink, const RenderProgress& progress = {});

// Starts song play of the current Subsong (the caller holds the engine lock), writes the header,
// then 2 x seconds chunks of 22050 mixed frames, and stops song play again (the position returns
// to the start position). seconds must lie in 1..3600. Sounding voices are left as they are: the
// render command resets the channels and clears the echo lines before and after.
RenderStatus RenderToWav(PlaybackEngine& engine, MixerState& mixer, int seconds, const WavSink& sink,
                         const RenderProgress& progress = {});

// What the engine and mixer hold at the start of a render that the render changes: restored
// before each of several renders, they start alike (a mix and its stems).
struct RenderStart {
  uint16_t frameCountdown = 0, samplesPerTick = 0;
  RandomSource random;
  uint16_t echoIndex = 0;
  std::array<uint16_t, kChannels> wavePhase{};
  std::array<int16_t, kFadeSamples> fadeBuffer{};
  int16_t fadePos = 0;
  static RenderStart Take(const PlaybackEngine& engine, const MixerState& mixer);
  void Restore(PlaybackEngine& engine, MixerState& mixer) const;
};

// The Render to Disk command without its dialogs, on the current Subsong: takes the engine lock,
// clears the echo lines and resets the channels, RenderToWav, then clears and resets again so
// that no note of the rendering keeps sounding.
RenderStatus RenderCommand(PlaybackEngine& engine, MixerState& mixer, int seconds, const WavSink& sink,
                           const RenderProgress& progress = {});

// The mixer Render to Disk continues from: the sound output's own, or, for an output without one,
// a mixer made in `own` and prepared as starting audio would, keeping the tick countdown and tick
// length that were running. Call with the engine lock held.
MixerState& MixerForRender(PlaybackEngine& engine, SoundOutput& output, std::unique_ptr<MixerState>& own);

}  // namespace sonimox

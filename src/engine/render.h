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
#include "engine/sound_output.h"

namespace sonimox {

inline constexpr int kWavHeaderBytes = 44;
inline constexpr int kBytesPerSecond = 176400;  // 44100 frames of 4 bytes
inline constexpr int kRenderChunkFrames = 22050;
inline constexpr int kMinRenderSeconds = 1;
inline constexpr int kMaxRenderSeconds = 3600;
inline constexpr int kDefaultRenderSeconds = 10;

// The canonical 44-byte RIFF WAVE header for `seconds` of 44100 Hz 16-bit stereo.
std::array<uint8_t, kWavHeaderBytes> WavHeader(int seconds);

// Receives the file's bytes in order; returns false when they could not be written.
using WavSink = std::function<bool(const uint8_t* data, size_t size)>;
// Told after each rendered chunk of 22050 frames; returning false cancels the render.
using RenderProgress = std::function<bool(int chunksDone, int chunksTotal)>;

enum class RenderStatus { ok, badLength, writeFailed, cancelled };

// Starts song play of the current Subsong (the caller holds the engine lock), writes the header,
// then 2 x seconds chunks of 22050 mixed frames, and stops song play again (the position returns
// to the start position). seconds must lie in 1..3600. Sounding voices are left as they are: the
// render command resets the channels and clears the echo lines before and after.
RenderStatus RenderToWav(PlaybackEngine& engine, MixerState& mixer, int seconds, const WavSink& sink,
                         const RenderProgress& progress = {});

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

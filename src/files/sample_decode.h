// Samples in every form but the plain one (mono 16-bit PCM WAV at 44100 Hz): any WAV (8, 16, 24
// and 32-bit, float, extensible, any rate and channel count), AIFF, FLAC and Ogg Vorbis, decoded by
// libsndfile; the channels are averaged, the rate converted to 44100 Hz by libsoxr and the frames
// rounded to 16 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sonimox {

// The longest sample the Song holds: its size in bytes is a 32-bit number.
inline constexpr int64_t kMaxSampleFrames = INT32_MAX / 2;

struct DecodedSample {
  std::vector<int16_t> frames;  // mono, 16-bit, 44100 Hz
  std::string form;             // what the file held: "stereo 48000 Hz 24-bit", "FLAC mono 44100 Hz 16-bit"
  std::string problem;          // why it was refused
};

// Decodes a file image. Returns a code of files/wav_file.h (kWavOk, kWavNotValid, kWavNotReadable,
// kWavOutOfMemory); on a refusal `out.problem` says why and the frames are empty.
int DecodeSampleImage(const uint8_t* image, size_t length, DecodedSample& out);

// Mono frames recorded at `rate` Hz made 44100 Hz frames; false when that cannot be done (no memory,
// a rate the converter refuses).
bool ConvertTo44100(const std::vector<float>& in, double rate, std::vector<float>& out);

// A sample value in -1..1 (beyond it: clipped) as a 16-bit frame, rounded to the nearest.
int16_t FrameOf(float value);

// "mono", "stereo" or "N-channel".
std::string ChannelsText(int channels);

}  // namespace sonimox

// The engine's 44100 Hz 16-bit stereo converted to a host's rate as a stream, through
// libsamplerate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct SRC_STATE_tag;

namespace sonimox {

// Output frame k of the stream holds the sound of input time k x 44100 / rate: the converter
// keeps the timing of what it is fed. To give that frame it needs input a little beyond that
// time; LagFrames says how far (in output frames), so that a render knows how many input frames
// make a block of output. libsamplerate's fastest band-limited (sinc) converter keeps that lag at
// about 20 input frames (0.45 ms) at every rate, and its streaming calls allocate nothing.
// (libsoxr's low quality lags as little at 48 and 96 kHz, but 350 to 3000 frames at 22.05, 32,
// 88.2, 176.4 and 192 kHz, where it runs block-wise stages; only its cubic interpolation lags
// less everywhere, and that images the engine's upper octave back into the audible range.)
class StreamResampler {
 public:
  StreamResampler() = default;
  ~StreamResampler();
  StreamResampler(const StreamResampler&) = delete;
  StreamResampler& operator=(const StreamResampler&) = delete;

  // Not real time (allocates): makes the converter for 44100 Hz to `outputRate`, runs it in on
  // silence and measures its lag. Returns false, with a reason, when it cannot be made.
  bool Prepare(int outputRate, std::string& reason);
  bool Ready() const { return state_ != nullptr; }
  int OutputRate() const { return rate_; }

  // Real time: takes up to `frames` interleaved input frames and writes up to `room` frames into
  // `left` and `right`; the converter takes only as much input as the room needs, and at most
  // kStepFrames of either in one call. Returns the input frames taken; `made` receives the
  // output frames written.
  size_t Process(const int16_t* in, size_t frames, float* left, float* right, size_t room, size_t& made);

  static constexpr int kStepFrames = 1024;

  // Output frames by which the output may lag behind the input time fed (rounded up).
  int LagFrames() const { return lag_; }
  // Input frames that must have been fed since Prepare for `outputs` output frames since Prepare
  // to be ready.
  int64_t InputFor(int64_t outputs) const;

 private:
  SRC_STATE_tag* state_ = nullptr;
  int rate_ = 0;
  std::array<float, 2 * kStepFrames> in_{};
  std::array<float, 2 * kStepFrames> out_{};
  int lag_ = 0;
  int64_t warmInput_ = 0;   // fed while running in
  int64_t warmOutput_ = 0;  // made while running in
};

}  // namespace sonimox

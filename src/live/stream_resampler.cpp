// The streaming converter: libsamplerate's fastest sinc converter, fed and drained in steps.
#include "live/stream_resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"

namespace sonimox {

namespace {

// Prepare refuses output rates above this, and any rate at or below zero.
constexpr int kMaxRate = 768000;
// Silence fed before measuring, so that the converter's history is full.
constexpr int kRunInFrames = 4096;
// Frames fed one by one to see how far the output lags behind; the ratio of two common rates
// repeats within a few hundred frames.
constexpr int kProbeFrames = 2048;
constexpr float kSampleScale = 1.0f / 32768.0f;

}  // namespace

StreamResampler::~StreamResampler() {
  if (state_ != nullptr) src_delete(state_);
}

bool StreamResampler::Prepare(int outputRate, std::string& reason) {
  // The old converter goes first, so a Prepare that fails later leaves Ready() false.
  if (state_ != nullptr) src_delete(state_);
  state_ = nullptr;
  if (outputRate <= 0 || outputRate > kMaxRate) {
    reason = "unsupported sample rate " + std::to_string(outputRate);
    return false;
  }
  int error = 0;
  state_ = src_new(SRC_SINC_FASTEST, 2, &error);
  if (state_ == nullptr) {
    reason = std::string("the sample rate converter could not be made: ") + src_strerror(error);
    return false;
  }
  rate_ = outputRate;

  const std::vector<int16_t> silence(size_t(2 * kStepFrames), 0);
  std::vector<float> left(kStepFrames), right(kStepFrames);
  int64_t fed = 0, made = 0;
  const auto feed = [&](int frames) {
    while (frames > 0) {
      size_t out = 0;
      const size_t taken = Process(silence.data(), size_t(std::min(frames, kStepFrames)), left.data(),
                                   right.data(), kStepFrames, out);
      // A call that neither takes nor makes a frame, as after a src_process failure, means the
      // converter is stuck.
      if (taken == 0 && out == 0) return false;
      frames -= int(taken);
      fed += int64_t(taken);
      made += int64_t(out);
    }
    return true;
  };
  bool running = feed(kRunInFrames);
  double lag = 0;
  for (int i = 0; i < kProbeFrames && running; ++i) {
    running = feed(1);
    // Input time fed, counted in output frames, minus the output made: 441 input frames at 48000
    // Hz stand for 480 outputs, so 458 made means a lag of 22. The largest value over the probe is
    // kept.
    lag = std::max(lag, double(fed) * outputRate / kOutputRate - double(made));
  }
  if (!running) {
    src_delete(state_);
    state_ = nullptr;
    reason = "the sample rate converter does not run";
    return false;
  }
  // A measured 22.3 becomes 24.
  lag_ = int(std::ceil(lag)) + 1;
  // InputFor adds these back, so callers count from zero after Prepare.
  warmInput_ = fed;
  warmOutput_ = made;
  return true;
}

size_t StreamResampler::Process(const int16_t* in, size_t frames, float* left, float* right, size_t room,
                                size_t& made) {
  // in_ and out_ hold kStepFrames stereo frames each.
  frames = std::min<size_t>(frames, kStepFrames);
  room = std::min<size_t>(room, kStepFrames);
  for (size_t i = 0; i < 2 * frames; ++i) in_[i] = float(in[i]) * kSampleScale;
  SRC_DATA data{};
  data.data_in = in_.data();
  data.input_frames = long(frames);
  data.data_out = out_.data();
  data.output_frames = long(room);
  data.src_ratio = double(rate_) / kOutputRate;
  // Never the end of input: the history carries into the next call.
  data.end_of_input = 0;
  made = 0;
  if (src_process(state_, &data) != 0) return 0;
  made = size_t(data.output_frames_gen);
  for (size_t i = 0; i < made; ++i) {
    left[i] = out_[2 * i];
    right[i] = out_[2 * i + 1];
  }
  return size_t(data.input_frames_used);
}

int64_t StreamResampler::InputFor(int64_t outputs) const {
  // The lag is added, then the sum is turned into input time and rounded up. With no run-in
  // counts, 480 outputs at 48000 Hz and a lag of 24 need ceil(504 × 44100 / 48000) = 464 input
  // frames.
  const int64_t time = (warmOutput_ + outputs + lag_) * kOutputRate;
  return (time + rate_ - 1) / rate_ - warmInput_;
}

}  // namespace sonimox

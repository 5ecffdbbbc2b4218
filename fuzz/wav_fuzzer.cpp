// libFuzzer target: the WAV sample reader on arbitrary file images.
#include <cstdint>
#include <cstdlib>

#include "files/wav_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sonimox;
  std::vector<int16_t> frames = {1, 2, 3};
  const int code = ReadSampleImage(data, size, frames);
  if (code < kWavOk || code > kWavNot16Bit) std::abort();
  if (code == kWavOk) {
    // What was read must save and read back to the same frames.
    const std::vector<uint8_t> saved = WaveFileBytes(frames);
    std::vector<int16_t> back;
    if (ReadSampleImage(saved.data(), saved.size(), back) != kWavOk || back != frames || frames.empty())
      std::abort();
  } else if (frames != std::vector<int16_t>{1, 2, 3}) {
    std::abort();  // a refused file leaves the frames as they were
  }
  return 0;
}

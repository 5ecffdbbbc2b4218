// Fuzzes the waveform reader: whole points only, at most 256, the rest untouched.
#include <cstdlib>

#include "files/waveform_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sonimox::Wave wave;
  wave.fill(0x5A5A);
  const int points = sonimox::ApplyWaveformImage(data, size, wave);
  if (points != int(std::min<size_t>(size / 2, 256))) std::abort();
  const std::vector<uint8_t> image = sonimox::WaveformFileImage(wave);
  for (size_t i = 0; i < size_t(points) * 2; ++i)
    if (image[i] != data[i]) std::abort();
  for (size_t i = size_t(points); i < wave.size(); ++i)
    if (wave[i] != 0x5A5A) std::abort();
  return 0;
}

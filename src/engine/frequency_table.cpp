// The frequency table through which notes and fine-tune become frequency values.
#include <algorithm>
#include <cmath>

#include "engine/voice.h"

namespace sonimox {

void BuildFrequencyTable(PlaybackEngine& engine) {
  // A semitone is 16 steps of 1/192 octave; fine-tune lowers the pitch by up to 15 steps.
  constexpr double kStep = 1.0 / 192;
  for (int ft = 0; ft < kFreqRows; ++ft)
    for (int n = 0; n < kFreqColumns; ++n) {
      const double exponent = static_cast<double>(48 + 16 * n - ft) * kStep;
      engine.freqTable[size_t(ft)][size_t(n)] =
          static_cast<int32_t>(std::trunc(220.0 * std::pow(2.0, exponent) + 0.5));
    }
}

int32_t FrequencyAt(const PlaybackEngine& engine, int finetune, int column) {
  return engine.freqTable[size_t(std::clamp(finetune, 0, kFreqRows - 1))]
                         [size_t(std::clamp(column, 0, kFreqColumns - 1))];
}

}  // namespace sonimox

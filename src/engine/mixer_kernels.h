// Inside the mixer: the loop that adds one wave voice to the buses, for each vector level.
#pragma once

#include <cstdint>

#include "engine/simd.h"

namespace sonimox::mixing {

inline constexpr int kBlockFrames = 256;  // frames summed per pass over the voices (buses stay in L1)

struct Buses {
  alignas(64) int32_t dryL[kBlockFrames];
  alignas(64) int32_t dryR[kBlockFrames];
  alignas(64) int32_t echoL[kBlockFrames];
  alignas(64) int32_t echoR[kBlockFrames];
};

// A wave voice for one block of frames. `table` holds the wave's 256 points and point 0 again, so
// that point j's interpolation partner is entry j + 1. Frame 0 plays at `phase` as it stands (it
// may lie beyond the mask after a change of wavelength); frame i >= 1 at (phase + i * step) & mask,
// which is where the frame-by-frame recurrence puts it when mask + 1 is a power of two.
struct WaveRun {
  const int16_t* table;
  uint32_t phase;
  uint32_t step;
  uint32_t mask;
  int32_t gL, gR, eL, eR;  // 16-bit gains in 1/256
};

// Adds frames 0..frames-1 to the dry buses, and to the echo buses when `echo`: for each frame
//   x = ((next * f) >> 8) + ((point * (255 - f)) >> 8), bus += (x * gain) >> 8.
// The vector versions may also write bus entries from `frames` up to the next multiple of 16
// (never beyond the block): the caller reads only the first `frames`.
void AddWaveBaseline(const WaveRun& run, int frames, bool echo, Buses& buses);
#if SONIMOX_X86_SIMD
SONIMOX_TARGET_AVX2 void AddWaveAvx2(const WaveRun& run, int frames, bool echo, Buses& buses);
SONIMOX_TARGET_AVX512 void AddWaveAvx512(const WaveRun& run, int frames, bool echo, Buses& buses);
#endif

}  // namespace sonimox::mixing

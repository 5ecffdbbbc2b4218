// Inside the mixer: the loop that adds one wave voice to the buses, for each vector level.
#pragma once

#include <cstdint>

#include "engine/simd.h"

namespace sonimox::mixing {

inline constexpr int kBlockFrames = 768;  // frames summed per pass over the voices (buses stay in L1)

struct Buses {
  alignas(64) int32_t dryL[kBlockFrames];
  alignas(64) int32_t dryR[kBlockFrames];
  alignas(64) int32_t echoL[kBlockFrames];
  alignas(64) int32_t echoR[kBlockFrames];
};

// A wave's points in pairs: entry j holds point j in its low half and its interpolation partner,
// point (j + 1) & 255, in its high half, so that one load gives both. The entries past 255 are 0
// (vector loads of a window of entries may reach into them).
inline constexpr int kPairEntries = 256 + 32;
void BuildPairs(const int16_t* wave, uint32_t* pairs);

// A wave voice for one block of frames. Frame 0 plays at `phase` as it stands (it may lie beyond
// the mask after a change of wavelength); frame i >= 1 at (phase + i * step) & mask, which is
// where the frame-by-frame recurrence puts it when mask + 1 is a power of two.
struct WaveRun {
  const uint32_t* pairs;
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

// A stretch of a sample voice whose positions step evenly: frame k (0 <= k < count) plays at the
// 24.8 position start + k * step (step may be negative), every one of them at least 0 and with
// its point and the point after it inside the sample's frames. Adds to the buses from `bus`
// (the index of the stretch's first frame within the block); writes no entry beyond it. The
// vector versions hold the positions in 32 bits: every one of them must lie below 2^31.
struct SampleRun {
  const int16_t* frames;
  int64_t start;
  int64_t step;
  int32_t gL, gR, eL, eR;
};
void AddSampleRunBaseline(const SampleRun& run, int count, bool echo, Buses& buses, int bus);
#if SONIMOX_X86_SIMD
SONIMOX_TARGET_AVX2 void AddSampleRunAvx2(const SampleRun& run, int count, bool echo, Buses& buses, int bus);
SONIMOX_TARGET_AVX512 void AddSampleRunAvx512(const SampleRun& run, int count, bool echo, Buses& buses,
                                              int bus);
#endif

}  // namespace sonimox::mixing

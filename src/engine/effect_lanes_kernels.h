// Inside effect_lanes.cpp: the vector kernels of the lanes, built for AVX2 and AVX-512
// (effect_lanes_x86.cpp). Lane l of a block is one channel's slot; its points are read from
// in[i * N + l] and written to out[i * N + l] (16-bit, point i of every lane together).
#pragma once

#include <cstdint>

#include "engine/simd.h"

namespace sonimox::effects::lanes {

inline constexpr int kLaneWidth = 16;  // lanes of a block; unused lanes are padding

struct ResonatorBlock {
  const int16_t* in;
  int16_t* out;
  alignas(64) double a0[kLaneWidth];
  alignas(64) double b1[kLaneWidth];
  alignas(64) double b2[kLaneWidth];
  alignas(64) double y1[kLaneWidth];  // read and written back
  alignas(64) double y2[kLaneWidth];
};

// Truncating signed division by a lane's resonance term q (|q| >= 2) without a divide
// instruction: t = high half of (m * n) + add * n; t >>= shift; t += 1 if t < 0.
struct DivisionMagic {
  int32_t m;
  int32_t add;  // 1, -1 or 0
  int32_t shift;
};
// The magic for q, 2 <= |q| <= 2^31 (the method of Hacker's Delight, section 10-6).
DivisionMagic MagicFor(int32_t q);
// n / q as the lanes compute it; the tests compare it with the plain division.
int32_t DivideByMagic(int32_t n, const DivisionMagic& magic);

// One step of the lanes: each lane's filter memory, tuning and output.
inline constexpr int kMaxSvfSteps = 4;  // the slots of an Instrument
struct SvfStepLanes {
  alignas(64) int32_t h[kLaneWidth];  // read and written back
  alignas(64) int32_t b[kLaneWidth];
  alignas(64) int32_t l[kLaneWidth];
  alignas(64) int32_t f[kLaneWidth];
  alignas(64) int32_t m[kLaneWidth];    // DivisionMagic of each lane's q, field by field
  alignas(64) int32_t add[kLaneWidth];  // -1, 0 or 1
  alignas(64) int32_t shift[kLaneWidth];
  alignas(64) int32_t pickHigh[kLaneWidth];  // -1 where the lane writes H' (with SvfPick::perLane)
  alignas(64) int32_t pickBand[kLaneWidth];  // -1 where the lane writes B'
  alignas(64) int32_t active[kLaneWidth];    // -1 where the lane has this step
};

// A lane runs up to four filters one after another on each point: step s filters step s - 1's
// output, as consecutive slots filtering one wave in place do.
struct SvfBlock {
  const int16_t* in;
  int16_t* out;
  SvfStepLanes steps[kMaxSvfSteps];
};

// Which of L', H' and B' the lanes write: the same for all, or each lane its own.
enum class SvfPick { low, high, band, perLane };

#if SONIMOX_X86_SIMD
// N is 4 (the resonator only), 8 or 16 lanes.
template <int N>
SONIMOX_TARGET_AVX2 void ResonatorAvx2(ResonatorBlock& block);
template <int N>
SONIMOX_TARGET_AVX512 void ResonatorAvx512(ResonatorBlock& block);
// The state-variable filter keeps to registers of eight lanes on AVX-512 machines too: its two
// chains of eight lanes overlap their long divisions, which one chain of sixteen cannot.
// S (1..4) is the most steps of a lane; with S > 1 only SvfPick::perLane.
template <int N, SvfPick kPick, int S>
SONIMOX_TARGET_AVX2 void SvfAvx2(SvfBlock& block);
// The same with AVX-512 instructions on eight-lane registers: the high halves of the products
// are gathered by one masked shuffle.
template <int N, SvfPick kPick, int S>
SONIMOX_TARGET_AVX512 void SvfAvx512(SvfBlock& block);

// AVERAGER in place, `passes` times, on 16 lanes of points[i * 16 + l].
SONIMOX_TARGET_AVX2 void AveragerAvx2(int16_t* points, int passes);

// in[i * N + l] = src[l][i] and dst[l][i] = out[i * N + l] for the first `count` lanes.
template <int N>
void TransposeIn(const int16_t* const* src, int16_t* in);
template <int N>
void TransposeOut(const int16_t* out, int16_t* const* dst, int count);
// The same for the first four lanes of blocks of N = 4 or 8 lanes (lanes 4..7 of a block of 8
// read 0), cheaper than a transpose of eight.
void TransposeIn4(const int16_t* const* src, int16_t* in, int n);
void TransposeOut4(const int16_t* out, int n, int16_t* const* dst, int count);
// The same for 16 lanes with AVX-512.
SONIMOX_TARGET_AVX512 void TransposeIn16Avx512(const int16_t* const* src, int16_t* in);
SONIMOX_TARGET_AVX512 void TransposeOut16Avx512(const int16_t* out, int16_t* const* dst, int count);
#endif

}  // namespace sonimox::effects::lanes

// Wave effects that reshape a wave: folding distortion, clipping, morphs and squash.
#include <algorithm>
#include <cmath>

#include "engine/effects.h"
#include "engine/pointwise.h"
#include "engine/shape_kernels.h"
#include "engine/wrap32.h"

namespace sonimox::effects {

namespace {

// The oscillator, when the slot has one and drives variable 1, replaces it by u / 256 (0..255).
int32_t Variable1Or(const SlotContext& x, int32_t variable1) {
  return x.hasOsc && x.slot.oscSelect == 0 ? x.u / 256 : variable1;
}

// DYNAMORPH's mix weights: w = (SINE[k & 255] >> 8) + 128 (0..255) for k = 0..511, where SINE is
// the "SINE" preset, point k = 32760 * sin(k * pi / 128) truncated. Twice round, so the 256
// weights from any start are contiguous.
const std::array<int16_t, 2 * kWavePoints>& DynaMorphWeights() {
  static const std::array<int16_t, 2 * kWavePoints> table = [] {
    std::array<int16_t, 2 * kWavePoints> t{};
    for (int k = 0; k < 2 * kWavePoints; ++k) {
      const auto sine =
          static_cast<int16_t>(std::trunc(32760.0 * std::sin((k & 255) * 3.14159265359 * 0.0078125)));
      t[size_t(k)] = static_cast<int16_t>((sine >> 8) + 128);
    }
    return t;
  }();
  return table;
}

// DYNAMORPH's points, built for each vector level (the loop vectorises as it stands).
SONIMOX_ALWAYS_INLINE void DynaMorphPoints(const int16_t* __restrict s1, const int16_t* __restrict s2,
                                           const int16_t* __restrict weight, int16_t* __restrict out) {
  for (size_t i = 0; i < kWavePoints; ++i) {
    const int32_t w = weight[i];
    out[i] = static_cast<int16_t>(wrap::Add(wrap::Mul(s1[i], w) / 256, wrap::Mul(s2[i], 255 - w) / 256));
  }
}
void DynaMorphBaseline(const int16_t* s1, const int16_t* s2, const int16_t* weight, int16_t* out) {
  DynaMorphPoints(s1, s2, weight, out);
}
#if SONIMOX_X86_SIMD
SONIMOX_TARGET_AVX2 void DynaMorphAvx2(const int16_t* s1, const int16_t* s2, const int16_t* weight,
                                       int16_t* out) {
  DynaMorphPoints(s1, s2, weight, out);
}
#endif

// SQUASH's plain loop: in place, a later point may read what an earlier one wrote.
void SquashPoints(SlotContext& x, uint32_t step) {
  const int src = x.slot.srcWave1;
  uint32_t phase = 0;
  for (size_t i = 0; i < kWavePoints; ++i) {
    const uint32_t j = phase >> 8, t = phase & 255;
    const int32_t here = x.s1[j];
    const int32_t next = j < 255 ? x.s1[j + 1] : src + 1 < kWaves ? x.ch.workWaves[size_t(src + 1)][0] : 0;
    x.d[i] = static_cast<int16_t>((here * int32_t(255 - t) >> 8) + (next * int32_t(t) >> 8));
    phase = (phase + step) & 0xFFFF;
  }
}

}  // namespace

namespace {

// The point-wise loops below read point i of their sources and write point i of `out`, a wave of
// its own: copied into D afterwards, it gives what the in-place loop gives when D is a source.
struct DistortionPoints {
  static SONIMOX_ALWAYS_INLINE void Points(const int16_t* __restrict s1, int32_t d, int16_t* __restrict out) {
    for (size_t i = 0; i < kWavePoints; ++i) {
      int32_t v = wrap::Add(wrap::Mul(s1[i], d) / 16, 32768);
      if (v < 0) v = wrap::Neg(v);
      v = static_cast<int32_t>(static_cast<uint32_t>(v) % 131072u);
      if (v > 65535) v = 131071 - v;
      out[i] = static_cast<int16_t>(v - 32768);
    }
  }
};

struct ClipperPoints {
  static SONIMOX_ALWAYS_INLINE void Points(const int16_t* __restrict s1, int32_t a, int16_t* __restrict out) {
    for (size_t i = 0; i < kWavePoints; ++i) {
      const int32_t v = wrap::Mul(s1[i], a) / 16;
      out[i] = static_cast<int16_t>(v < -32767 ? -32767 : v > 32767 ? 32767 : v);
    }
  }
};

struct MorphPoints {
  static SONIMOX_ALWAYS_INLINE void Points(const int16_t* __restrict s1, const int16_t* __restrict s2,
                                           int32_t m, int16_t* __restrict out) {
    for (size_t i = 0; i < kWavePoints; ++i)
      out[i] = static_cast<int16_t>(wrap::Add(wrap::Mul(s2[i], 255 - m) / 256, wrap::Mul(s1[i], m) / 256));
  }
};

}  // namespace

// Amplifies S1 by d/16 and folds what leaves the 16-bit range back into it.
void Distortion(SlotContext& x) {
  Wave out;
  pointwise::Run<DistortionPoints>(x.s1.data(), Variable1Or(x, wrap::Low16(x.slot.variable1)), out.data());
  x.d = out;
}

// Amplifies S1 by a/16 and cuts it at +-32767.
void Clipper(SlotContext& x) {
  Wave out;
  pointwise::Run<ClipperPoints>(x.s1.data(), Variable1Or(x, wrap::Low16(x.slot.variable1)), out.data());
  x.d = out;
}

// Fixed cross-fade: m = 255 gives (nearly) S1, m = 0 (nearly) S2.
void Morph(SlotContext& x) {
  Wave out;
  pointwise::Run<MorphPoints>(x.s1.data(), x.s2.data(), Variable1Or(x, wrap::Low16(x.slot.variable1)),
                              out.data());
  x.d = out;
}

// Cross-fade that follows one sine period across the wave, its phase set by m.
void DynaMorph(SlotContext& x) {
  const int32_t m = Variable1Or(x, wrap::Low16(x.slot.variable1));
  const int16_t* weight = DynaMorphWeights().data() + (m & 255);  // weight[i] for point i
  switch (simd::MachineLevel()) {
#if SONIMOX_X86_SIMD
    case simd::Level::avx512:
      return kernels::DynaMorphAvx512(x.s1.data(), x.s2.data(), weight, x.d.data());
#endif
    default:
      break;
  }
  // Point i reads only point i of the sources, so a separate output gives the in-place result.
  Wave out;
#if SONIMOX_X86_SIMD
  if (simd::MachineLevel() == simd::Level::avx2)
    DynaMorphAvx2(x.s1.data(), x.s2.data(), weight, out.data());
  else
#endif
    DynaMorphBaseline(x.s1.data(), x.s2.data(), weight, out.data());
  x.d = out;
}

// Reads S1 at a 8.8 step with linear interpolation; past point 255 it reads the next working wave.
void Squash(SlotContext& x) {
  uint32_t fine = static_cast<uint16_t>(x.slot.variable1);
  uint32_t coarse = static_cast<uint16_t>(x.slot.variable2);
  if (x.hasOsc) (x.slot.oscSelect == 0 ? fine : coarse) = static_cast<uint32_t>(x.u / 256);
  const uint32_t step = (fine + 256 * coarse) & 0xFFFF;
  const int src = x.slot.srcWave1;
  const int dest = x.slot.destWave;
  const simd::Level level = simd::MachineLevel();
  // Writing into S1 or into the wave after it (whose first point partners S1's last) must go in
  // the plain order.
  if (level == simd::Level::baseline || dest == src || dest == src + 1) {
    SquashPoints(x, step);
    return;
  }
#if SONIMOX_X86_SIMD
  alignas(64) int16_t table[kernels::kSquashTablePoints];
  std::copy(x.s1.begin(), x.s1.end(), table);
  table[kWavePoints] = src + 1 < kWaves ? x.ch.workWaves[size_t(src + 1)][0] : int16_t{0};
  std::fill(table + kWavePoints + 1, table + kernels::kSquashTablePoints, int16_t{0});
  if (level == simd::Level::avx512)
    kernels::SquashAvx512(table, step, x.d.data());
  else
    kernels::SquashAvx2(table, step, x.d.data());
#endif
}

}  // namespace sonimox::effects

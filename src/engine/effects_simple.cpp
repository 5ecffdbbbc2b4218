// Wave effects that negate, sweep, average, mix, scroll, upsample or replace points with noise.
#include <algorithm>
#include <array>

#include "engine/effects.h"
#include "engine/pointwise.h"
#include "engine/wrap32.h"

namespace sonimox::effects {

namespace {
constexpr int kMaxAveragerPasses = 12;
}

// Negates the next fxSpeed points after `position`, cycling through the wave.
void Negate(SlotContext& x) {
  const int n = wrap::Low16(x.slot.fxSpeed);
  for (int k = 0; k < n; ++k) {
    x.state.position = wrap::Add(x.state.position, 1) & 255;
    int16_t& p = x.d[size_t(x.state.position)];
    p = static_cast<int16_t>(-p);  // -32768 stays -32768
  }
}

namespace {

// Only the low 16 bits of each sum are kept, so the ramp is added in 16 bits.
struct SweepPoints {
  static SONIMOX_ALWAYS_INLINE void Points(int16_t* __restrict d, uint16_t speed) {
    for (uint32_t i = 0; i < kWavePoints; ++i)
      d[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(d[i]) + uint16_t(i) * speed));
  }
};

}  // namespace

// Adds the ramp i * fxSpeed, wrapping in 16 bits.
void Sweep(SlotContext& x) {
  pointwise::Run<SweepPoints>(x.d.data(), static_cast<uint16_t>(x.slot.fxSpeed));
}

int AveragerPasses(const EffectSlot& slot) {
  return std::min(int{wrap::Low16(slot.fxSpeed)}, kMaxAveragerPasses);
}

void AveragerInPlace(Wave& w, int passes) {
  for (int k = 0; k < passes; ++k) {
    // The point before is the one just written: it stays in a register.
    int32_t before = (w[1] + w[255]) >> 1;
    w[0] = static_cast<int16_t>(before);
    for (size_t i = 1; i < 255; ++i) {
      before = (before + w[i + 1]) >> 1;
      w[i] = static_cast<int16_t>(before);
    }
    w[255] = static_cast<int16_t>((before + w[0]) >> 1);
  }
}

// Each point becomes the mean of its two neighbours; in place, later points see earlier results.
void Averager(SlotContext& x) {
  const int passes = AveragerPasses(x.slot);
  if (&x.d == &x.s1) return AveragerInPlace(x.d, passes);
  // Into another wave every pass writes the same points: one is enough.
  if (passes <= 0) return;
  x.d[0] = static_cast<int16_t>((x.s1[1] + x.s1[255]) >> 1);
  for (size_t i = 1; i < 255; ++i) x.d[i] = static_cast<int16_t>((x.s1[i - 1] + x.s1[i + 1]) >> 1);
  x.d[255] = static_cast<int16_t>((x.s1[254] + x.s1[0]) >> 1);
}

namespace {

struct MeanPoints {
  static SONIMOX_ALWAYS_INLINE void Points(const int16_t* __restrict s1, const int16_t* __restrict s2,
                                           int16_t* __restrict out) {
    for (size_t i = 0; i < kWavePoints; ++i) out[i] = static_cast<int16_t>((s1[i] + s2[i]) >> 1);
  }
};

}  // namespace

// Mean of S1 and S2 read at an offset that moves by fxSpeed per tick.
void WaveMix(SlotContext& x) {
  x.state.position = wrap::Add(x.state.position, x.slot.fxSpeed) & 255;
  const int offset = x.state.position;
  if (&x.d == &x.s2 && offset != 0) {
    // Later points read points of S2 that earlier ones already rewrote: the plain order.
    for (int i = 0; i < kWavePoints; ++i)
      x.d[size_t(i)] = static_cast<int16_t>((x.s1[size_t(i)] + x.s2[size_t((offset + i) & 255)]) >> 1);
    return;
  }
  // S2 twice over, so that its points from the offset on lie in a row.
  std::array<int16_t, 2 * kWavePoints> twice;
  std::copy(x.s2.begin(), x.s2.end(), twice.begin());
  std::copy(x.s2.begin(), x.s2.end(), twice.begin() + kWavePoints);
  Wave out;
  pointwise::Run<MeanPoints>(x.s1.data(), twice.data() + offset, out.data());
  x.d = out;
}

void ScrollLeft(SlotContext& x) {
  std::rotate(x.d.begin(), x.d.begin() + 1, x.d.end());
}

// Every variable1 + 1 ticks: the wave is compressed to half its length and repeated twice.
void Upsample(SlotContext& x) {
  if (wrap::Low16(x.state.position) != 0) {
    x.state.position = wrap::Sub(x.state.position, 1);
    return;
  }
  x.state.position = x.slot.variable1;
  for (size_t i = 0; i < 128; ++i) x.d[i] = x.d[2 * i];
  for (size_t i = 0; i < 128; ++i) x.d[128 + i] = x.d[i];
}

namespace {

// The random source stepped 1..16 times at once (x -> x * mul + add), and 16 times.
struct NoiseSteps {
  std::array<uint32_t, 16> mul, add;
  uint32_t mul16, add16;
};
constexpr NoiseSteps kNoiseSteps = [] {
  NoiseSteps n{};
  uint32_t mul = 1, add = 0;
  for (size_t k = 0; k < 16; ++k) {
    mul *= RandomSource::kMultiplier;
    add = add * RandomSource::kMultiplier + RandomSource::kIncrement;
    n.mul[k] = mul, n.add[k] = add;
  }
  n.mul16 = mul, n.add16 = add;
  return n;
}();

// Sixteen numbers of the sequence side by side: point 16b + k is the state stepped 16b + k + 1
// times. Returns the state after the 256 numbers.
struct NoisePoints {
  static SONIMOX_ALWAYS_INLINE void Points(uint32_t* state, int16_t* __restrict out) {
    uint32_t x = *state;
    for (size_t b = 0; b < kWavePoints; b += 16) {
      for (size_t k = 0; k < 16; ++k) {
        const uint32_t v = x * kNoiseSteps.mul[k] + kNoiseSteps.add[k];
        out[b + k] = static_cast<int16_t>(2 * static_cast<int32_t>((v >> 16) & 0x7FFF) - 32768);
      }
      x = x * kNoiseSteps.mul16 + kNoiseSteps.add16;
    }
    *state = x;
  }
};

}  // namespace

void MetalNoise(SlotContext& x, RandomSource& random) {
  pointwise::Run<NoisePoints>(&random.state, x.d.data());
}

}  // namespace sonimox::effects

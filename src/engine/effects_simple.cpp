// Wave effects that negate, sweep, average, mix, scroll, upsample or replace points with noise.
#include <algorithm>

#include "engine/effects.h"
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

// Adds the ramp i * fxSpeed, wrapping in 16 bits.
void Sweep(SlotContext& x) {
  const auto speed = static_cast<uint32_t>(x.slot.fxSpeed);
  for (uint32_t i = 0; i < kWavePoints; ++i)
    x.d[i] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(x.d[i]) + i * speed));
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

// Mean of S1 and S2 read at an offset that moves by fxSpeed per tick.
void WaveMix(SlotContext& x) {
  x.state.position = wrap::Add(x.state.position, x.slot.fxSpeed) & 255;
  const int offset = x.state.position;
  for (int i = 0; i < kWavePoints; ++i)
    x.d[size_t(i)] = static_cast<int16_t>((x.s1[size_t(i)] + x.s2[size_t((offset + i) & 255)]) >> 1);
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

void MetalNoise(SlotContext& x, RandomSource& random) {
  for (int16_t& p : x.d) p = static_cast<int16_t>(2 * random.Next() - 32768);
}

}  // namespace sonimox::effects

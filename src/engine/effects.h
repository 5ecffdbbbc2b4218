// Inside the wave effects: what one effect of one slot sees in one tick, and the effect families.
#pragma once

#include "engine/engine.h"
#include "engine/voice.h"

namespace sonimox::effects {

// D, S1 and S2 may be the same wave: every effect reads and writes them through these references
// in its own order, so an effect whose destination is also a source works in place.
struct SlotContext {
  ChannelState& ch;
  const EffectSlot& slot;
  EffectState& state;
  bool hasOsc;  // the slot has an oscillator wave
  int32_t u;    // oscillator value 0..65535 (when hasOsc)
  Wave& d;
  const Wave& s1;
  const Wave& s2;
};

// effects_simple.cpp: effects that move, negate, mix or replace points.
void Negate(SlotContext& x);
void Sweep(SlotContext& x);
void Averager(SlotContext& x);
// AVERAGER's number of passes (0..12), and its passes over a wave that is its own source: each
// point becomes the mean of the point just written before it and the one after it.
int AveragerPasses(const EffectSlot& slot);
void AveragerInPlace(Wave& w, int passes);
void WaveMix(SlotContext& x);
void ScrollLeft(SlotContext& x);
void Upsample(SlotContext& x);
void MetalNoise(SlotContext& x, RandomSource& random);

// effects_shape.cpp: gain, folding, clipping, cross-fades and resampling.
void Distortion(SlotContext& x);
void Clipper(SlotContext& x);
void Morph(SlotContext& x);
void DynaMorph(SlotContext& x);
void Squash(SlotContext& x);

// effects_filters.cpp: the resonator in doubles and the state-variable filters in 32-bit integers.
// Each is split into its per-tick set-up and its 256 points, so that effect_lanes.cpp can run the
// points of several channels side by side.
void Resonator(SlotContext& x, bool whistle);
// This tick's coefficients a0, b1 and b2 into x.state.
void ResonatorCoefficients(SlotContext& x, bool whistle);
// The 256 points with the coefficients and output memory of `st`: D[i] from S1[i].
void ResonatorPoints(const Wave& s1, Wave& d, EffectState& st);

enum class SvfOutput { Low, High, Band };
struct SvfTuning {
  int32_t f;  // cut-off term F
  int32_t q;  // resonance term, never 0
};
SvfTuning StateVariableTuning(const SlotContext& x, SvfOutput output);
void StateVariableFilter(SlotContext& x, SvfOutput output);
// The 256 points with the memory of `st`: D[i] from S1[i].
void StateVariablePoints(const Wave& s1, Wave& d, EffectState& st, SvfTuning tuning, SvfOutput output);

// wave_effects.cpp: the steps of one slot of one channel in a tick. First its oscillator cursor
// moves (every slot, NONE included); a slot whose wave numbers lie outside the working set (only
// a damaged file has one) then does nothing else; otherwise its context is made, reading the
// oscillator after the earlier slots of the tick, and its effect runs by its type.
inline void StepOscillator(const EffectSlot& slot, EffectState& state) {
  state.oscPos = (state.oscPos + (slot.oscSpeed & 255)) & 255;
}
inline bool SlotHasValidWaves(const EffectSlot& slot) {
  const auto valid = [](int32_t w) { return w >= 0 && w < kWaves; };
  return valid(slot.destWave) && valid(slot.srcWave1) && valid(slot.srcWave2);
}
inline SlotContext ContextFor(ChannelState& ch, const EffectSlot& slot, EffectState& state) {
  const bool hasOsc = slot.oscWave != 0;
  const int32_t u = hasOsc ? WorkWavePoint(ch, slot.oscWave - 1, state.oscPos) + 32768 : 0;
  return {ch,
          slot,
          state,
          hasOsc,
          u,
          ch.workWaves[size_t(slot.destWave)],
          ch.workWaves[size_t(slot.srcWave1)],
          ch.workWaves[size_t(slot.srcWave2)]};
}
void ApplyEffect(PlaybackEngine& engine, SlotContext& x);

}  // namespace sonimox::effects

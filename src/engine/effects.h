// Inside the wave effects: what one effect of one slot sees in one tick, and the effect families.
#pragma once

#include "engine/engine.h"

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
void Resonator(SlotContext& x, bool whistle);
enum class SvfOutput { Low, High, Band };
void StateVariableFilter(SlotContext& x, SvfOutput output);

}  // namespace sonimox::effects

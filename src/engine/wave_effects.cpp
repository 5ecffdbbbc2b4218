// The per-tick pass of the four effect slots over a channel's working waves.
#include "model/effect_types.h"

#include "engine/effects.h"
#include "engine/voice.h"
#include "engine/voice_access.h"

namespace sonimox {

namespace effects {

// Chooses the effect routine for one slot from its stored type. Filter and FiltWhistle share
// Resonator and differ only by its flag. Lowpass, Highpass and Bandpass share StateVariableFilter
// and differ by which output it gives. MetalNoise is the only case handed the engine's random
// source, so only that type draws from it.
void ApplyEffect(PlaybackEngine& engine, SlotContext& x) {
  switch (static_cast<WaveEffectType>(x.slot.type)) {
    case WaveEffectType::Negate:
      effects::Negate(x);
      break;
    case WaveEffectType::Sweep:
      effects::Sweep(x);
      break;
    case WaveEffectType::Averager:
      effects::Averager(x);
      break;
    case WaveEffectType::WaveMix:
      effects::WaveMix(x);
      break;
    case WaveEffectType::Filter:
      effects::Resonator(x, false);
      break;
    case WaveEffectType::FiltWhistle:
      effects::Resonator(x, true);
      break;
    case WaveEffectType::Morph:
      effects::Morph(x);
      break;
    case WaveEffectType::DynaMorph:
      effects::DynaMorph(x);
      break;
    case WaveEffectType::Distortion:
      effects::Distortion(x);
      break;
    case WaveEffectType::ScrollLeft:
      effects::ScrollLeft(x);
      break;
    case WaveEffectType::Upsample:
      effects::Upsample(x);
      break;
    case WaveEffectType::Clipper:
      effects::Clipper(x);
      break;
    case WaveEffectType::Lowpass:
      effects::StateVariableFilter(x, SvfOutput::Low);
      break;
    case WaveEffectType::Highpass:
      effects::StateVariableFilter(x, SvfOutput::High);
      break;
    case WaveEffectType::Bandpass:
      effects::StateVariableFilter(x, SvfOutput::Band);
      break;
    case WaveEffectType::MetalNoise:
      effects::MetalNoise(x, engine.random);
      break;
    case WaveEffectType::Squash:
      effects::Squash(x);
      break;
    default:
      break;  // NONE and unknown types
  }
}

}  // namespace effects

// Runs once per tick for one channel. An out-of-range channel, or one whose instrument the Song no
// longer holds, returns with nothing changed.
void applyWaveEffects(PlaybackEngine& engine, int channel) {
  if (!voice::ValidChannel(channel)) return;
  ChannelState& ch = engine.channels[size_t(channel)];
  const Instrument* instr = voice::ChannelInstrument(engine, ch);
  if (instr == nullptr) return;

  // Slots run in order 0 to kEffectSlots-1, each with its own running state at the same index.
  for (int k = 0; k < kEffectSlots; ++k) {
    const EffectSlot& slot = instr->effects[size_t(k)];
    EffectState& state = ch.effectState[size_t(k)];
    // The oscillator steps before the wave check, so a slot whose waves are invalid still advances
    // its oscillator every tick.
    effects::StepOscillator(slot, state);
    // Such a slot skips its effect only.
    if (!effects::SlotHasValidWaves(slot)) continue;
    effects::SlotContext x = effects::ContextFor(ch, slot, state);
    effects::ApplyEffect(engine, x);
  }
}

}  // namespace sonimox

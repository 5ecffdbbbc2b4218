// The wave effects of one tick for every channel, slot by slot, the filters in vector lanes.
#include "engine/effect_batch.h"

#include "engine/effect_lanes.h"
#include "engine/effects.h"
#include "engine/voice_access.h"
#include "model/effect_types.h"

namespace sonimox {

namespace {

constexpr uint32_t kNoiseDraws = kWavePoints;  // numbers one METALNOISE slot takes per tick

// NONE and unknown types do nothing beyond their oscillator, nor does a slot whose wave numbers
// lie outside the working set.
bool DoesSomething(const EffectSlot& slot) {
  return slot.type > 0 && slot.type < kWaveEffectTypeCount && effects::SlotHasValidWaves(slot);
}

bool DrawsNoise(const EffectSlot& slot) {
  return slot.type == int32_t(WaveEffectType::MetalNoise) && effects::SlotHasValidWaves(slot);
}

}  // namespace

void EffectBatch::Add(PlaybackEngine& engine, int channel) {
  if (!voice::ValidChannel(channel)) return;
  ChannelState& ch = engine.channels[size_t(channel)];
  const Instrument* instr = voice::ChannelInstrument(engine, ch);
  if (instr == nullptr) return;
  // An Instrument whose slots do nothing but step their oscillators has them stepped now.
  bool works = false;
  for (const EffectSlot& slot : instr->effects) works |= DoesSomething(slot);
  if (!works) {
    for (int k = 0; k < kEffectSlots; ++k)
      effects::StepOscillator(instr->effects[size_t(k)], ch.effectState[size_t(k)]);
    return;
  }
  jobs_[size_t(count_)] = {channel, instr->effects};
  ++count_;
}

void EffectBatch::Run(PlaybackEngine& engine) {
  using effects::SvfOutput;
  if (count_ == 0) return;

  // Where each METALNOISE slot's numbers start in the channel-by-channel order.
  std::array<std::array<uint32_t, kEffectSlots>, kChannels> noiseSlot{};
  uint32_t noiseSlots = 0;
  for (int j = 0; j < count_; ++j)
    for (int k = 0; k < kEffectSlots; ++k)
      if (DrawsNoise(jobs_[size_t(j)].slots[size_t(k)])) noiseSlot[size_t(j)][size_t(k)] = noiseSlots++;
  const RandomSource randomAtStart = engine.random;

  const simd::Level level = simd::MachineLevel();
  effects::ResonatorLanes resonators;
  effects::StateVariableLanes filters;
  effects::AveragerLanes averagers;
  for (int k = 0; k < kEffectSlots; ++k) {
    for (int j = 0; j < count_; ++j) {
      const Job& job = jobs_[size_t(j)];
      ChannelState& ch = engine.channels[size_t(job.channel)];
      const EffectSlot& slot = job.slots[size_t(k)];
      EffectState& state = ch.effectState[size_t(k)];
      effects::StepOscillator(slot, state);
      if (!DoesSomething(slot)) continue;
      effects::SlotContext x = effects::ContextFor(ch, slot, state);
      switch (static_cast<WaveEffectType>(slot.type)) {
        case WaveEffectType::Filter:
        case WaveEffectType::FiltWhistle:
          effects::ResonatorCoefficients(x, slot.type == int32_t(WaveEffectType::FiltWhistle));
          resonators.Add(x.s1, x.d, state);
          break;
        case WaveEffectType::Lowpass:
        case WaveEffectType::Highpass:
        case WaveEffectType::Bandpass: {
          const SvfOutput output = slot.type == int32_t(WaveEffectType::Lowpass)    ? SvfOutput::Low
                                   : slot.type == int32_t(WaveEffectType::Highpass) ? SvfOutput::High
                                                                                    : SvfOutput::Band;
          if (!filters.Add(x.s1, x.d, state, effects::StateVariableTuning(x, output), output))
            effects::StateVariableFilter(x, output);
          break;
        }
        case WaveEffectType::Averager:
          if (&x.d == &x.s1)
            averagers.Add(x.d, effects::AveragerPasses(slot));
          else
            effects::Averager(x);
          break;
        case WaveEffectType::MetalNoise: {
          RandomSource random = randomAtStart;
          random.Skip(uint64_t{kNoiseDraws} * noiseSlot[size_t(j)][size_t(k)]);
          effects::MetalNoise(x, random);
          break;
        }
        default:
          effects::ApplyEffect(engine, x);
          break;
      }
    }
    resonators.Run(level);
    filters.Run(level);
    averagers.Run(level);
  }

  engine.random = randomAtStart;
  engine.random.Skip(uint64_t{kNoiseDraws} * noiseSlots);
  count_ = 0;
}

}  // namespace sonimox

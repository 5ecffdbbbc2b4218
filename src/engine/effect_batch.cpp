// The wave effects of one tick for every channel, slot by slot, the filters in vector lanes.
#include "engine/effect_batch.h"

#include <algorithm>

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

effects::SvfOutput SvfOutputOf(const EffectSlot& slot) {
  using effects::SvfOutput;
  return slot.type == int32_t(WaveEffectType::Lowpass)    ? SvfOutput::Low
         : slot.type == int32_t(WaveEffectType::Highpass) ? SvfOutput::High
                                                          : SvfOutput::Band;
}

bool IsStateVariableFilter(const EffectSlot& slot) {
  return slot.type == int32_t(WaveEffectType::Lowpass) || slot.type == int32_t(WaveEffectType::Highpass) ||
         slot.type == int32_t(WaveEffectType::Bandpass);
}

}  // namespace

// The slots after slot k that filter slot k's destination in place join its lane, up to the
// first slot that changes a wave otherwise; slots that do nothing on the way step their
// oscillators. Returns the last slot taken.
int EffectBatch::ChainStateVariableFilters(const Job& job, ChannelState& ch, int k,
                                           effects::StateVariableLanes& filters) {
  const int32_t wave = job.slots[size_t(k)].destWave;
  for (int n = k + 1; n < kEffectSlots; ++n) {
    const EffectSlot& slot = job.slots[size_t(n)];
    EffectState& state = ch.effectState[size_t(n)];
    if (!DoesSomething(slot)) {
      effects::StepOscillator(slot, state);
      k = n;
      continue;
    }
    // Its tuning must not depend on the points the filters before it write.
    if (!IsStateVariableFilter(slot) || slot.srcWave1 != wave || slot.destWave != wave ||
        slot.oscWave - 1 == wave)
      break;
    EffectState stepped = state;
    effects::StepOscillator(slot, stepped);
    const effects::SlotContext x = effects::ContextFor(ch, slot, stepped);
    const effects::SvfOutput output = SvfOutputOf(slot);
    if (!filters.Chain(state, effects::StateVariableTuning(x, output), output)) break;
    state.oscPos = stepped.oscPos;
    k = n;
  }
  return k;
}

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

  // Each channel runs its slots in order up to the next one that goes into vector lanes and
  // waits there; then the lanes of the kind most channels wait for run, and those channels go
  // on. So slot k + 1 of one channel may share lanes with slot k of another: the lanes fill up
  // when the channels' slots differ.
  enum Kind { kNoLanes = -1, kResonator, kStateVariable, kAverager, kKinds };
  std::array<int, kChannels> next{};    // each job's next slot
  std::array<Kind, kChannels> waiting;  // the lanes a job waits for
  waiting.fill(kNoLanes);
  std::array<int, kKinds> waitingCount{};

  const simd::Level level = simd::MachineLevel();
  effects::ResonatorLanes resonators;
  effects::StateVariableLanes filters;
  effects::AveragerLanes averagers;
  for (;;) {
    for (int j = 0; j < count_; ++j) {
      if (waiting[size_t(j)] != kNoLanes) continue;
      const Job& job = jobs_[size_t(j)];
      ChannelState& ch = engine.channels[size_t(job.channel)];
      for (int& k = next[size_t(j)]; k < kEffectSlots && waiting[size_t(j)] == kNoLanes; ++k) {
        const EffectSlot& slot = job.slots[size_t(k)];
        EffectState& state = ch.effectState[size_t(k)];
        effects::StepOscillator(slot, state);
        if (!DoesSomething(slot)) continue;
        effects::SlotContext x = effects::ContextFor(ch, slot, state);
        Kind lanes = kNoLanes;
        switch (static_cast<WaveEffectType>(slot.type)) {
          case WaveEffectType::Filter:
          case WaveEffectType::FiltWhistle:
            effects::ResonatorCoefficients(x, slot.type == int32_t(WaveEffectType::FiltWhistle));
            resonators.Add(x.s1, x.d, state);
            lanes = kResonator;
            break;
          case WaveEffectType::Lowpass:
          case WaveEffectType::Highpass:
          case WaveEffectType::Bandpass: {
            const SvfOutput output = SvfOutputOf(slot);
            if (!filters.Add(x.s1, x.d, state, effects::StateVariableTuning(x, output), output)) {
              effects::StateVariableFilter(x, output);
              break;
            }
            lanes = kStateVariable;
            k = ChainStateVariableFilters(job, ch, k, filters);
            break;
          }
          case WaveEffectType::Averager:
            if (&x.d == &x.s1) {
              averagers.Add(x.d, effects::AveragerPasses(slot));
              lanes = kAverager;
            } else {
              effects::Averager(x);
            }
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
        if (lanes != kNoLanes) {
          waiting[size_t(j)] = lanes;
          ++waitingCount[size_t(lanes)];
        }
      }
    }
    const auto most = std::max_element(waitingCount.begin(), waitingCount.end());
    if (*most == 0) break;
    const Kind run = static_cast<Kind>(most - waitingCount.begin());
    if (run == kResonator)
      resonators.Run(level);
    else if (run == kStateVariable)
      filters.Run(level);
    else
      averagers.Run(level);
    *most = 0;
    for (int j = 0; j < count_; ++j)
      if (waiting[size_t(j)] == run) waiting[size_t(j)] = kNoLanes;
  }

  engine.random = randomAtStart;
  engine.random.Skip(uint64_t{kNoiseDraws} * noiseSlots);
  count_ = 0;
}

}  // namespace sonimox

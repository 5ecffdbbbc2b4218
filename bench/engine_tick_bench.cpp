// Voice cost per tick: modulation and wave effects, without the mixer.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/feature_song.h"  // tests/engine/
#include "engine/voice.h"
#include "model/effect_types.h"

namespace sonimox {
namespace {

void SetSlot(EffectSlot& s, WaveEffectType type, int dest, int src1, int v1, int v2, int fx) {
  s.type = int32_t(type);
  s.destWave = dest;
  s.srcWave1 = src1;
  s.srcWave2 = src1 + 1;
  s.variable1 = v1;
  s.variable2 = v2;
  s.fxSpeed = fx;
  s.oscWave = 9;
  s.oscSpeed = 3;
}

// The heaviest case: 16 channels, each with four of the costliest slots over full waves.
void BM_EngineTick16ChannelsHeavySlots(benchmark::State& state) {
  Song song;
  PlaybackEngine engine(song);
  NewSong(engine);
  InstallDefaultArpeggioTables(song);
  Instrument& instr = song.Instr(0);
  for (int w = 0; w < kWaves; ++w) instr.waves[size_t(w)] = PresetWaves()[size_t(3 + w % 6)].points;
  instr.amWave = 2, instr.fmWave = 3, instr.panWave = 4, instr.panSpd = 3, instr.arpeggio = 1;
  SetSlot(instr.effects[0], WaveEffectType::Filter, 0, 5, 60, 10, 0);
  SetSlot(instr.effects[1], WaveEffectType::Highpass, 1, 0, 200, 100, 0);
  SetSlot(instr.effects[2], WaveEffectType::Squash, 2, 2, 77, 1, 0);
  SetSlot(instr.effects[3], WaveEffectType::Averager, 3, 3, 0, 0, 12);
  for (int c = 0; c < kChannels; ++c) NoteOn(engine, c, 1, 40 + c);
  engine.channelsInUse = kChannels;
  for (auto _ : state) {
    EngineTick(engine);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineTick16ChannelsHeavySlots);

// The feature song's six channels: every effect type, CHNG commands, pitch bends, song loop.
void BM_EngineTickFeatureSong(benchmark::State& state) {
  Song song;
  PlaybackEngine engine(song);
  testing::BuildFeatureSong(engine);
  StartSongPlay(engine, 0);
  for (auto _ : state) {
    EngineTick(engine);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineTickFeatureSong);

// One slot of one effect type on one channel: the cost of 256 points of that effect.
void BM_WaveEffect(benchmark::State& state) {
  Song song;
  PlaybackEngine engine(song);
  NewSong(engine);
  Instrument& instr = song.Instr(0);
  for (int w = 0; w < kWaves; ++w) instr.waves[size_t(w)] = PresetWaves()[size_t(3 + w % 6)].points;
  SetSlot(instr.effects[0], WaveEffectType(state.range(0)), 1, 0, 60, 10, 3);
  instr.effects[0].oscWave = 0;
  NoteOn(engine, 0, 1, 40);
  for (auto _ : state) {
    applyWaveEffects(engine, 0);
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::string(kWaveEffectTypes[size_t(state.range(0))].name));
  state.SetItemsProcessed(state.iterations() * kWavePoints);
}
BENCHMARK(BM_WaveEffect)->DenseRange(1, kWaveEffectTypeCount - 1);

}  // namespace
}  // namespace sonimox

BENCHMARK_MAIN();

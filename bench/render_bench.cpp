// Rendering speed: 60 seconds of a heavy 16-channel song through the whole engine and mixer.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/mixer.h"
#include "engine/render.h"
#include "engine/test_songs.h"

namespace sonimox {
namespace {

constexpr int kSeconds = 60;

// Render to disk of the busy song into a sink that only counts the bytes, so the figure is the
// engine's and the mixer's, not the disk's.
void BM_RenderBusySong60s(benchmark::State& state) {
  Song song;
  PlaybackEngine engine(song);
  testing::BuildBusySong(engine);
  auto mixer = std::make_unique<MixerState>();
  size_t bytes = 0;
  const WavSink sink = [&bytes](const uint8_t*, size_t n) {
    bytes += n;
    return true;
  };
  for (auto _ : state) {
    engine.random.Seed(1);
    StartMixer(engine, *mixer);
    if (RenderCommand(engine, *mixer, kSeconds, sink) != RenderStatus::ok) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(mixer->mixBuffer.data());
  }
  const double frames = double(kSeconds) * kOutputRate * double(state.iterations());
  // Audio seconds per CPU second, and frames per CPU second.
  state.counters["realtime_x"] = benchmark::Counter(double(kSeconds) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
  state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_RenderBusySong60s)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The mixer alone: 16 sounding wave voices with echo, no ticks.
void BM_MixSixteenVoices(benchmark::State& state) {
  Song song;
  PlaybackEngine engine(song);
  testing::BuildBusySong(engine);
  auto mixer = std::make_unique<MixerState>();
  StartMixer(engine, *mixer);
  for (int c = 0; c < kChannels; ++c) {
    ChannelState& ch = engine.channels[size_t(c)];
    ch.instrument = c;
    ch.workWaves[0] = PresetWaves()[4].points;
    ch.freq = 20000 + 977 * c;
    ch.volume = -40;
    ch.pan = c * 16 - 128;
  }
  for (auto _ : state) {
    engine.frameCountdown = 65535;
    MixFrames(engine, *mixer, kMixBufferFrames);
    benchmark::DoNotOptimize(mixer->mixBuffer.data());
  }
  state.counters["frames_per_s"] =
      benchmark::Counter(double(kMixBufferFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixSixteenVoices)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace sonimox

BENCHMARK_MAIN();

// Rendering speed of the benchmark songs through the whole engine and mixer, the mixer alone, and
// the worst single tick of a song played the way the audio output plays it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/mixer.h"
#include "engine/render.h"
#include "engine/test_songs.h"

namespace sonimox {
namespace {

constexpr int kSeconds = 60;

// The songs of tests/engine/test_songs.h, as make_bench_songs writes them for sonimox-cli.
void BuildSong(int song, PlaybackEngine& engine) {
  switch (song) {
    case 0:
      return testing::BuildBusySong(engine);
    case 1:
      return testing::BuildPlainSong(engine);
    case 2:
      return testing::BuildSampleSong(engine);
    default:
      return testing::BuildMixedSong(engine);
  }
}

const char* SongName(int song) {
  static const char* const names[] = {"heavy", "plain", "samples", "mixed"};
  return names[song];
}

// Render to Disk of 60 seconds into a sink that only counts the bytes, so the figure is the
// engine's and the mixer's, not the disk's. realtime_x: audio seconds per CPU second.
void BM_Render(benchmark::State& state) {
  Song song;
  PlaybackEngine engine(song);
  BuildSong(int(state.range(0)), engine);
  auto mixer = std::make_unique<MixerState>();
  size_t bytes = 0;
  const WavSink sink = [&bytes](const uint8_t*, size_t n) {
    bytes += n;
    return true;
  };
  for (auto _ : state) {
    engine.random.Seed(1);
    StartMixer(engine, *mixer);
    if (RenderCommand(engine, *mixer, kSeconds, sink) != RenderStatus::ok)
      state.SkipWithError("render failed");
    benchmark::DoNotOptimize(mixer->mixBuffer.data());
  }
  state.SetLabel(SongName(int(state.range(0))));
  const double seconds = double(kSeconds) * double(state.iterations());
  state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["frames_per_s"] = benchmark::Counter(seconds * kOutputRate, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_Render)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// 60 seconds of a song mixed one tick's frames per call, as the audio output's periods ask for
// them: each call renders one tick's length of frames and runs one EngineTick with the look-ahead
// before it. worst_tick_us is the costliest call, p999_tick_us the 99.9th percentile, both in
// microseconds of the thread's CPU time.
void BM_WorstTick(benchmark::State& state) {
  Song song;
  PlaybackEngine engine(song);
  BuildSong(int(state.range(0)), engine);
  auto mixer = std::make_unique<MixerState>();
  std::vector<double> ticks;
  for (auto _ : state) {
    engine.random.Seed(1);
    StartMixer(engine, *mixer);
    ResetChannels(engine);
    StartSongPlay(engine, 0);
    ticks.clear();
    for (int64_t frames = 0; frames < int64_t{kSeconds} * kOutputRate;) {
      const int length = engine.samplesPerTick;
      const double start = ThreadSeconds();
      MixFrames(engine, *mixer, length);
      ticks.push_back(ThreadSeconds() - start);
      frames += length;
    }
    benchmark::DoNotOptimize(mixer->mixBuffer.data());
  }
  std::sort(ticks.begin(), ticks.end());
  state.SetLabel(SongName(int(state.range(0))));
  state.counters["worst_tick_us"] = ticks.back() * 1e6;
  state.counters["p999_tick_us"] = ticks[ticks.size() * 999 / 1000] * 1e6;
  state.counters["median_tick_us"] = ticks[ticks.size() / 2] * 1e6;
}
BENCHMARK(BM_WorstTick)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The mixer alone: 16 sounding wave voices with echo and panorama, 22050 frames per call, no ticks.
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

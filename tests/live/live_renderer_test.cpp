// The live renderer: blocks of any length with events at their frame give at 44100 Hz exactly the
// offline render of the same events at the same frames; at other rates the sound comes the
// converter's known lag after its event; a busy engine lock leaves no hole in the engine's time.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>
#include <thread>

#include "live/live_fixture.h"

namespace sonimox {
namespace {

using testing::Blocks;
using testing::LiveRender;
using testing::ModuleRig;
using testing::OfflineRender;
using testing::ScriptedSequence;
using testing::TimedMessage;

constexpr int kFrames = 24000;

// Where the float output differs from the 16-bit reference, or -1.
int64_t FirstDifference(const std::vector<float>& live, const std::vector<int16_t>& reference) {
  if (live.size() != reference.size()) return int64_t(std::min(live.size(), reference.size()));
  for (size_t i = 0; i < live.size(); ++i)
    if (live[i] * 32768.0f != float(reference[i])) return int64_t(i / 2);
  return -1;
}

TEST(LiveRender, At44100EveryBlockingEqualsTheOfflineRenderOfTheSameEvents) {
  const std::vector<TimedMessage> events = ScriptedSequence();
  ModuleRig offline;
  const std::vector<int16_t> reference = OfflineRender(offline, events, kFrames);
  int heard = 0;
  for (int16_t s : reference) heard += std::abs(s) > 100;
  ASSERT_GT(heard, kFrames) << "the sequence is heard";

  for (int length : {1, 64, 1000, 0}) {
    ModuleRig live;
    LiveRenderer renderer(live.engine, *live.mixer, &live.handler);
    std::string why;
    ASSERT_TRUE(renderer.Prepare(kOutputRate, why)) << why;
    EXPECT_EQ(renderer.LatencyFrames(), 0);
    const std::vector<float> out = LiveRender(renderer, events, Blocks(length, kFrames));
    EXPECT_EQ(FirstDifference(out, reference), -1) << "blocks of " << (length ? length : -1);
    EXPECT_EQ(live.handler.Events(), events.size());
    EXPECT_EQ(live.handler.ProgramChanges(), 1u);
    EXPECT_EQ(renderer.Figures().lockMisses, 0u);
  }
}

// A loud constant level: a note's sound begins with a step, which the converter keeps in time.
struct StepRig : ModuleRig {
  StepRig() {
    for (auto& instr : song.instruments) {
      instr->waves.fill({});
      instr->waves[size_t(instr->waveform)].fill(20000);
      instr->resetWave.fill(1);
      instr->effects = {};
      instr->amWave = instr->fmWave = instr->panWave = 0;
      instr->arpeggio = instr->finetune = 0;
      instr->wavelength = 256;
      instr->sampleData.clear();
      instr->sharedSample = 0;
    }
    midi.setups.fill({});
    midi.setups[0] = {.active = 1, .reservedChannels = 1};
    EngineOnlySoundOutput output;
    EnterMidiModule(midi, engine, output);
    StartMixer(engine, *mixer);
    // No tick within the tests' second and a half: a tick's crossfade would smooth a step.
    engine.samplesPerTick = engine.frameCountdown = 65535;
  }
};

TEST(LiveRender, At44100ANoteSoundsFromItsFrame) {
  for (int frame : {0, 1, 63, 64, 65, 999, 1000, 1777}) {
    for (int length : {1, 64, 1000}) {
      StepRig rig;
      LiveRenderer renderer(rig.engine, *rig.mixer, &rig.handler);
      std::string why;
      ASSERT_TRUE(renderer.Prepare(kOutputRate, why));
      const std::vector<float> out =
          LiveRender(renderer, {{frame, PackMidiMessage(0x90, 60, 100)}}, Blocks(length, 3000));
      int onset = -1;
      for (size_t i = 0; i < out.size() && onset < 0; i += 2)
        if (out[i] != 0.0f) onset = int(i / 2);
      EXPECT_EQ(onset, frame) << "blocks of " << length;
    }
  }
}

// Frames from an event to the first output frame at half the level the note reaches.
struct Onsets {
  std::vector<int> delays;
  std::vector<float> output;
};

Onsets MeasureOnsets(int rate, int blockLength, int& latency, LiveFigures& figures) {
  StepRig rig;
  LiveRenderer renderer(rig.engine, *rig.mixer, &rig.handler);
  std::string why;
  EXPECT_TRUE(renderer.Prepare(rate, why)) << why;
  latency = renderer.LatencyFrames();
  // A note, silenced at once by control change 123, again and again at varied frames.
  std::vector<TimedMessage> events;
  std::vector<int64_t> rising, falling;
  for (int64_t at = 100; at < rate; at += 2011) {
    events.push_back({at, PackMidiMessage(0x90, 60, 100)});
    events.push_back({at + 900 + at % 97, PackMidiMessage(0xB0, 123, 0)});
    rising.push_back(events[events.size() - 2].frame);
    falling.push_back(events.back().frame);
  }
  Onsets result;
  result.output = LiveRender(renderer, events, Blocks(blockLength, rate + 3000));
  float level = 0;
  for (size_t i = 0; i < result.output.size(); i += 2) level = std::max(level, result.output[i]);
  const auto crossing = [&](int64_t from, bool up) {
    for (int64_t i = from; 2 * i < int64_t(result.output.size()); ++i)
      if ((result.output[size_t(2 * i)] >= level / 2) == up) return int(i - from);
    return -1;
  };
  for (size_t k = 0; k < rising.size(); ++k) {
    result.delays.push_back(crossing(rising[k], true));
    result.delays.push_back(crossing(falling[k], false));
  }
  figures = renderer.Figures();
  return result;
}

TEST(LiveRender, AtOtherRatesTheSoundComesTheConvertersLagAfterItsEventWhateverTheBlocks) {
  for (int rate : {22050, 48000, 88200, 96000, 192000}) {
    std::vector<float> first;
    for (int length : {1, 64, 1000, 0}) {
      int latency = 0;
      LiveFigures figures;
      const Onsets onsets = MeasureOnsets(rate, length, latency, figures);
      EXPECT_GT(latency, 0);
      EXPECT_LE(latency, rate / 1000 + 2) << rate;  // a millisecond at most
      ASSERT_FALSE(onsets.delays.empty());
      // An event lands on the engine frame at or after its time, up to rate/44100 output frames
      // later; the converted step from that frame reaches half its height half an engine frame
      // before it.
      const double half = rate / (2.0 * kOutputRate);
      for (int d : onsets.delays)
        EXPECT_TRUE(d >= latency - half && d < latency + half + 1) << rate << ": " << d;
      EXPECT_EQ(figures.lateFrames, 0u);
      // The stream is the same whatever the blocks.
      if (first.empty())
        first = onsets.output;
      else
        EXPECT_TRUE(onsets.output == first) << rate << " blocks of " << length;
    }
  }
}

TEST(LiveRender, AtOtherRatesTheConvertedStreamIsTheOfflineRenderAtItsPitch) {
  // A steady note: its period in the output is the engine's period scaled by the rates.
  StepRig rig;
  for (auto& instr : rig.song.instruments)
    for (int i = 0; i < kWavePoints; ++i)
      instr->waves[size_t(instr->waveform)][size_t(i)] = i < 128 ? 20000 : -20000;
  LiveRenderer renderer(rig.engine, *rig.mixer, &rig.handler);
  std::string why;
  ASSERT_TRUE(renderer.Prepare(48000, why));
  const std::vector<float> out =
      LiveRender(renderer, {{0, PackMidiMessage(0x90, 96, 100)}}, Blocks(0, 48000));
  int crossings = 0;
  for (size_t i = 2 * 4800; i + 2 < out.size(); i += 2) crossings += (out[i] < 0) != (out[i + 2] < 0);
  const double hz = double(rig.engine.freqTable[0][96]) / kWavePoints;
  EXPECT_NEAR(crossings / 2.0 / 0.9, hz, 1.5);  // 0.9 s counted
}

// The engine lock held by another thread for a while: the block is rendered once it is free.
TEST(LiveRender, ABlockWaitsForAShortLockHoldAndIsRenderedAfterIt) {
  const std::vector<TimedMessage> events = ScriptedSequence();
  ModuleRig offline;
  const std::vector<int16_t> reference = OfflineRender(offline, events, kFrames);

  ModuleRig live;
  LiveRenderer renderer(live.engine, *live.mixer, &live.handler);
  std::string why;
  ASSERT_TRUE(renderer.Prepare(kOutputRate, why));
  renderer.SetLockWaitShare(20.0);  // a generous budget, so that a busy test machine cannot miss
  const std::vector<int> blocks = Blocks(1000, kFrames);
  std::vector<float> out;
  size_t done = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    const std::vector<int> one{blocks[b]};
    std::vector<TimedMessage> shifted;
    for (const TimedMessage& e : events)
      if (e.frame >= int64_t(done) && e.frame < int64_t(done) + blocks[b])
        shifted.push_back({e.frame - int64_t(done), e.message});
    std::vector<float> part;
    if (b % 5 == 2) {  // a user-interface edit holds the lock when the block starts
      live.engine.lock.lock();
      auto render = std::async(std::launch::async, [&] { return LiveRender(renderer, shifted, one); });
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      live.engine.lock.unlock();
      part = render.get();
    } else {
      part = LiveRender(renderer, shifted, one);
    }
    out.insert(out.end(), part.begin(), part.end());
    done += size_t(blocks[b]);
  }
  EXPECT_EQ(FirstDifference(out, reference), -1);
  EXPECT_EQ(renderer.Figures().lockMisses, 0u);
  EXPECT_GE(renderer.Figures().worstLockWaitUs, 2500);
}

// Held beyond the budget: the block is silence and the engine's time stands still; the events
// of the block apply at the start of the next one.
TEST(LiveRender, ABlockMissedForALongLockHoldIsSilenceAndItsEventsComeWithTheNextBlock) {
  const std::vector<TimedMessage> events = ScriptedSequence();
  constexpr int kBlock = 500;
  constexpr int64_t kMissed = 3000;  // the block of frames 3000..3499 (program change 3001)
  // The engine's time leaves out the missed block; its event moves to the next block's start.
  std::vector<TimedMessage> engineTime;
  for (const TimedMessage& e : events) {
    const int64_t f = e.frame < kMissed ? e.frame : e.frame < kMissed + kBlock ? kMissed : e.frame - kBlock;
    engineTime.push_back({f, e.message});
  }
  ModuleRig offline;
  const std::vector<int16_t> reference = OfflineRender(offline, engineTime, kFrames - kBlock);

  ModuleRig live;
  LiveRenderer renderer(live.engine, *live.mixer, &live.handler);
  std::string why;
  ASSERT_TRUE(renderer.Prepare(kOutputRate, why));
  renderer.SetLockWaitShare(0.0);
  std::vector<float> out;
  for (int64_t start = 0; start < kFrames; start += kBlock) {
    std::vector<TimedMessage> shifted;
    for (const TimedMessage& e : events)
      if (e.frame >= start && e.frame < start + kBlock) shifted.push_back({e.frame - start, e.message});
    std::vector<float> part;
    if (start == kMissed) {
      live.engine.lock.lock();
      part = std::async(std::launch::async, [&] { return LiveRender(renderer, shifted, {kBlock}); }).get();
      live.engine.lock.unlock();
      for (float s : part) ASSERT_EQ(s, 0.0f);
      continue;
    }
    part = LiveRender(renderer, shifted, {kBlock});
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_EQ(FirstDifference(out, reference), -1);
  EXPECT_EQ(renderer.Figures().lockMisses, 1u);
  EXPECT_EQ(live.handler.ProgramChanges(), 1u);
}

TEST(LiveRender, UnpreparedOrRefusedRatesGiveSilence) {
  StepRig rig;
  LiveRenderer renderer(rig.engine, *rig.mixer, &rig.handler);
  std::vector<float> left(64, 1.0f), right(64, 1.0f);
  const LiveEvent note{0, PackMidiMessage(0x90, 60, 100)};
  renderer.Render(64, &note, 1, left.data(), right.data());
  for (float s : left) EXPECT_EQ(s, 0.0f);
  std::string why;
  EXPECT_FALSE(renderer.Prepare(0, why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(renderer.Prepare(10000000, why));
  renderer.Render(64, &note, 1, left.data(), right.data());
  for (float s : right) EXPECT_EQ(s, 0.0f);
}

}  // namespace
}  // namespace sonimox

// Voice modulation: volume from the AM wave, panorama, arpeggio, FM with its delay, pitch slide.
#include <vector>

#include "voice_fixture.h"

namespace sonimox {
namespace {

struct ModulationFixture : testing::VoiceFixture {
  ModulationFixture() { NoteOn(engine, 0, 1, 40); }
  // Runs modulation for `ticks` ticks and collects a field after each.
  template <typename F>
  std::vector<int> Collect(int ticks, F field) {
    std::vector<int> out;
    for (int t = 0; t < ticks; ++t) {
      modulateChannel(engine, 0);
      out.push_back(field(ch()));
    }
    return out;
  }
  int f(int column, int ft = 0) { return engine.freqTable[size_t(ft)][size_t(column)]; }
};

TEST_F(ModulationFixture, FrequencyTableMatchesItsFormulaEverywhere) {
  int64_t sum = 0;
  uint32_t hash = 0;
  for (const auto& row : engine.freqTable)
    for (int32_t v : row) {
      sum += v;
      hash = hash * 31u + uint32_t(v);
    }
  // Sum and hash of trunc(220 * 2^((48 + 16n - ft) * (1/192)) + 0.5) over all 16 x 128 entries.
  EXPECT_EQ(sum, 111319993);
  EXPECT_EQ(hash, 1760826991u);
}

TEST_F(ModulationFixture, VolumeFromMasterVolumeAndAmWave) {
  struct Case {
    int master, amWave, point, global, volume;
  };
  const std::vector<Case> cases = {
      {255, 0, 0, 256, -40},        {0, 0, 0, 256, -10000},
      {256, 2, -32768, 256, 0},                                    // lowest AM point: full volume
      {256, 2, 32767, 256, -10000},                                // -10922 limited to -10000
      {256, 2, 0, 256, -5461},                                     // -(32768 / 6)
      {256, 2, -32767, 256, 0},                                    // -(1 / 6) truncates to 0
      {255, 2, -32768, 256, -40},   {255, 2, -32768, 128, -5020},  // ((255 * 10000 >> 8) * 128 >> 8) - 10000
      {256, 17, 32767, 256, -5461},                                // a wave field outside 1..16 reads 0
      {256, -3, 32767, 256, -5461},
  };
  for (const Case& c : cases) {
    instr().masterVolume = int16_t(c.master);
    instr().amWave = int16_t(c.amWave);
    instr().amSpd = 1;
    engine.globalVolume = c.global;
    ch().workWaves[1] = Filled(int16_t(c.point));
    modulateChannel(engine, 0);
    EXPECT_EQ(ch().volume, c.volume) << c.master << " " << c.amWave << " " << c.point << " " << c.global;
  }
}

TEST_F(ModulationFixture, CursorRule) {
  struct Case {
    int pos, spd, loop, next;
  };
  for (Case c : {Case{250, 10, 0, 4}, Case{250, 10, 255, 255}, Case{250, 5, 100, 255}, Case{250, 6, 100, 100},
                 Case{7, 0, 0, 7}, Case{0, 32, 0, 32}, Case{255, 255, 128, 128}}) {
    instr().amWave = 1;
    instr().amSpd = int16_t(c.spd);
    instr().amLoopPoint = int16_t(c.loop);
    ch().amPos = c.pos;
    modulateChannel(engine, 0);
    EXPECT_EQ(ch().amPos, c.next) << c.pos << "+" << c.spd << " loop " << c.loop;
  }
}

TEST_F(ModulationFixture, CursorAdvancesOnlyWhileItsWaveIsUsedAndReadsTheAdvancedPoint) {
  for (int i = 0; i < kWavePoints; ++i) ch().workWaves[4][size_t(i)] = int16_t(i * 256 - 32768);
  instr().panWave = 0;
  instr().panSpd = 3;
  EXPECT_EQ(Collect(2, [](const ChannelState& c) { return c.panPos; }), (std::vector<int>{0, 0}));
  EXPECT_EQ(ch().pan, 0);
  instr().panWave = 5;
  // Point 3, 6, 9 of a ramp; >> 7 of (i * 256 - 32768) is 2i - 256.
  EXPECT_EQ(Collect(3, [](const ChannelState& c) { return c.pan; }), (std::vector<int>{-250, -244, -238}));
  instr().panWave = 0;
  modulateChannel(engine, 0);
  EXPECT_EQ(ch().pan, 0);
  EXPECT_EQ(ch().panPos, 9);
}

TEST_F(ModulationFixture, PanExtremes) {
  instr().panWave = 1;
  for (auto [point, pan] : {std::pair{-32768, -256}, {32767, 255}, {-1, -1}, {127, 0}}) {
    ch().workWaves[0] = Filled(int16_t(point));
    modulateChannel(engine, 0);
    EXPECT_EQ(ch().pan, pan) << point;
  }
}

TEST_F(ModulationFixture, ArpeggioStepsEveryTickWhateverTheTable) {
  instr().arpeggio = 1;  // 0, 3, 7, 12 ...
  EXPECT_EQ(Collect(5, [](const ChannelState& c) { return c.freq; }),
            (std::vector<int>{f(40), f(43), f(47), f(52), f(40)}));
  instr().arpeggio = 0;
  Collect(3, [](const ChannelState& c) { return c.freq; });
  instr().arpeggio = 15;  // 0, 1, 2, ... 15: continues at the running step 8
  EXPECT_EQ(Collect(2, [](const ChannelState& c) { return c.freq; }), (std::vector<int>{f(48), f(49)}));
  instr().arpeggio = 16;  // no such table: offset 0
  EXPECT_EQ(Collect(1, [](const ChannelState& c) { return c.freq; }), (std::vector<int>{f(40)}));
  EXPECT_EQ(ch().arpStep, 11);
}

TEST_F(ModulationFixture, NotePlusOffsetOutsideTheTableIsClamped) {
  instr().arpeggio = 13;  // 0, 12, ...
  instr().finetune = 3;
  NoteOn(engine, 0, 0, 120);
  EXPECT_EQ(Collect(2, [](const ChannelState& c) { return c.freq; }),
            (std::vector<int>{f(120, 3), f(127, 3)}));
  instr().arpeggio = 10;  // ..., -17 at step 12
  instr().finetune = 40;
  NoteOn(engine, 0, 0, 5);
  std::vector<int> got = Collect(13, [](const ChannelState& c) { return c.freq; });
  EXPECT_EQ(got[12], f(0, 15));
}

TEST_F(ModulationFixture, FmDelayThenFmFromPointSpd) {
  for (int i = 0; i < kWavePoints; ++i) instr().waves[2][size_t(i)] = int16_t(i);
  instr().fmWave = 3;
  instr().fmSpd = 2;
  instr().fmDelay = 3;
  NoteOn(engine, 0, 1, 40);
  const int base = f(40);
  EXPECT_EQ(Collect(6, [](const ChannelState& c) { return c.freq; }),
            (std::vector<int>{base, base, base, base - 2, base - 4, base - 6}));
  // A note without instrument number: the delay stays run out, the cursor starts again.
  NoteOn(engine, 0, 0, 40);
  EXPECT_EQ(Collect(2, [](const ChannelState& c) { return c.freq; }), (std::vector<int>{base - 2, base - 4}));
  // With an instrument number the delay counts again.
  NoteOn(engine, 0, 1, 40);
  EXPECT_EQ(Collect(4, [](const ChannelState& c) { return c.freq; }),
            (std::vector<int>{base, base, base, base - 2}));
}

TEST_F(ModulationFixture, PitchSlide) {
  struct Case {
    int speed, target;
    std::vector<int> bends;  // offset used for the frequency on successive ticks
  };
  const std::vector<Case> cases = {
      {20, 50, {0, 20, 40, 50, 50}}, {-20, -50, {0, -20, -40, -50, -50}},
      {-20, 50, {0, 0, 0}},  // speed pointing away from the target
      {20, -50, {0, 0, 0}},          {0, 50, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    NoteOn(engine, 0, 0, 40);
    ch().bendSpeed = c.speed;
    ch().bendTarget = c.target;
    std::vector<int> got = Collect(int(c.bends.size()), [](const ChannelState& s) { return s.freq; });
    for (int& v : got) v -= f(40);
    EXPECT_EQ(got, c.bends) << c.speed << " -> " << c.target;
  }
}

TEST_F(ModulationFixture, PitchBendChainThroughRows) {
  // PITCHBEND from 40 to 41 at speed 1 (20 per tick), then from 41 back to 40 without a note.
  RunCommand(engine, 40, 1, 41, 1, 0);
  const int up = f(41) - f(40);
  std::vector<int> got = Collect(2 + up / 20, [](const ChannelState& s) { return s.freq; });
  EXPECT_EQ(got.front(), f(40));
  EXPECT_EQ(got.back(), f(41));
  RunCommand(engine, 0, 1, 40, -1, 0);
  got = Collect(2 + up / 20, [](const ChannelState& s) { return s.freq; });
  EXPECT_EQ(got.front(), f(41));
  EXPECT_EQ(got.back(), f(40));
}

TEST_F(ModulationFixture, ExtremeValuesWrapWithoutFault) {
  instr().masterVolume = 32767;
  engine.globalVolume = 1 << 20;
  instr().fmWave = 1;
  instr().fmSpd = -300;
  instr().fmLoopPoint = -7;
  ch().workWaves[0] = Filled(-32768);
  ch().bend = 2147483000;
  ch().bendSpeed = 2000;
  ch().bendTarget = 2147483647;
  for (int t = 0; t < 4; ++t) modulateChannel(engine, 0);
  // The slide wraps past the largest value and keeps climbing from the bottom, as 32-bit sums do.
  EXPECT_EQ(ch().bend, -2147476296);
  EXPECT_EQ(ch().volume, (int32_t(uint32_t((32767 * 10000) >> 8) * uint32_t(1 << 20)) >> 8) - 10000);
}

}  // namespace
}  // namespace sonimox

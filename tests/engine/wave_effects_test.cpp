// The four effect slots and the 17 wave effects, with their in-place orders, wraps and limits.
#include <cmath>
#include <vector>

#include "model/effect_types.h"
#include "voice_fixture.h"

namespace sonimox {
namespace {

using T = WaveEffectType;

Wave Ramp(int start, int step) {
  Wave w;
  for (int i = 0; i < kWavePoints; ++i) w[size_t(i)] = int16_t(start + i * step);
  return w;
}
const Wave& Sine() {
  return PresetWaves()[6].points;
}
Wave Square() {
  Wave w;
  for (int i = 0; i < kWavePoints; ++i) w[size_t(i)] = int16_t(i < 128 ? -32767 : 32767);
  return w;
}
// h = h * 31 + (point & 0xFFFF) over the 256 points, modulo 2^32.
uint32_t Hash(const Wave& w) {
  uint32_t h = 0;
  for (int16_t v : w) h = h * 31u + uint16_t(v);
  return h;
}

// Channel 0 plays Instrument 0; slot 0 is set up by each test, the others stay NONE.
struct EffectFixture : testing::VoiceFixture {
  EffectFixture() { NoteOn(engine, 0, 1, 40); }
  EffectSlot& slot(int k = 0) { return instr().effects[size_t(k)]; }
  EffectState& state(int k = 0) { return ch().effectState[size_t(k)]; }
  Wave& W(int n) { return ch().workWaves[size_t(n)]; }
  EffectSlot& Use(T type, int dest, int src1, int src2 = 0, int k = 0) {
    EffectSlot& s = slot(k);
    s.type = int32_t(type);
    s.destWave = dest;
    s.srcWave1 = src1;
    s.srcWave2 = src2;
    return s;
  }
  void Ticks(int n) {
    for (int t = 0; t < n; ++t) applyWaveEffects(engine, 0);
  }
};

TEST(WaveEffectTypes, NamesAndLabels) {
  const char* names[] = {"NONE",        "NEGATE",  "SWEEP",     "AVERAGER",   "WAVEMIX",     "FILTER",
                         "FILTWHISTLE", "MORPH",   "DYNAMORPH", "DISTORTION", "SCROLL LEFT", "UPSAMPLE",
                         "CLIPPER",     "LOWPASS", "HIGHPASS",  "BANDPASS",   "METALNOISE",  "SQUASH"};
  for (int t = 0; t < kWaveEffectTypeCount; ++t) EXPECT_EQ(kWaveEffectTypes[size_t(t)].name, names[t]);
  EXPECT_EQ(kWaveEffectTypes[5].variable2, "BandWidth");
  EXPECT_EQ(kWaveEffectTypes[17].variable1, "Sqsh Fine");
  EXPECT_EQ(kWaveEffectTypes[17].variable2, "Sqsh Coarse");
}

TEST_F(EffectFixture, EverySlotAdvancesItsOscillatorNoneIncluded) {
  slot(0).oscSpeed = 260;  // low 8 bits: 4
  slot(1).oscSpeed = 255;
  slot(2) = {.destWave = 99, .oscSpeed = 3, .type = int32_t(T::Negate)};  // damaged: only the oscillator
  slot(3).type = 40;                                                      // unknown type
  slot(3).oscSpeed = 1;
  W(0) = Ramp(0, 1);
  Ticks(3);
  EXPECT_EQ(state(0).oscPos, 12);
  EXPECT_EQ(state(1).oscPos, (3 * 255) & 255);
  EXPECT_EQ(state(2).oscPos, 9);
  EXPECT_EQ(state(2).position, 0);
  EXPECT_EQ(state(3).oscPos, 3);
  EXPECT_EQ(W(0), Ramp(0, 1));
}

TEST_F(EffectFixture, SourceOutsideTheWorkingSetDoesNothing) {
  for (auto [d, s1, s2] : {std::tuple{0, 16, 0}, {0, 0, -1}, {16, 0, 0}, {-1, 0, 0}}) {
    Use(T::MetalNoise, d, s1, s2);
    const auto before = ch().workWaves;
    const RandomSource seed = engine.random;
    Ticks(1);
    EXPECT_EQ(ch().workWaves, before);
    EXPECT_EQ(engine.random.state, seed.state);
  }
}

TEST_F(EffectFixture, Negate) {
  W(0) = Ramp(-32768, 1);
  Use(T::Negate, 0, 0).fxSpeed = 0;
  Ticks(1);
  EXPECT_EQ(W(0), Ramp(-32768, 1));
  slot().fxSpeed = -5;
  Ticks(1);
  EXPECT_EQ(W(0), Ramp(-32768, 1));
  slot().fxSpeed = 0x10002;  // low 16 bits: 2; the first point negated is point 1
  Ticks(1);
  EXPECT_EQ(W(0)[0], -32768);
  EXPECT_EQ(W(0)[1], 32767);
  EXPECT_EQ(W(0)[2], 32766);
  EXPECT_EQ(W(0)[3], -32765);
  EXPECT_EQ(state().position, 2);
  slot().fxSpeed = 256;  // the whole wave once; -32768 stays -32768
  Ticks(1);
  EXPECT_EQ(W(0)[0], -32768);
  EXPECT_EQ(W(0)[1], -32767);
  EXPECT_EQ(W(0)[3], 32765);
  EXPECT_EQ(W(0)[255], -(-32768 + 255));
}

TEST_F(EffectFixture, SweepWrapsIn16Bits) {
  W(2) = Filled(32000);
  Use(T::Sweep, 2, 0).fxSpeed = 100;
  Ticks(2);
  for (int i : {0, 1, 3, 255}) EXPECT_EQ(W(2)[size_t(i)], int16_t(32000 + 2 * i * 100)) << i;
}

TEST_F(EffectFixture, AveragerPassesAndInPlaceOrder) {
  W(0) = Square();
  Use(T::Averager, 1, 0).fxSpeed = 5;  // separate destination: every pass gives the same
  Ticks(1);
  EXPECT_EQ(W(1)[0], 0);
  EXPECT_EQ(W(1)[1], -32767);
  EXPECT_EQ(W(1)[127], 0);
  EXPECT_EQ(W(1)[128], 0);
  EXPECT_EQ(W(1)[255], 0);

  // In place each pass reads the points it just wrote: point i reads the new i-1 and old i+1.
  W(0) = Filled(0);
  W(0)[1] = 1024;
  W(0)[2] = 1024;
  Use(T::Averager, 0, 0).fxSpeed = 1;
  Ticks(1);
  EXPECT_EQ(W(0)[0], 512);
  EXPECT_EQ(W(0)[1], 768);  // (new 512 + old 1024) >> 1
  EXPECT_EQ(W(0)[2], 384);  // (new 768 + old 0) >> 1
  EXPECT_EQ(W(0)[3], 192);
  EXPECT_EQ(W(0)[255], 256);  // (new 254 + new 0) >> 1, rounding down

  // fxSpeed 20 makes 12 passes, the same as 12.
  W(3) = Square();
  W(4) = Square();
  Use(T::Averager, 3, 3, 0, 0).fxSpeed = 20;
  Use(T::Averager, 4, 4, 0, 1).fxSpeed = 12;
  Ticks(1);
  EXPECT_EQ(W(3), W(4));
  W(3) = Square();
  W(4) = Square();
  slot(0).fxSpeed = 11;
  Ticks(1);
  EXPECT_NE(W(3), W(4));  // in place every pass counts
}

TEST_F(EffectFixture, WaveMix) {
  W(0) = Filled(1000);
  W(1) = Ramp(0, 2);
  Use(T::WaveMix, 2, 0, 1).fxSpeed = 0;
  Ticks(2);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(W(2)[size_t(i)], (1000 + 2 * i) >> 1) << i;
  slot().fxSpeed = 3;  // the offset moves by 3 per tick
  Ticks(2);
  EXPECT_EQ(state().position, 6);
  EXPECT_EQ(W(2)[0], (1000 + 12) >> 1);
  EXPECT_EQ(W(2)[250], (1000 + 0) >> 1);
}

TEST_F(EffectFixture, WaveMixIntoItsSecondSourceReadsRewrittenPoints) {
  W(0) = Filled(0);
  W(1) = Filled(1024);
  Use(T::WaveMix, 1, 0, 1).fxSpeed = 255;  // offset 255: point i reads the point written just before
  Ticks(1);
  EXPECT_EQ(W(1)[0], 512);
  EXPECT_EQ(W(1)[1], 256);
  EXPECT_EQ(W(1)[9], 1);
  EXPECT_EQ(W(1)[10], 0);
}

TEST_F(EffectFixture, Resonator) {
  struct Case {
    T type;
    int v1, v2, ticks;
    bool square;
    uint32_t hash;
    std::vector<int> first;
    double y1;
  };
  // Values from an independent evaluation of the filter's formulas in IEEE doubles.
  const std::vector<Case> cases = {
      {T::Filter, 50, 10, 3, false, 2677035008u, {56, 183, 310, 437}, -0.002179788042933034},
      {T::Filter, 200, 3, 5, true, 1762924603u, {-131, -955, -1064, -341}, 0.013666318322871455},
      {T::FiltWhistle, 7, 1, 4, true, 125623544u, {32764, 32764, 32764, 32764}, 2.6189759103444167e+36},
  };
  for (const Case& c : cases) {
    ResetEffectState(state());
    W(0) = c.square ? Square() : Sine();
    Use(c.type, 1, 0);
    slot().variable1 = c.v1;
    slot().variable2 = c.v2;
    Ticks(c.ticks);
    EXPECT_EQ(Hash(W(1)), c.hash) << c.v1 << "," << c.v2;
    EXPECT_EQ(std::vector<int>(W(1).begin(), W(1).begin() + 4), c.first);
    EXPECT_EQ(state().y1, c.y1);
  }
  // In place it filters its own output again on every tick.
  ResetEffectState(state());
  W(0) = Sine();
  Use(T::Filter, 0, 0);
  slot().variable1 = 50;
  slot().variable2 = 10;
  Ticks(3);
  EXPECT_EQ(Hash(W(0)), 477356668u);
}

TEST_F(EffectFixture, FilterOfSilenceIsSilentAndOutputStaysWithinLimits) {
  W(0) = Filled(0);
  Use(T::Filter, 1, 0);
  slot().variable1 = 100;
  Ticks(5);
  EXPECT_EQ(W(1), Filled(0));
  W(0) = Square();
  Use(T::FiltWhistle, 1, 0).variable2 = 1;  // unstable: runs into the limits
  bool limited = false;
  for (int t = 0; t < 20; ++t) {
    Ticks(1);
    for (int16_t v : W(1)) {
      ASSERT_LE(std::abs(v), 32764);
      limited = limited || std::abs(v) == 32764;
    }
  }
  EXPECT_TRUE(limited);
}

TEST_F(EffectFixture, UnstableWhistleEndsAtTheLowerLimitUntilReset) {
  W(0) = Square();
  Use(T::FiltWhistle, 1, 0).variable2 = 1;
  slot().variable1 = 7;
  slot().resetEffect = 1;
  Ticks(60);
  EXPECT_TRUE(std::isnan(state().y1));
  EXPECT_EQ(W(1), Filled(-32764));
  NoteOn(engine, 0, 0, 40);  // the reset flag clears the memory
  Ticks(1);
  EXPECT_FALSE(std::isnan(state().y1));
  EXPECT_NE(W(1), Filled(-32764));
}

TEST_F(EffectFixture, MorphAndOscillator) {
  W(0) = Filled(-32768);
  W(1) = Filled(32767);
  Use(T::Morph, 2, 0, 1).variable1 = 0;
  Ticks(1);
  EXPECT_EQ(W(2), Filled(32639));
  slot().variable1 = 255;
  Ticks(1);
  EXPECT_EQ(W(2), Filled(-32640));
  slot().variable1 = 0x10000 + 255;  // low 16 bits
  Ticks(1);
  EXPECT_EQ(W(2), Filled(-32640));
  // The oscillator replaces variable 1 by u / 256: a point of 32767 gives 255, -32768 gives 0.
  W(5) = Filled(-32768);
  slot().oscWave = 6;
  slot().variable1 = 255;
  Ticks(1);
  EXPECT_EQ(W(2), Filled(32639));
  slot().oscSelect = 1;  // drives variable 2, which MORPH does not use
  Ticks(1);
  EXPECT_EQ(W(2), Filled(-32640));
  slot().oscSelect = 0;
  slot().oscWave = 17;  // outside the working set: reads 0, u = 32768, m = 128
  Ticks(1);
  EXPECT_EQ(W(2), Filled(int16_t(32767 * 127 / 256 + -32768 * 128 / 256)));
}

TEST_F(EffectFixture, DynaMorphFollowsOneSinePeriod) {
  W(0) = Filled(32767);
  W(1) = Filled(0);
  Use(T::DynaMorph, 2, 0, 1).variable1 = 0;
  Ticks(1);
  auto expected = [](int k) { return 32767 * ((Sine()[size_t(k & 255)] >> 8) + 128) / 256; };
  for (int i : {0, 1, 64, 128, 192, 255}) EXPECT_EQ(W(2)[size_t(i)], expected(i)) << i;
  EXPECT_EQ(W(2)[64], 32639);  // w = 255
  EXPECT_EQ(W(2)[192], 0);     // w = 0
  slot().variable1 = -192;     // the table is read with m & 255
  Ticks(1);
  for (int i : {0, 1, 100}) EXPECT_EQ(W(2)[size_t(i)], expected(i + 64)) << i;
}

TEST_F(EffectFixture, DistortionFolds) {
  W(0) = Ramp(-32768, 256);
  Use(T::Distortion, 1, 0).variable1 = 16;
  Ticks(1);
  EXPECT_EQ(W(1), W(0));
  for (auto [in, out] :
       {std::pair{16384, 32767}, {20000, 25535}, {-20000, -25536}, {0, 0}, {-16384, -32768}, {-32768, 0}}) {
    W(0) = Filled(int16_t(in));
    slot().variable1 = 32;
    Ticks(1);
    EXPECT_EQ(W(1)[0], out) << in;
  }
}

TEST_F(EffectFixture, ScrollLeftRotates) {
  W(3) = Ramp(0, 1);
  Use(T::ScrollLeft, 3, 0);
  Ticks(2);
  EXPECT_EQ(W(3)[0], 2);
  EXPECT_EQ(W(3)[253], 255);
  EXPECT_EQ(W(3)[254], 0);
  EXPECT_EQ(W(3)[255], 1);
}

TEST_F(EffectFixture, UpsampleEveryIntervalPlusOneTicks) {
  struct Case {
    int interval;
    std::vector<int> changed;
  };
  for (const Case& c : {Case{0, {1, 2, 3, 4, 5}}, Case{3, {1, 5, 9}}}) {
    ResetEffectState(state());
    Use(T::Upsample, 0, 0).variable1 = c.interval;
    std::vector<int> changed;
    for (int t = 1; t <= 10; ++t) {
      W(0) = Ramp(0, 1);
      Ticks(1);
      if (W(0) != Ramp(0, 1)) {
        changed.push_back(t);
        EXPECT_EQ(W(0)[5], 10);
        EXPECT_EQ(W(0)[127], 254);
        EXPECT_EQ(W(0)[128], 0);
        EXPECT_EQ(W(0)[255], 254);
      }
    }
    if (c.interval == 0)
      EXPECT_EQ(std::vector<int>(changed.begin(), changed.begin() + 5), c.changed);
    else
      EXPECT_EQ(changed, c.changed);
  }
}

TEST_F(EffectFixture, Clipper) {
  W(0) = Ramp(-32768, 256);
  Use(T::Clipper, 1, 0).variable1 = 16;
  Ticks(1);
  EXPECT_EQ(W(1)[0], -32767);
  for (int i = 1; i < 256; ++i) ASSERT_EQ(W(1)[size_t(i)], W(0)[size_t(i)]);
  slot().variable1 = 48;  // gain 3
  Ticks(1);
  EXPECT_EQ(W(1)[0], -32767);
  EXPECT_EQ(W(1)[128], 0);
  EXPECT_EQ(W(1)[130], 1536);
  EXPECT_EQ(W(1)[255], 32767);
  slot().variable1 = -16;  // negative gain inverts
  Ticks(1);
  EXPECT_EQ(W(1)[0], 32767);
  EXPECT_EQ(W(1)[130], -512);
}

TEST_F(EffectFixture, StateVariableFilters) {
  struct Case {
    T type;
    int v1, v2, ticks;
    uint32_t hash;
    int h, b, l;
  };
  // Values from an independent evaluation with 32-bit wrap-around; HIGHPASS at 200/100 overflows
  // thousands of times before its 60th tick.
  const std::vector<Case> cases = {
      {T::Lowpass, 100, 50, 10, 1509906553u, 457, 707, 32923},
      {T::Lowpass, 255, 255, 40, 836898816u, 56475976, 102094139, -38391939},
      {T::Highpass, 100, 50, 10, 2332295051u, 81, -46, 32645},
      {T::Highpass, 200, 100, 60, 836898816u, -1459831187, 1769121656, 1474587487},
      {T::Bandpass, 100, 50, 10, 1278121608u, 457, 707, 32923},
      {T::Bandpass, 200, 100, 60, 1374265344u, -812, 1093, 34042},
  };
  for (const Case& c : cases) {
    ResetEffectState(state());
    W(0) = Square();
    Use(c.type, 1, 0);
    slot().variable1 = c.v1;
    slot().variable2 = c.v2;
    Ticks(c.ticks);
    EXPECT_EQ(Hash(W(1)), c.hash) << int(c.type) << " " << c.v1;
    EXPECT_EQ(state().svfHigh, c.h);
    EXPECT_EQ(state().svfBand, c.b);
    EXPECT_EQ(state().svfLow, c.l);
  }
}

TEST_F(EffectFixture, StateVariableFilterResonanceFromOscillatorAndZeroQ) {
  // A resonance whose q comes out 0 works as q = 1.
  auto run = [&](int v2) {
    ResetEffectState(state());
    W(0) = Square();
    Use(T::Bandpass, 1, 0);
    slot().variable1 = 40;
    slot().variable2 = v2;
    Ticks(3);
    return W(1);
  };
  // (v2 * 1000, wrapped) / 128 + 707 is 0 for 197568405 and 1 for 442381541.
  ASSERT_EQ(int32_t(uint32_t(197568405) * 1000u) / 128 + 707, 0);
  ASSERT_EQ(int32_t(uint32_t(442381541) * 1000u) / 128 + 707, 1);
  EXPECT_EQ(run(197568405), run(442381541));

  // With oscSelect set the oscillator gives the resonance u >> 8.
  W(5) = Filled(32767);
  const Wave direct = run(255);
  slot().oscWave = 6;
  slot().oscSelect = 1;
  EXPECT_EQ(run(0), direct);
}

TEST_F(EffectFixture, MetalNoiseDrawsFromTheEngineSource) {
  Use(T::MetalNoise, 4, 0);
  engine.random.Seed(1);
  Ticks(1);
  EXPECT_EQ(W(4)[0], 2 * 41 - 32768);  // the first number after seed 1 is 41
  RandomSource again;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(W(4)[size_t(i)], 2 * again.Next() - 32768) << i;
  EXPECT_EQ(engine.random.state, again.state);
}

TEST_F(EffectFixture, Squash) {
  W(0) = Ramp(-32768, 256);
  Use(T::Squash, 1, 0);
  slot().variable1 = 0;
  slot().variable2 = 1;  // read point by point: scaled by 255/256, rounded down
  Ticks(1);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(W(1)[size_t(i)], (W(0)[size_t(i)] * 255) >> 8) << i;
  EXPECT_EQ(W(1)[129], 255);  // 256 becomes 255
  slot().variable2 = 2;       // even points, twice over
  Ticks(1);
  EXPECT_EQ(W(1)[1], (W(0)[2] * 255) >> 8);
  EXPECT_EQ(W(1)[128], W(1)[0]);
  EXPECT_EQ(W(1)[255], (W(0)[254] * 255) >> 8);
  // Step 65535: point 1 interpolates between S1[255] and the first point of the next wave.
  slot().variable1 = 255;
  slot().variable2 = 255;
  W(1) = Filled(1000);  // the next wave after wave 0
  Use(T::Squash, 2, 0);
  Ticks(1);
  EXPECT_EQ(W(2)[1], (1000 * 255) >> 8);
  Use(T::Squash, 1, 0);  // writing into that next wave: point 1 reads the point 0 just written
  Ticks(1);
  EXPECT_EQ(W(1)[0], (-32768 * 255) >> 8);
  EXPECT_EQ(W(1)[1], (W(1)[0] * 255) >> 8);
  Use(T::Squash, 0, 15);  // after wave 16 the next point is 0
  W(15) = Filled(-1000);
  Ticks(1);
  EXPECT_EQ(W(0)[1], 0);
  EXPECT_EQ(W(0)[0], (-1000 * 255) >> 8);
}

TEST_F(EffectFixture, LaterSlotsSeeEarlierWrites) {
  W(0) = Ramp(0, 1);
  Use(T::ScrollLeft, 0, 0, 0, 0);
  Use(T::Clipper, 1, 0, 0, 1).variable1 = 32;
  Ticks(1);
  EXPECT_EQ(W(1)[0], 2);
  EXPECT_EQ(W(1)[255], 0);
}

TEST_F(EffectFixture, SwitchingTypeKeepsTheState) {
  // A countdown left by UPSAMPLE becomes WAVEMIX's offset.
  W(0) = Filled(0);
  W(1) = Ramp(0, 4);
  Use(T::Upsample, 2, 0).variable1 = 10;
  Ticks(1);
  EXPECT_EQ(state().position, 10);
  Use(T::WaveMix, 2, 0, 1).fxSpeed = 0;
  Ticks(1);
  EXPECT_EQ(W(2)[0], 20);
}

}  // namespace
}  // namespace sonimox

namespace sonimox {
namespace {

// Three ticks of one slot over 16 pseudo-random waves, in place and not, with and without an
// oscillator; the hashes over all 16 waves come from an independent evaluation of the rules.
TEST_F(EffectFixture, AgreesWithIndependentEvaluationOnRandomWaves) {
  struct Case {
    T type;
    int dest, src1, src2, v1, v2, fx, osc, oscSpeed, oscSelect;
    uint32_t hash;
  };
  const std::vector<Case> cases = {
      {T::Negate, 0, 0, 0, 0, 0, 100, 0, 0, 0, 877173520u},
      {T::Sweep, 0, 0, 0, 0, 0, 77, 0, 0, 0, 3306172612u},
      {T::Averager, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1536867733u},
      {T::Averager, 1, 0, 0, 0, 0, 3, 0, 0, 0, 3686112920u},
      {T::WaveMix, 1, 0, 1, 0, 0, 13, 0, 0, 0, 178791359u},
      {T::WaveMix, 0, 0, 0, 0, 0, 5, 0, 0, 0, 3512231161u},
      {T::Morph, 0, 1, 0, 100, 0, 0, 0, 0, 0, 2151111210u},
      {T::Morph, 2, 2, 3, 0, 0, 0, 4, 5, 0, 2725861039u},
      {T::DynaMorph, 0, 0, 1, 30, 0, 0, 0, 0, 0, 3272551732u},
      {T::DynaMorph, 1, 0, 1, 0, 0, 0, 16, 200, 0, 950150071u},
      {T::Distortion, 0, 0, 0, 70, 0, 0, 0, 0, 0, 1327248948u},
      {T::Distortion, 5, 6, 0, 0, 0, 0, 7, 3, 0, 468233862u},
      {T::ScrollLeft, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1128466664u},
      {T::Upsample, 0, 0, 0, 1, 0, 0, 0, 0, 0, 3331339630u},
      {T::Clipper, 0, 0, 0, 50, 0, 0, 0, 0, 0, 532104217u},
      {T::Clipper, 0, 0, 0, 50, 0, 0, 1, 1, 1, 532104217u},  // the oscillator drives variable 2
      {T::MetalNoise, 9, 0, 0, 0, 0, 0, 0, 0, 0, 4171447336u},
      {T::Squash, 0, 0, 0, 77, 1, 0, 0, 0, 0, 3016038023u},
      {T::Squash, 1, 0, 0, 255, 255, 0, 0, 0, 0, 3762660774u},
      {T::Squash, 3, 15, 0, 40, 0, 0, 5, 3, 1, 1745874720u},
      {T::Squash, 15, 15, 0, 0, 1, 0, 5, 3, 0, 4097113590u},
  };
  for (const Case& c : cases) {
    RandomSource r;
    r.Seed(7);
    for (Wave& w : ch().workWaves)
      for (int16_t& p : w) p = int16_t(2 * r.Next() - 32768);
    engine.random.Seed(1);
    ch().effectState[0] = EffectState{};
    EffectSlot& s = Use(c.type, c.dest, c.src1, c.src2);
    s.variable1 = c.v1;
    s.variable2 = c.v2;
    s.fxSpeed = c.fx;
    s.oscWave = c.osc;
    s.oscSpeed = c.oscSpeed;
    s.oscSelect = uint8_t(c.oscSelect);
    Ticks(3);
    uint32_t h = 0;
    for (const Wave& w : ch().workWaves)
      for (int16_t v : w) h = h * 31u + uint16_t(v);
    EXPECT_EQ(h, c.hash) << kWaveEffectTypes[size_t(c.type)].name << " dest " << c.dest << " src " << c.src1;
  }
}

}  // namespace
}  // namespace sonimox

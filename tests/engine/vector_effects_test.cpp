// The vector versions of the wave effects give, bit for bit, what the plain loops give: the filters
// and averagers of several channels side by side in lanes (at every vector level this machine
// has), the division by a resonance term through a magic number, and SQUASH and DYNAMORPH along the
// wave (at the machine's level; the lower levels run under SONIMOX_SIMD in CTest).
#include "engine/effect_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/effect_lanes_kernels.h"
#include "engine/wrap32.h"
#include "model/effect_types.h"

namespace sonimox::effects {
namespace {

// The baseline level is always tested. AVX2 and AVX-512 are added only when MachineLevel reports
// them, so the lane kernels never run code this machine lacks.
std::vector<simd::Level> LevelsOfThisMachine() {
  std::vector<simd::Level> levels{simd::Level::baseline};
  if (simd::MachineLevel() >= simd::Level::avx2) levels.push_back(simd::Level::avx2);
  if (simd::MachineLevel() >= simd::Level::avx512) levels.push_back(simd::Level::avx512);
  return levels;
}

// Comparing the bytes makes a NaN equal to a NaN with the same bits and tells +0 from -0, neither
// of which == can do.
bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Divisors -1, 0 and 1 are left out, matching the state-variable lanes, which refuse a resonance
// term of ±1. The divisors are all of -3000..3000 apart from those three, the extremes of int32,
// and 2000 random 32-bit values. Each quotient is checked against wrap::Div, the truncating
// reference.
TEST(DivisionMagic, GivesTheTruncatingQuotientForEveryNumerator) {
  std::mt19937 rng(7);
  std::vector<int32_t> divisors;
  for (int32_t q = -3000; q <= 3000; ++q)
    if (q < -1 || q > 1) divisors.push_back(q);
  for (int32_t q :
       {INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1, 1 << 30, -(1 << 30), 65536, -65537, 46341})
    divisors.push_back(q);
  for (int k = 0; k < 2000; ++k) {
    const auto q = static_cast<int32_t>(rng());
    if (q < -1 || q > 1) divisors.push_back(q);
  }
  for (int32_t q : divisors) {
    // One magic value is computed per divisor and reused for every numerator, as the lane kernels
    // reuse it across a wave.
    const lanes::DivisionMagic magic = lanes::MagicFor(q);
    std::vector<int32_t> numerators{INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX, INT32_MAX - 1};
    for (int32_t d : {-1, 0, 1}) {
      // Numerators next to q, -q and 7q are where a truncated quotient steps by one. They are
      // built through the wrap helpers so that q near the int32 limits produces no signed
      // overflow.
      numerators.push_back(wrap::Add(q, d));
      numerators.push_back(wrap::Sub(wrap::Neg(q), d));
      numerators.push_back(wrap::Add(wrap::Mul(q, 7), d));
    }
    for (int k = 0; k < 64; ++k) numerators.push_back(static_cast<int32_t>(rng()));
    for (int k = 0; k < 16; ++k) numerators.push_back(static_cast<int32_t>(rng() % 200001) - 100000);
    // The first mismatch stops the test and prints the numerator and the divisor.
    for (int32_t n : numerators)
      ASSERT_EQ(lanes::DivideByMagic(n, magic), wrap::Div(n, q)) << n << " / " << q;
  }
}

// A channel's waves and states for the lane runs and the same copied for the plain loops.
struct Lane {
  // The effect writes to d, or back into s1 when inPlace is set. state holds the resonator
  // memories and the state-variable values. tuning and output are used only by the state-variable
  // runs.
  Wave s1, d;
  bool inPlace = false;
  EffectState state;
  SvfTuning tuning{};
  SvfOutput output = SvfOutput::Low;
};

// Each wave is one of three kinds: random 16-bit points, points at full scale of either sign only,
// or a sine. For the sine kind, rng() is drawn inside the loop, so each point takes the sine at
// one of five rates chosen for that point.
Wave RandomWave(std::mt19937& rng) {
  Wave w;
  const int kind = int(rng() % 3);
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = kind == 0   ? int16_t(rng())
           : kind == 1 ? int16_t(rng() % 2 ? 32767 : -32768)
                       : int16_t(20000 * std::sin(double(i) * 0.1 * double(1 + rng() % 5)));
  return w;
}

// Two cases in six give ordinary memories, from -2 to 2 in steps of 1/5000. For example, 20000
// gives (20000 - 10000) / 5000 = 2. The other cases are NaN, ±infinity and ±1e300, and the lanes
// must carry them exactly as the plain loop does.
double RandomMemory(std::mt19937& rng) {
  switch (rng() % 6) {
    case 0:
      return std::numeric_limits<double>::quiet_NaN();
    case 1:
      return (rng() % 2 ? 1 : -1) * std::numeric_limits<double>::infinity();
    case 2:
      return (rng() % 2 ? 1e300 : -1e300);
    default:
      return (double(rng() % 20001) - 10000) / 5000;
  }
}

// Half of the draws stay within ±1,000,000. The rest are int32 extremes and their neighbours, or
// full 32-bit values, so the kernels' wrapping arithmetic is reached.
int32_t RandomWide(std::mt19937& rng) {
  const int32_t extremes[] = {INT32_MIN, INT32_MAX, INT32_MIN + 99, INT32_MAX - 99, 0, -1, 1};
  switch (rng() % 4) {
    case 0:
      return extremes[rng() % 7];
    case 1:
      return static_cast<int32_t>(rng());  // beyond 2^30 half of the time
    default:
      return static_cast<int32_t>(rng() % 2000001) - 1000000;
  }
}

// Checks the wave each lane actually wrote and every state field. The double memories are compared
// by their bits, and the integer filter values exactly.
void ExpectSameLanes(const std::vector<Lane>& side, const std::vector<Lane>& plain, const char* what) {
  for (size_t l = 0; l < side.size(); ++l) {
    ASSERT_EQ(side[l].inPlace ? side[l].s1 : side[l].d, plain[l].inPlace ? plain[l].s1 : plain[l].d)
        << what << " lane " << l;
    const EffectState& a = side[l].state;
    const EffectState& b = plain[l].state;
    ASSERT_TRUE(SameBits(a.y1, b.y1) && SameBits(a.y2, b.y2)) << what << " lane " << l;
    ASSERT_EQ(a.svfHigh, b.svfHigh) << what << " lane " << l;
    ASSERT_EQ(a.svfBand, b.svfBand) << what << " lane " << l;
    ASSERT_EQ(a.svfLow, b.svfLow) << what << " lane " << l;
  }
}

// The lane counts include values that fill no vector exactly (3, 5, 9, 13), so the partial last
// group is tested. Three ticks carry the states from one run into the next.
TEST(ResonatorLanes, GiveThePlainLoopsResultsBitForBit) {
  std::mt19937 rng(11);
  for (simd::Level level : LevelsOfThisMachine()) {
    for (int count : {1, 2, 3, 4, 5, 8, 9, 13, 16}) {
      std::vector<Lane> side = std::vector<Lane>(size_t(count));
      for (Lane& lane : side) {
        lane.s1 = RandomWave(rng);
        lane.inPlace = rng() % 3 == 0;
        // Coefficients from the slot's own formulas, the whistle's unstable ones among them.
        EffectSlot slot;
        slot.variable1 = int32_t(rng() % 256);
        slot.variable2 = int32_t(rng() % 4 == 0 ? rng() % 3 : rng() % 256);
        ChannelState ch;
        // The context is built only so that ResonatorCoefficients can store its coefficients in
        // lane.state. Its waves are not checked here.
        SlotContext x{ch, slot, lane.state, false, 0, lane.d, lane.s1, lane.s1};
        ResonatorCoefficients(x, rng() % 2 == 0);
        // The memories are set after the coefficients, so the random start values stand whatever
        // the coefficient step does.
        lane.state.y1 = RandomMemory(rng);
        lane.state.y2 = RandomMemory(rng);
      }
      // The copy is made before any run, so both sides start from identical waves and states.
      std::vector<Lane> plain = side;
      for (int tick = 0; tick < 3; ++tick) {
        // A fresh run is built each tick. Add keeps references, so Run writes straight into side's
        // waves and states.
        ResonatorLanes run;
        for (Lane& lane : side) run.Add(lane.s1, lane.inPlace ? lane.s1 : lane.d, lane.state);
        run.Run(level);
        for (Lane& lane : plain) ResonatorPoints(lane.s1, lane.inPlace ? lane.s1 : lane.d, lane.state);
        ExpectSameLanes(side, plain, "resonator");
      }
    }
  }
}

TEST(StateVariableLanes, GiveThePlainLoopsResultsBitForBit) {
  std::mt19937 rng(13);
  for (simd::Level level : LevelsOfThisMachine()) {
    for (int count : {1, 2, 3, 4, 8, 11, 12, 16}) {
      std::vector<Lane> side = std::vector<Lane>(size_t(count));
      // With an even count, every lane gets output count % 3: count 8 gives 2, and count 4 gives
      // 1. With an odd count, each lane draws its own output, so mixed outputs within one run are
      // covered.
      const bool sameOutput = count % 2 == 0;  // one output for all lanes, or each lane its own
      for (Lane& lane : side) {
        lane.s1 = RandomWave(rng);
        lane.inPlace = rng() % 3 == 0;
        lane.output = SvfOutput(sameOutput ? count % 3 : int(rng() % 3));
        // Tunings of ordinary slots, and the wrapping values damaged ones give.
        const bool wild = rng() % 3 == 0;
        lane.tuning.f = wild ? RandomWide(rng) : int32_t(rng() % 9000);
        lane.tuning.q = wild ? RandomWide(rng) : 707 + int32_t(rng() % 2000);
        // The test asserts below that Add accepts every lane, and Add returns false for ±1. Those
        // values and 0 are therefore moved to 2.
        if (lane.tuning.q == 0 || lane.tuning.q == 1 || lane.tuning.q == -1) lane.tuning.q = 2;
        lane.state.svfHigh = wild ? RandomWide(rng) : int32_t(rng() % 60001) - 30000;
        lane.state.svfBand = wild ? RandomWide(rng) : int32_t(rng() % 60001) - 30000;
        lane.state.svfLow = wild ? RandomWide(rng) : int32_t(rng() % 60001) - 30000;
      }
      std::vector<Lane> plain = side;
      for (int tick = 0; tick < 3; ++tick) {
        StateVariableLanes run;
        // Asserting on each Add ensures that every lane really went into the vector run and was
        // not left to the plain loop.
        for (Lane& lane : side)
          ASSERT_TRUE(
              run.Add(lane.s1, lane.inPlace ? lane.s1 : lane.d, lane.state, lane.tuning, lane.output));
        run.Run(level);
        for (Lane& lane : plain)
          StateVariablePoints(lane.s1, lane.inPlace ? lane.s1 : lane.d, lane.state, lane.tuning, lane.output);
        ExpectSameLanes(side, plain, "state-variable filter");
      }
    }
  }
}

// Lanes of one to four filters in a row, each filtering in place what the one before wrote, as
// consecutive slots on one wave do: the plain loops run slot after slot.
TEST(StateVariableLanes, ChainedFiltersGiveThePlainLoopsOneAfterAnother) {
  // In each chain, only the first filter reads s1. Later filters read and write d, and d is s1
  // itself when inPlace is set. Chain appends a filter to the lane added last. svfLow is left at
  // its default.
  std::mt19937 rng(31);
  for (simd::Level level : LevelsOfThisMachine()) {
    for (int count : {1, 2, 5, 9, 16}) {
      struct Chain {
        Wave s1, d;
        bool inPlace;
        std::vector<Lane> steps;  // their states, tunings and outputs
      };
      std::vector<Chain> side = std::vector<Chain>(size_t(count));
      for (Chain& c : side) {
        c.s1 = RandomWave(rng);
        c.inPlace = rng() % 2 == 0;
        // Each chain has one to four filters.
        c.steps.resize(1 + rng() % 4);
        for (Lane& step : c.steps) {
          step.output = SvfOutput(rng() % 3);
          step.tuning.f = int32_t(rng() % 9000);
          step.tuning.q = 707 + int32_t(rng() % 2000);
          step.state.svfHigh = int32_t(rng() % 60001) - 30000;
          step.state.svfBand = int32_t(rng() % 60001) - 30000;
        }
      }
      std::vector<Chain> plain = side;
      for (int tick = 0; tick < 2; ++tick) {
        StateVariableLanes run;
        for (Chain& c : side) {
          Wave& d = c.inPlace ? c.s1 : c.d;
          ASSERT_TRUE(run.Add(c.s1, d, c.steps[0].state, c.steps[0].tuning, c.steps[0].output));
          for (size_t k = 1; k < c.steps.size(); ++k)
            ASSERT_TRUE(run.Chain(c.steps[k].state, c.steps[k].tuning, c.steps[k].output));
        }
        run.Run(level);
        for (Chain& c : plain) {
          Wave& d = c.inPlace ? c.s1 : c.d;
          for (size_t k = 0; k < c.steps.size(); ++k)
            StateVariablePoints(k == 0 ? c.s1 : d, d, c.steps[k].state, c.steps[k].tuning, c.steps[k].output);
        }
        // The final wave and the state of every filter in the chain must match.
        for (size_t l = 0; l < side.size(); ++l) {
          ASSERT_EQ(side[l].inPlace ? side[l].s1 : side[l].d, plain[l].inPlace ? plain[l].s1 : plain[l].d)
              << "lane " << l << " of " << count << " with " << side[l].steps.size() << " filters";
          for (size_t k = 0; k < side[l].steps.size(); ++k) {
            const EffectState& a = side[l].steps[k].state;
            const EffectState& b = plain[l].steps[k].state;
            ASSERT_TRUE(a.svfHigh == b.svfHigh && a.svfBand == b.svfBand && a.svfLow == b.svfLow)
                << "lane " << l << " filter " << k;
          }
        }
      }
    }
  }
}

// The plain loop reads points it has already rewritten. w[i] uses the new w[i - 1], and w[255]
// uses the new w[254] and the new w[0]. The lanes must therefore reproduce this running order, not
// a symmetric smoothing. Zero passes must leave the wave unchanged.
TEST(AveragerLanes, GiveThePlainLoopsResultsForEveryNumberOfPasses) {
  std::mt19937 rng(17);
  for (simd::Level level : LevelsOfThisMachine()) {
    for (int count : {1, 2, 6, 16}) {
      std::vector<Wave> side(static_cast<size_t>(count)), plain;
      std::vector<int> passes;
      for (Wave& w : side) {
        w = RandomWave(rng);
        passes.push_back(int(rng() % 13));  // 0..12, several lanes sharing a number
      }
      plain = side;
      AveragerLanes run;
      for (size_t l = 0; l < side.size(); ++l) run.Add(side[l], passes[l]);
      run.Run(level);
      for (size_t l = 0; l < plain.size(); ++l) {
        // The plain loop as written, reading the points it has just written.
        for (int k = 0; k < passes[l]; ++k) {
          Wave& w = plain[l];
          w[0] = int16_t((w[1] + w[255]) >> 1);
          for (size_t i = 1; i < 255; ++i) w[i] = int16_t((w[i - 1] + w[i + 1]) >> 1);
          w[255] = int16_t((w[254] + w[0]) >> 1);
        }
        ASSERT_EQ(side[l], plain[l]) << "lane " << l << " passes " << passes[l];
      }
    }
  }
}

// Add returns false for a resonance term of 1 or -1 and adds nothing, so after three calls only
// the lane with term 2 is counted.
TEST(StateVariableLanes, LeaveAResonanceTermOfOneOrMinusOneToThePlainLoop) {
  Wave s1{}, d{};
  EffectState state;
  StateVariableLanes run;
  EXPECT_FALSE(run.Add(s1, d, state, {100, 1}, SvfOutput::Low));
  EXPECT_FALSE(run.Add(s1, d, state, {100, -1}, SvfOutput::High));
  EXPECT_TRUE(run.Add(s1, d, state, {100, 2}, SvfOutput::Band));
  EXPECT_EQ(run.Count(), 1);
}

// The plain loops as written, reading and writing the channel's waves.
void PlainSquash(ChannelState& ch, const EffectSlot& slot, uint32_t step) {
  // phase is 16 bits wide: its high byte picks point j and its low byte t weights the step to the
  // next point. At j = 255, the next point is the first point of the following work wave, or 0
  // after the last wave. For example, with step 384, point 1 has phase 384, so j = 1, t = 128, and
  // d[1] = (s1[1]*127 >> 8) + (s1[2]*128 >> 8).
  Wave& d = ch.workWaves[size_t(slot.destWave)];
  const Wave& s1 = ch.workWaves[size_t(slot.srcWave1)];
  const int src = slot.srcWave1;
  uint32_t phase = 0;
  for (size_t i = 0; i < kWavePoints; ++i) {
    const uint32_t j = phase >> 8, t = phase & 255;
    const int32_t here = s1[j];
    const int32_t next = j < 255 ? s1[j + 1] : src + 1 < kWaves ? ch.workWaves[size_t(src + 1)][0] : 0;
    d[i] = int16_t((here * int32_t(255 - t) >> 8) + (next * int32_t(t) >> 8));
    phase = (phase + step) & 0xFFFF;
  }
}

TEST(PointwiseEffects, SquashGivesThePlainLoopsPointsForEveryStep) {
  std::mt19937 rng(19);
  // Into another wave, into its own source and into the wave after it; the last source wave reads
  // 0 past its end.
  const int waves[][2] = {{3, 7}, {7, 7}, {8, 7}, {0, 15}};
  // Every step up to 1099 is tested, then every 97th step (1100, 1197 and so on) up to 65535. The
  // slot carries the step as its low byte and high byte, from which Squash derives the same step.
  for (uint32_t step = 0; step < 65536; step += step < 1100 ? 1 : 97) {
    for (const auto& [dest, src] : waves) {
      ChannelState a;
      for (Wave& w : a.workWaves) w = RandomWave(rng);
      ChannelState b = a;
      EffectSlot slot;
      slot.type = int32_t(WaveEffectType::Squash);
      slot.destWave = dest, slot.srcWave1 = src, slot.srcWave2 = src;
      slot.variable1 = int32_t(step & 255), slot.variable2 = int32_t(step >> 8);
      EffectState state;
      SlotContext x = ContextFor(a, slot, state);
      Squash(x);
      PlainSquash(b, slot, step);
      ASSERT_EQ(a.workWaves, b.workWaves) << "step " << step << " dest " << dest << " src " << src;
    }
  }
}

TEST(PointwiseEffects, DynaMorphGivesThePlainLoopsPointsForEveryPhase) {
  std::mt19937 rng(23);
  // m runs through every starting phase. The three wave sets write into another wave, in place on
  // the first source, and in place on the second source.
  for (int m = 0; m < 256; ++m) {
    for (const auto& [dest, src1, src2] : {std::array{2, 0, 1}, std::array{0, 0, 1}, std::array{1, 0, 1}}) {
      ChannelState a;
      for (Wave& w : a.workWaves) w = RandomWave(rng);
      ChannelState b = a;
      EffectSlot slot;
      slot.type = int32_t(WaveEffectType::DynaMorph);
      slot.destWave = dest, slot.srcWave1 = src1, slot.srcWave2 = src2, slot.variable1 = m;
      EffectState state;
      SlotContext x = ContextFor(a, slot, state);
      DynaMorph(x);
      // The plain loop: w follows one sine period across the wave from phase m.
      const Wave& sine = PresetWaves()[6].points;
      Wave& d = b.workWaves[size_t(dest)];
      // The sources are copied by value, so this reference reads the original waves even when d is
      // a source. This checks that DynaMorph reads both sources before writing.
      const Wave s1 = b.workWaves[size_t(src1)], s2 = b.workWaves[size_t(src2)];
      for (size_t i = 0, k = size_t(m); i < kWavePoints; ++i, k = (k + 1) & 255) {
        const int32_t w = (sine[k] >> 8) + 128;
        // Each product is divided by 256 separately, with C++ truncation, before the two parts are
        // added.
        d[i] = int16_t(s1[i] * w / 256 + s2[i] * (255 - w) / 256);
      }
      ASSERT_EQ(a.workWaves, b.workWaves) << "phase " << m << " dest " << dest;
    }
  }
}

// The written loops of the point-wise effects, point by point in order through references, so an
// effect whose destination is a source reads the points it already rewrote.
void PlainPointwise(ChannelState& ch, const EffectSlot& slot, EffectState& state, RandomSource& random) {
  // These are references, so in-place arrangements read the points already rewritten. This is
  // unlike the copies taken in the DynaMorph test.
  Wave& d = ch.workWaves[size_t(slot.destWave)];
  const Wave& s1 = ch.workWaves[size_t(slot.srcWave1)];
  const Wave& s2 = ch.workWaves[size_t(slot.srcWave2)];
  // Only wrap::Low16 of variable1 reaches the loops, so out-of-range values such as 100000 and
  // INT32_MIN are tested as that reduced value.
  const int32_t v1 = wrap::Low16(slot.variable1);
  for (size_t i = 0; i < kWavePoints; ++i) {
    switch (static_cast<WaveEffectType>(slot.type)) {
      case WaveEffectType::Sweep:
        d[i] = int16_t(uint16_t(uint32_t(d[i]) + uint32_t(i) * uint32_t(slot.fxSpeed)));
        break;
      case WaveEffectType::WaveMix:
        // WAVEMIX moves its offset once per call, at the first point, by fxSpeed modulo 256.
        if (i == 0) state.position = wrap::Add(state.position, slot.fxSpeed) & 255;
        d[i] = int16_t((s1[i] + s2[(size_t(state.position) + i) & 255]) >> 1);
        break;
      case WaveEffectType::Distortion: {
        int32_t v = wrap::Add(wrap::Mul(s1[i], v1) / 16, 32768);
        // Distortion folds the scaled value into 0..65535 with a period of 131072. For example, v
        // = 70000 becomes 131071 - 70000 = 61071, which gives a point of 28303.
        if (v < 0) v = wrap::Neg(v);
        v = int32_t(uint32_t(v) % 131072u);
        if (v > 65535) v = 131071 - v;
        d[i] = int16_t(v - 32768);
        break;
      }
      case WaveEffectType::Clipper:
        d[i] = int16_t(std::clamp(wrap::Mul(s1[i], v1) / 16, -32767, 32767));
        break;
      case WaveEffectType::Morph:
        d[i] = int16_t(wrap::Add(wrap::Mul(s2[i], 255 - v1) / 256, wrap::Mul(s1[i], v1) / 256));
        break;
      case WaveEffectType::MetalNoise:
        d[i] = int16_t(2 * random.Next() - 32768);
        break;
      default:
        // FAIL returns from this helper only. The calling test then fails through the wave
        // comparison that follows.
        FAIL() << "no plain loop for type " << slot.type;
    }
  }
}

TEST(PointwiseEffects, SweepWaveMixDistortionClipperMorphAndNoiseGiveThePlainLoopsPoints) {
  std::mt19937 rng(29);
  const WaveEffectType types[] = {WaveEffectType::Sweep,      WaveEffectType::WaveMix,
                                  WaveEffectType::Distortion, WaveEffectType::Clipper,
                                  WaveEffectType::Morph,      WaveEffectType::MetalNoise};
  // Into another wave, in place on S1, in place on S2, and on one wave for all three.
  const std::array<int, 3> waves[] = {{2, 0, 1}, {0, 0, 1}, {1, 0, 1}, {0, 0, 0}};
  // The same value goes into both variable1 and fxSpeed. It includes values beyond 16 bits and
  // negative values, so wrapping and clamping are reached.
  const int32_t variables[] = {0, 1, 16, 24, 255, -1, -300, 32767, -32768, 100000, INT32_MIN};
  for (WaveEffectType type : types) {
    for (const auto& [dest, src1, src2] : waves) {
      for (int32_t v : variables) {
        ChannelState a;
        for (Wave& w : a.workWaves) w = RandomWave(rng);
        ChannelState b = a;
        EffectSlot slot;
        slot.type = int32_t(type);
        slot.destWave = dest, slot.srcWave1 = src1, slot.srcWave2 = src2;
        slot.variable1 = v, slot.fxSpeed = v;
        EffectState stateA, stateB;
        RandomSource randomA, randomB;
        // Both random sources are seeded alike with v, so the noise differs for each variable but
        // matches between the two sides.
        randomA.Seed(uint32_t(v)), randomB.Seed(uint32_t(v));
        // Three ticks are run because WAVEMIX's offset and the noise source both carry over from
        // one tick to the next.
        for (int tick = 0; tick < 3; ++tick) {  // WAVEMIX's offset moves on
          SlotContext x = ContextFor(a, slot, stateA);
          switch (type) {
            case WaveEffectType::Sweep:
              Sweep(x);
              break;
            case WaveEffectType::WaveMix:
              WaveMix(x);
              break;
            case WaveEffectType::Distortion:
              Distortion(x);
              break;
            case WaveEffectType::Clipper:
              Clipper(x);
              break;
            case WaveEffectType::Morph:
              Morph(x);
              break;
            default:
              MetalNoise(x, randomA);
              break;
          }
          PlainPointwise(b, slot, stateB, randomB);
          ASSERT_EQ(a.workWaves, b.workWaves) << "type " << slot.type << " dest " << dest << " src " << src1
                                              << "," << src2 << " variable " << v << " tick " << tick;
          // The offset and the random state are compared as well, so a kernel that moves the
          // offset differently or draws a different number of random values fails even when the
          // waves happen to match.
          ASSERT_EQ(stateA.position, stateB.position);
          ASSERT_EQ(randomA.state, randomB.state);
        }
      }
    }
  }
}

}  // namespace
}  // namespace sonimox::effects

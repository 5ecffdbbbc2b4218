// The filters of several channels run side by side in vector lanes give, bit for bit, what the
// plain loops give channel by channel, at every vector level this machine has; and the division
// by a resonance term through a magic number is the truncating division.
#include "engine/effect_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/effect_lanes_kernels.h"
#include "engine/wrap32.h"

namespace sonimox::effects {
namespace {

// Lists the vector levels to test: baseline always, then avx2 and avx512 only when MachineLevel
// reports at least that level, so each lane test runs once per level this CPU can execute and
// never reaches instructions it lacks.
std::vector<simd::Level> LevelsOfThisMachine() {
  std::vector<simd::Level> levels{simd::Level::baseline};
  if (simd::MachineLevel() >= simd::Level::avx2) levels.push_back(simd::Level::avx2);
  if (simd::MachineLevel() >= simd::Level::avx512) levels.push_back(simd::Level::avx512);
  return levels;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Divisors are every value in -3000..3000, the 32-bit extremes and values near powers of two, and
// 2000 random ones from a fixed seed; -1, 0 and 1 are always skipped, so MagicFor is never asked
// for them.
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
    const lanes::DivisionMagic magic = lanes::MagicFor(q);
    // Numerators are the extremes, the values just around q, -q and 7q (built with the wrap
    // helpers), plus random full-range and small values; the ones around 7q sit on the quotient's
    // step, e.g. q = 7 gives 48, 49, 50 with quotients 6, 7, 7.
    std::vector<int32_t> numerators{INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX, INT32_MAX - 1};
    for (int32_t d : {-1, 0, 1}) {
      numerators.push_back(wrap::Add(q, d));
      numerators.push_back(wrap::Sub(wrap::Neg(q), d));
      numerators.push_back(wrap::Add(wrap::Mul(q, 7), d));
    }
    for (int k = 0; k < 64; ++k) numerators.push_back(static_cast<int32_t>(rng()));
    for (int k = 0; k < 16; ++k) numerators.push_back(static_cast<int32_t>(rng() % 200001) - 100000);
    for (int32_t n : numerators)
      ASSERT_EQ(lanes::DivideByMagic(n, magic), wrap::Div(n, q)) << n << " / " << q;
  }
}

// A channel's waves and states for the lane runs and the same copied for the plain loops.
struct Lane {
  // The filter reads s1 and writes d, or writes back into s1 when inPlace is set; ExpectSameLanes
  // compares whichever wave was written.
  Wave s1, d;
  bool inPlace = false;
  EffectState state;
  SvfTuning tuning{};
  SvfOutput output = SvfOutput::Low;
};

// Picks one of three kinds per wave: full-range noise, points of only 32767 and -32768, or a sine
// of amplitude 20000 whose frequency factor is drawn anew for every point.
Wave RandomWave(std::mt19937& rng) {
  Wave w;
  const int kind = int(rng() % 3);
  for (size_t i = 0; i < w.size(); ++i)
    w[i] = kind == 0   ? int16_t(rng())
           : kind == 1 ? int16_t(rng() % 2 ? 32767 : -32768)
                       : int16_t(20000 * std::sin(double(i) * 0.1 * double(1 + rng() % 5)));
  return w;
}

// Filter memories are NaN, an infinity or ±1e300 half the time; otherwise they lie in -2..2 in
// steps of 1/5000, e.g. a draw of 15000 gives (15000 - 10000) / 5000 = 1.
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

// A quarter of the draws are table extremes, a quarter are full 32-bit values, and half lie in
// -1000000..1000000.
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

// Lane counts include fewer than a vector holds, exact multiples and leftovers such as 9 and 13;
// three ticks per set feed each run's states into the next. Coefficients come from
// ResonatorCoefficients on a throwaway slot and channel, and random memories then replace y1 and
// y2.
TEST(ResonatorLanes, GiveThePlainLoopsResultsBitForBit) {
  std::mt19937 rng(11);
  for (simd::Level level : LevelsOfThisMachine()) {
    for (int count : {1, 2, 5, 8, 9, 13, 16}) {
      std::vector<Lane> side = std::vector<Lane>(size_t(count));
      for (Lane& lane : side) {
        lane.s1 = RandomWave(rng);
        lane.inPlace = rng() % 3 == 0;
        // Coefficients from the slot's own formulas, the whistle's unstable ones among them.
        EffectSlot slot;
        slot.variable1 = int32_t(rng() % 256);
        slot.variable2 = int32_t(rng() % 4 == 0 ? rng() % 3 : rng() % 256);
        ChannelState ch;
        SlotContext x{ch, slot, lane.state, false, 0, lane.d, lane.s1, lane.s1};
        ResonatorCoefficients(x, rng() % 2 == 0);
        lane.state.y1 = RandomMemory(rng);
        lane.state.y2 = RandomMemory(rng);
      }
      // Copied before any run, so both paths start from the same waves, coefficients and memories.
      std::vector<Lane> plain = side;
      for (int tick = 0; tick < 3; ++tick) {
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
    for (int count : {1, 3, 8, 11, 16}) {
      std::vector<Lane> side = std::vector<Lane>(size_t(count));
      for (Lane& lane : side) {
        lane.s1 = RandomWave(rng);
        lane.inPlace = rng() % 3 == 0;
        lane.output = SvfOutput(rng() % 3);
        // Tunings of ordinary slots, and the wrapping values damaged ones give.
        const bool wild = rng() % 3 == 0;
        lane.tuning.f = wild ? RandomWide(rng) : int32_t(rng() % 9000);
        lane.tuning.q = wild ? RandomWide(rng) : 707 + int32_t(rng() % 2000);
        // Add refuses 1 and -1 (see the last test) and every Add below must succeed, so those
        // values and 0 become 2.
        if (lane.tuning.q == 0 || lane.tuning.q == 1 || lane.tuning.q == -1) lane.tuning.q = 2;
        lane.state.svfHigh = wild ? RandomWide(rng) : int32_t(rng() % 60001) - 30000;
        lane.state.svfBand = wild ? RandomWide(rng) : int32_t(rng() % 60001) - 30000;
        lane.state.svfLow = wild ? RandomWide(rng) : int32_t(rng() % 60001) - 30000;
      }
      std::vector<Lane> plain = side;
      for (int tick = 0; tick < 3; ++tick) {
        StateVariableLanes run;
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

// Pass counts 0..12 cover lanes that do nothing and lanes sharing a count.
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

// Add returns false for a resonance term of 1 or -1 and does not take the lane, so Count shows
// only the one accepted.
TEST(StateVariableLanes, LeaveAResonanceTermOfOneOrMinusOneToThePlainLoop) {
  Wave s1{}, d{};
  EffectState state;
  StateVariableLanes run;
  EXPECT_FALSE(run.Add(s1, d, state, {100, 1}, SvfOutput::Low));
  EXPECT_FALSE(run.Add(s1, d, state, {100, -1}, SvfOutput::High));
  EXPECT_TRUE(run.Add(s1, d, state, {100, 2}, SvfOutput::Band));
  EXPECT_EQ(run.Count(), 1);
}

}  // namespace
}  // namespace sonimox::effects

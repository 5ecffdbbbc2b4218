// Filter effects: the two-pole resonator (FILTER, FILTWHISTLE) in doubles, evaluated in the written
// order, and the state-variable filters (LOWPASS, HIGHPASS, BANDPASS) in wrapping 32-bit integers.
#include <cmath>

#include "engine/effects.h"
#include "engine/wrap32.h"

namespace sonimox::effects {

namespace {

constexpr double kTwoPi = 6.28318530718;
constexpr double kPerNominalRate = 0.00004545454545454545;  // 1 / 22000
constexpr double kPointToUnit = 0.000030517578125;          // 1 / 32768
constexpr double kLimit = 0.9999;

// trunc(v) as a 32-bit integer, wrapping like the engine's integers; v is finite here.
int32_t TruncToInt32(double v) {
  return static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(std::trunc(v)))));
}

}  // namespace

void ResonatorCoefficients(SlotContext& x, bool whistle) {
  EffectState& st = x.state;
  double c = wrap::Mul(x.slot.variable1, 20);  // centre frequency
  double b = wrap::Mul(x.slot.variable2, 16);  // bandwidth
  if (x.hasOsc) {
    if (x.slot.oscSelect == 0)
      c = x.u * 0.07692307692307693;
    else
      b = x.u * 0.0625;
  }
  const double r = std::exp(-kTwoPi * b * kPerNominalRate);
  const double cc = -4 * r * std::cos(kTwoPi * c * kPerNominalRate) / (r + 1);
  st.b2 = whistle ? 1.2 * r : r;  // the whistle's feedback is too strong for small bandwidths
  st.b1 = cc;
  st.a0 = (1 - r) * std::sqrt(1 - cc * cc / (4 * r));
}

void ResonatorPoints(const Wave& s1, Wave& d, EffectState& st) {
  for (size_t i = 0; i < kWavePoints; ++i) {
    const double y = st.a0 * s1[i] * kPointToUnit - st.b1 * st.y1 - st.b2 * st.y2;
    st.y2 = st.y1;
    st.y1 = y;
    double out = y;
    if (out > kLimit)
      out = kLimit;
    else if (!(out >= -kLimit))  // also a not-a-number
      out = -kLimit;
    d[i] = static_cast<int16_t>(out * 32768);
  }
}

void Resonator(SlotContext& x, bool whistle) {
  ResonatorCoefficients(x, whistle);
  ResonatorPoints(x.s1, x.d, x.state);
}

SvfTuning StateVariableTuning(const SlotContext& x, SvfOutput output) {
  using namespace wrap;
  const bool oscCutoff = x.hasOsc && x.slot.oscSelect == 0;
  int32_t fc;
  if (output == SvfOutput::High)
    fc = oscCutoff ? x.u / 8 + 228 : Add(Mul(x.slot.variable1, 32), 228);
  else
    fc = oscCutoff ? x.u / 16 + 228 : Add(Mul(x.slot.variable1, 16), 228);
  const int32_t r = x.hasOsc && x.slot.oscSelect != 0 ? x.u >> 8 : x.slot.variable2;
  int32_t q = Add(Div(Mul(r, 1000), 128), 707);
  if (q == 0) q = 1;
  const int32_t w = TruncToInt32(kTwoPi * fc);
  return {Div(Mul(8, w), 100), q};
}

void StateVariablePoints(const Wave& s1, Wave& d, EffectState& st, SvfTuning tuning, SvfOutput output) {
  using namespace wrap;
  const auto [f, q] = tuning;
  int32_t h = st.svfHigh, b = st.svfBand, l = st.svfLow;
  for (size_t i = 0; i < kWavePoints; ++i) {
    // Each new value uses only the previous point's values.
    const int32_t b2 = Sub(b, Div(Mul(Div(h, 100), f), 100));
    const int32_t l2 = Sub(l, Div(Mul(Div(b, 100), f), 100));
    const int32_t h2 = Sub(Add(s1[i], Div(Mul(1000, b), q)), l);
    h = h2;
    b = b2;
    l = l2;
    const int32_t v = output == SvfOutput::Low ? l : output == SvfOutput::High ? h : b;
    d[i] = static_cast<int16_t>(v < -32767 ? -32767 : v > 32767 ? 32767 : v);
  }
  st.svfHigh = h;
  st.svfBand = b;
  st.svfLow = l;
}

void StateVariableFilter(SlotContext& x, SvfOutput output) {
  StateVariablePoints(x.s1, x.d, x.state, StateVariableTuning(x, output), output);
}

}  // namespace sonimox::effects

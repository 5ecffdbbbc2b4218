// The resonator, the state-variable filters and the in-place averager of up to 16 channels side by
// side in vector lanes: the channels' points are transposed so that point i of every lane lies
// together, run through the recurrence, and transposed back into each channel's D. Without AVX2,
// and for a lone slot of its kind, each lane runs the plain loop.
#include "engine/effect_lanes.h"

#include <algorithm>

#include "engine/effect_lanes_kernels.h"

namespace sonimox::effects {

namespace lanes {

namespace {

// Finds a multiplier m, a correction sign and a shift so that DivideByMagic(n) equals n / q
// truncated toward zero. Example q = 3: 2^31 mod 3 is 2, so anc is 2^31 - 3. One loop pass gives p
// = 32, q2 = 1431655765, r2 = 1, delta = 2. q1 = 2 is not below delta and r1 = 6, so the loop
// stops. m is 1431655766, add is 0 and shift is 0. Precondition: |q| >= 2.
constexpr DivisionMagic ComputeMagic(int32_t q) {
  constexpr uint32_t kTwo31 = 0x80000000u;
  const uint32_t ad = q < 0 ? 0u - static_cast<uint32_t>(q) : static_cast<uint32_t>(q);
  const uint32_t t = kTwo31 + (static_cast<uint32_t>(q) >> 31);
  // anc is the largest value below t that is one less than a multiple of |q|.
  const uint32_t anc = t - 1 - t % ad;  // |nc|
  int p = 31;
  uint32_t q1 = kTwo31 / anc, r1 = kTwo31 - q1 * anc;
  uint32_t q2 = kTwo31 / ad, r2 = kTwo31 - q2 * ad;
  uint32_t delta;
  do {
    ++p;
    q1 *= 2;
    r1 *= 2;
    // Doubling with a conditional subtract keeps q1/r1 as 2^p / anc and q2/r2 as 2^p / |q| as p
    // grows, without 64-bit arithmetic.
    if (r1 >= anc) ++q1, r1 -= anc;
    q2 *= 2;
    r2 *= 2;
    if (r2 >= ad) ++q2, r2 -= ad;
    delta = ad - r2;
  } while (q1 < delta || (q1 == delta && r1 == 0));
  int32_t m = static_cast<int32_t>(q2 + 1);
  if (q < 0) m = static_cast<int32_t>(0u - static_cast<uint32_t>(m));
  // When m's sign wrapped against q's, n is added back (or subtracted) after the multiply to undo
  // the wrap.
  const int32_t add = q > 0 && m < 0 ? 1 : q < 0 && m > 0 ? -1 : 0;
  return {m, add, p - 32};
}

// The resonance terms of every ordinary slot: 707 + (r * 1000) / 128 for r = 0..255.
constexpr int32_t kCommonLow = 707, kCommonHigh = 707 + 255 * 1000 / 128;

}  // namespace

// Worked out by the compiler, so no tick pays for them.
constexpr std::array<DivisionMagic, kCommonHigh - kCommonLow + 1> kCommonMagic = [] {
  // Each entry is indexed by q - 707.
  std::array<DivisionMagic, kCommonHigh - kCommonLow + 1> table{};
  for (int32_t k = kCommonLow; k <= kCommonHigh; ++k) table[size_t(k - kCommonLow)] = ComputeMagic(k);
  return table;
}();

DivisionMagic MagicFor(int32_t q) {
  // Other divisors, such as those of unusual tunings, are worked out on each call.
  return q >= kCommonLow && q <= kCommonHigh ? kCommonMagic[size_t(q - kCommonLow)] : ComputeMagic(q);
}

int32_t DivideByMagic(int32_t n, const DivisionMagic& magic) {
  // The high 32 bits of the 64-bit product n * m.
  const auto high = static_cast<int32_t>((int64_t{n} * magic.m) >> 32);
  int32_t t =
      static_cast<int32_t>(static_cast<uint32_t>(high) + static_cast<uint32_t>(n) * uint32_t(magic.add));
  t >>= magic.shift;
  // Adding the sign bit turns the floor of a negative quotient into truncation. Example q = 3, n =
  // -7: the high part is -3, and -3 + 1 = -2.
  return t + static_cast<int32_t>(static_cast<uint32_t>(t) >> 31);
}

}  // namespace lanes

namespace {

using lanes::SvfPick;

// Lanes beyond the slots added read silence; their results are dropped.
const Wave kSilence{};

#if SONIMOX_X86_SIMD
// `count` lanes of N are used; the others read silence.
template <int N>
void TransposeIn(simd::Level level, const int16_t* const* src, int16_t* in, int count) {
  // At most four used lanes take the four-lane transpose whatever N is.
  if (N <= 8 && count <= 4)
    lanes::TransposeIn4(src, in, N);
  else if constexpr (N == 16)
    level == simd::Level::avx512 ? lanes::TransposeIn16Avx512(src, in) : lanes::TransposeIn<16>(src, in);
  else if constexpr (N == 8)
    lanes::TransposeIn<8>(src, in);
}

template <int N>
void TransposeOut(simd::Level level, const int16_t* out, int16_t* const* dst, int count) {
  if (N <= 8 && count <= 4)
    lanes::TransposeOut4(out, N, dst, count);
  else if constexpr (N == 16)
    level == simd::Level::avx512 ? lanes::TransposeOut16Avx512(out, dst, count)
                                 : lanes::TransposeOut<16>(out, dst, count);
  else if constexpr (N == 8)
    lanes::TransposeOut<8>(out, dst, count);
}

// The data of the lanes' waves, padded with silence to the block's width.
struct WavePointers {
  std::array<const int16_t*, kMaxLanes> src;
  std::array<int16_t*, kMaxLanes> dst;
  WavePointers(int count, const Wave* const* s, Wave* const* d) {
    for (int l = 0; l < kMaxLanes; ++l) {
      // Unused lanes read the shared silent wave and have no destination.
      src[size_t(l)] = l < count ? s[l]->data() : kSilence.data();
      dst[size_t(l)] = l < count ? d[l]->data() : nullptr;
    }
  }
};

template <int N>
void RunResonatorBlock(simd::Level level, int count, const Wave* const* waves, Wave* const* results,
                       EffectState* const* state) {
  const WavePointers p(count, waves, results);
  const int16_t* const* src = p.src.data();
  int16_t* const* dst = p.dst.data();
  // Both buffers hold the transposed points, N per wave point.
  alignas(64) int16_t in[kWavePoints * N];
  alignas(64) int16_t out[kWavePoints * N];
  lanes::ResonatorBlock block{in, out, {}, {}, {}, {}, {}};
  for (int l = 0; l < count; ++l) {
    // Coefficients and history are copied into per-lane arrays; only y1 and y2 are written back
    // afterwards.
    block.a0[l] = state[l]->a0, block.b1[l] = state[l]->b1, block.b2[l] = state[l]->b2;
    block.y1[l] = state[l]->y1, block.y2[l] = state[l]->y2;
  }
  TransposeIn<N>(level, src, in, count);
  if (level == simd::Level::avx512)
    lanes::ResonatorAvx512<N>(block);
  else
    lanes::ResonatorAvx2<N>(block);
  TransposeOut<N>(level, out, dst, count);
  for (int l = 0; l < count; ++l) state[l]->y1 = block.y1[l], state[l]->y2 = block.y2[l];
}

struct SvfLanes {
  const Wave* const* src;
  Wave* const* dst;
  const int* steps;
  const std::array<StateVariableLanes::Step, kEffectSlots>* step;
};

template <int N, SvfPick kPick, int S>
void RunSvfBlock(simd::Level level, int count, const SvfLanes& lanesIn) {
  const WavePointers p(count, lanesIn.src, lanesIn.dst);
  alignas(64) int16_t in[kWavePoints * N];
  alignas(64) int16_t out[kWavePoints * N];
  lanes::SvfBlock block{in, out, {}};
  for (int s = 0; s < S; ++s) {
    lanes::SvfStepLanes& step = block.steps[s];
    for (int l = 0; l < lanes::kLaneWidth; ++l) {
      const bool active = l < count && s < lanesIn.steps[l];
      const StateVariableLanes::Step* v = active ? &lanesIn.step[l][size_t(s)] : nullptr;
      // Inactive lanes get the divisor 2, so their division stays defined; their active mask is 0.
      // These include lanes beyond count and lanes past the end of a shorter chain.
      const lanes::DivisionMagic magic = lanes::MagicFor(active ? v->tuning.q : 2);
      step.m[l] = magic.m, step.add[l] = magic.add, step.shift[l] = magic.shift;
      step.active[l] = active ? -1 : 0;
      if (!active) continue;
      step.h[l] = v->state->svfHigh, step.b[l] = v->state->svfBand, step.l[l] = v->state->svfLow;
      step.f[l] = v->tuning.f;
      // Masks of -1 select a lane's output when the block picks per lane.
      step.pickHigh[l] = v->output == SvfOutput::High ? -1 : 0;
      step.pickBand[l] = v->output == SvfOutput::Band ? -1 : 0;
    }
  }
  TransposeIn<N>(level, p.src.data(), in, count);
  // Two chains of eight lanes overlap their divisions; one chain of sixteen cannot.
  if (level == simd::Level::avx512)
    lanes::SvfAvx512<N, kPick, S>(block);
  else
    lanes::SvfAvx2<N, kPick, S>(block);
  TransposeOut<N>(level, out, p.dst.data(), count);
  for (int s = 0; s < S; ++s)
    for (int l = 0; l < count; ++l) {
      // Only the steps this lane's chain actually has get their filter state back.
      if (s >= lanesIn.steps[l]) continue;
      EffectState& st = *lanesIn.step[l][size_t(s)].state;
      st.svfHigh = block.steps[s].h[l], st.svfBand = block.steps[s].b[l], st.svfLow = block.steps[s].l[l];
    }
}

template <int N>
void RunSvfBlockFor(SvfPick pick, int steps, simd::Level level, int count, const SvfLanes& lanesIn) {
  switch (steps) {
    // A single step uses the fixed-output blocks below; longer chains always pick per lane, since
    // the chained steps' outputs are not compared. Chains cap S at four.
    case 1:
      break;
    case 2:
      return RunSvfBlock<N, SvfPick::perLane, 2>(level, count, lanesIn);
    case 3:
      return RunSvfBlock<N, SvfPick::perLane, 3>(level, count, lanesIn);
    default:
      return RunSvfBlock<N, SvfPick::perLane, 4>(level, count, lanesIn);
  }
  switch (pick) {
    case SvfPick::low:
      return RunSvfBlock<N, SvfPick::low, 1>(level, count, lanesIn);
    case SvfPick::high:
      return RunSvfBlock<N, SvfPick::high, 1>(level, count, lanesIn);
    case SvfPick::band:
      return RunSvfBlock<N, SvfPick::band, 1>(level, count, lanesIn);
    case SvfPick::perLane:
      return RunSvfBlock<N, SvfPick::perLane, 1>(level, count, lanesIn);
  }
}
#endif

}  // namespace

void ResonatorLanes::Add(const Wave& s1, Wave& d, EffectState& state) {
  src_[size_t(count_)] = &s1;
  dst_[size_t(count_)] = &d;
  state_[size_t(count_)] = &state;
  ++count_;
}

void ResonatorLanes::Run(simd::Level level) {
  const int count = count_;
  // The count is reset first, so the set is empty after either path.
  count_ = 0;
#if SONIMOX_X86_SIMD
  // Two or more slots and a vector level: 1 to 4 slots use 4-wide blocks, 5 to 8 use 8-wide, more
  // use 16-wide.
  if (count >= 2 && level != simd::Level::baseline) {
    if (count <= 4)
      RunResonatorBlock<4>(level, count, src_.data(), dst_.data(), state_.data());
    else if (count <= 8)
      RunResonatorBlock<8>(level, count, src_.data(), dst_.data(), state_.data());
    else
      RunResonatorBlock<16>(level, count, src_.data(), dst_.data(), state_.data());
    return;
  }
#endif
  // A lone slot or a baseline machine runs the plain loop per slot.
  for (int l = 0; l < count; ++l) ResonatorPoints(*src_[size_t(l)], *dst_[size_t(l)], *state_[size_t(l)]);
}

bool StateVariableLanes::Add(const Wave& s1, Wave& d, EffectState& state, SvfTuning tuning,
                             SvfOutput output) {
  // A resonance term of 1 or -1 divides without the magic (and -1 can overflow).
  if (tuning.q == 1 || tuning.q == -1) return false;
  // A new lane starts a chain of one step whose source is S1.
  src_[size_t(count_)] = &s1;
  dst_[size_t(count_)] = &d;
  steps_[size_t(count_)] = 1;
  step_[size_t(count_)][0] = {&state, tuning, output};
  ++count_;
  return true;
}

bool StateVariableLanes::Chain(EffectState& state, SvfTuning tuning, SvfOutput output) {
  // A chain needs an earlier lane to join.
  if (tuning.q == 1 || tuning.q == -1 || count_ == 0) return false;
  int& steps = steps_[size_t(count_ - 1)];
  // A lane holds at most kEffectSlots steps.
  if (steps == kEffectSlots) return false;
  step_[size_t(count_ - 1)][size_t(steps)] = {&state, tuning, output};
  ++steps;
  return true;
}

void StateVariableLanes::Run(simd::Level level) {
  const int count = count_;
  count_ = 0;
#if SONIMOX_X86_SIMD
  // One block for every output: each lane picks its own unless all pick the same.
  if (count >= 2 && level != simd::Level::baseline) {
    int steps = 1;
    bool same = true;
    for (int l = 0; l < count; ++l) {
      // Example: three lanes with 1, 3 and 2 steps make steps 3, which runs RunSvfBlock<N,
      // perLane, 3>.
      steps = std::max(steps, steps_[size_t(l)]);
      // Only each lane's first step is compared; chains of more than one step are forced to
      // per-lane picking anyway.
      same &= step_[size_t(l)][0].output == step_[0][0].output;
    }
    const SvfOutput first = step_[0][0].output;
    const SvfPick pick = !same                      ? SvfPick::perLane
                         : first == SvfOutput::Low  ? SvfPick::low
                         : first == SvfOutput::High ? SvfPick::high
                                                    : SvfPick::band;
    const SvfLanes lanesIn{src_.data(), dst_.data(), steps_.data(), step_.data()};
    // Up to eight lanes use the 8-wide block, more use the 16-wide.
    if (count <= 8)
      RunSvfBlockFor<8>(pick, steps, level, count, lanesIn);
    else
      RunSvfBlockFor<16>(pick, steps, level, count, lanesIn);
    return;
  }
#endif
  // A lone lane runs faster as the plain loops; a chained step filters D in place.
  for (int l = 0; l < count; ++l)
    for (int s = 0; s < steps_[size_t(l)]; ++s) {
      const Step& step = step_[size_t(l)][size_t(s)];
      // The first step reads S1; later steps filter D in place.
      StateVariablePoints(s == 0 ? *src_[size_t(l)] : *dst_[size_t(l)], *dst_[size_t(l)], *step.state,
                          step.tuning, step.output);
    }
}

void AveragerLanes::Add(Wave& wave, int passes) {
  wave_[size_t(count_)] = &wave;
  passes_[size_t(count_)] = passes;
  ++count_;
}

void AveragerLanes::Run(simd::Level level) {
  const int count = count_;
  count_ = 0;
#if SONIMOX_X86_SIMD
  // There is no count check here: a group of one falls back to the plain loop inside.
  if (level != simd::Level::baseline) {
    // One block per number of passes.
    std::array<bool, kMaxLanes> done{};
    // Example with passes 2, 3, 2: lanes 0 and 2 share one block, then lane 1 runs alone.
    for (int first = 0; first < count; ++first) {
      if (done[size_t(first)]) continue;
      const int passes = passes_[size_t(first)];
      std::array<Wave*, kMaxLanes> waves{};
      int n = 0;
      for (int l = first; l < count; ++l)
        if (!done[size_t(l)] && passes_[size_t(l)] == passes)
          waves[size_t(n++)] = wave_[size_t(l)], done[size_t(l)] = true;
      if (n == 1) {
        AveragerInPlace(*waves[0], passes);
        continue;
      }
      // Each wave is both source and destination, since the averaging is in place.
      const WavePointers p(n, waves.data(), waves.data());
      alignas(64) int16_t points[kWavePoints * lanes::kLaneWidth];
      // One buffer serves as both input and output of the kernel.
      TransposeIn<lanes::kLaneWidth>(level, p.src.data(), points, n);
      lanes::AveragerAvx2(points, passes);
      TransposeOut<lanes::kLaneWidth>(level, points, p.dst.data(), n);
    }
    return;
  }
#endif
  // A baseline machine runs every wave through the plain in-place averager.
  for (int l = 0; l < count; ++l) AveragerInPlace(*wave_[size_t(l)], passes_[size_t(l)]);
}

}  // namespace sonimox::effects

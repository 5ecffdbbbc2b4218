// The wave voice loop with AVX2 and AVX-512: the phase of frame i has a closed form, each 32-bit
// gather at point j of the 16-bit table brings point j and its partner together, and one
// multiply-add of 16-bit pairs gives each of the two products alone, shifted as the plain loop
// shifts them. Integer arithmetic throughout: every version gives the same sums.
#include "engine/mixer_kernels.h"

#if SONIMOX_X86_SIMD

#include "engine/simd_x86.h"

namespace sonimox::mixing {

namespace {

#define SONIMOX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define SONIMOX_AVX512_INLINE \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2"), always_inline)) inline

SONIMOX_AVX2_INLINE void AddTo(int32_t* bus, __m256i x, __m256i gain) {
  auto* p = reinterpret_cast<__m256i*>(bus);
  _mm256_store_si256(
      p, _mm256_add_epi32(_mm256_load_si256(p), _mm256_srai_epi32(_mm256_mullo_epi32(x, gain), 8)));
}

SONIMOX_AVX512_INLINE void AddTo(int32_t* bus, __m512i x, __m512i gain) {
  auto* p = reinterpret_cast<__m512i*>(bus);
  _mm512_store_si512(
      p, _mm512_add_epi32(_mm512_load_si512(p), _mm512_srai_epi32(_mm512_mullo_epi32(x, gain), 8)));
}

SONIMOX_AVX2_INLINE void AddToUnaligned(int32_t* bus, __m256i x, __m256i gain) {
  auto* p = reinterpret_cast<__m256i*>(bus);
  _mm256_storeu_si256(
      p, _mm256_add_epi32(_mm256_loadu_si256(p), _mm256_srai_epi32(_mm256_mullo_epi32(x, gain), 8)));
}

SONIMOX_AVX512_INLINE void AddToUnaligned(int32_t* bus, __m512i x, __m512i gain) {
  _mm512_storeu_si512(
      bus, _mm512_add_epi32(_mm512_loadu_si512(bus), _mm512_srai_epi32(_mm512_mullo_epi32(x, gain), 8)));
}

}  // namespace

// Sample stretches: the frames' positions in closed form, point and partner gathered as one 32-bit
// value from the 16-bit frames (the caller guarantees both lie inside them). The last frames
// that do not fill a vector go through the plain loop.
SONIMOX_TARGET_AVX2 void AddSampleRunAvx2(const SampleRun& run, int count, bool echo, Buses& buses, int bus) {
  const auto* base = reinterpret_cast<const int*>(run.frames);
  const int full = count & ~7;
  const __m256i ff = _mm256_set1_epi32(255);
  const __m256i gL = _mm256_set1_epi32(run.gL), gR = _mm256_set1_epi32(run.gR);
  const __m256i eL = _mm256_set1_epi32(run.eL), eR = _mm256_set1_epi32(run.eR);
  const __m256i advance = _mm256_set1_epi32(int(8 * run.step));
  __m256i p = _mm256_add_epi32(
      _mm256_set1_epi32(int(run.start)),
      _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int(run.step))));
  for (int k = 0; k < full; k += 8) {
    const __m256i f = _mm256_and_si256(p, ff);
    const __m256i pair = _mm256_i32gather_epi32(base, _mm256_srli_epi32(p, 8), 2);
    const __m256i point = _mm256_srai_epi32(_mm256_madd_epi16(pair, _mm256_sub_epi32(ff, f)), 8);
    const __m256i next = _mm256_srai_epi32(_mm256_madd_epi16(pair, _mm256_slli_epi32(f, 16)), 8);
    const __m256i x = _mm256_add_epi32(next, point);
    AddToUnaligned(buses.dryL + bus + k, x, gL);
    AddToUnaligned(buses.dryR + bus + k, x, gR);
    if (echo) {
      AddToUnaligned(buses.echoL + bus + k, x, eL);
      AddToUnaligned(buses.echoR + bus + k, x, eR);
    }
    p = _mm256_add_epi32(p, advance);
  }
  if (full < count)
    AddSampleRunBaseline({run.frames, run.start + full * run.step, run.step, run.gL, run.gR, run.eL, run.eR},
                         count - full, echo, buses, bus + full);
}

SONIMOX_TARGET_AVX512 void AddSampleRunAvx512(const SampleRun& run, int count, bool echo, Buses& buses,
                                              int bus) {
  const int full = count & ~15;
  const __m512i ff = _mm512_set1_epi32(255);
  const __m512i gL = _mm512_set1_epi32(run.gL), gR = _mm512_set1_epi32(run.gR);
  const __m512i eL = _mm512_set1_epi32(run.eL), eR = _mm512_set1_epi32(run.eR);
  const __m512i advance = _mm512_set1_epi32(int(16 * run.step));
  __m512i p = _mm512_add_epi32(
      _mm512_set1_epi32(int(run.start)),
      _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         _mm512_set1_epi32(int(run.step))));
  for (int k = 0; k < full; k += 16) {
    const __m512i f = _mm512_and_si512(p, ff);
    const __m512i pair = _mm512_i32gather_epi32(_mm512_srli_epi32(p, 8), run.frames, 2);
    const __m512i point = _mm512_srai_epi32(_mm512_madd_epi16(pair, _mm512_andnot_si512(f, ff)), 8);
    const __m512i next = _mm512_srai_epi32(_mm512_madd_epi16(pair, _mm512_slli_epi32(f, 16)), 8);
    const __m512i x = _mm512_add_epi32(next, point);
    AddToUnaligned(buses.dryL + bus + k, x, gL);
    AddToUnaligned(buses.dryR + bus + k, x, gR);
    if (echo) {
      AddToUnaligned(buses.echoL + bus + k, x, eL);
      AddToUnaligned(buses.echoR + bus + k, x, eR);
    }
    p = _mm512_add_epi32(p, advance);
  }
  if (full < count)
    AddSampleRunBaseline({run.frames, run.start + full * run.step, run.step, run.gL, run.gR, run.eL, run.eR},
                         count - full, echo, buses, bus + full);
}

SONIMOX_TARGET_AVX2 void AddWaveAvx2(const WaveRun& run, int frames, bool echo, Buses& buses) {
  const auto* base = reinterpret_cast<const int*>(run.pairs);
  const __m256i step = _mm256_set1_epi32(int(run.step));
  const __m256i advance = _mm256_set1_epi32(int(8 * run.step));
  const __m256i mask = _mm256_set1_epi32(int(run.mask));
  const __m256i ff = _mm256_set1_epi32(255);
  const __m256i gL = _mm256_set1_epi32(run.gL), gR = _mm256_set1_epi32(run.gR);
  const __m256i eL = _mm256_set1_epi32(run.eL), eR = _mm256_set1_epi32(run.eR);
  // Unmasked phases p + i * step; frame 0 keeps the phase as it stands.
  __m256i c = _mm256_add_epi32(_mm256_set1_epi32(int(run.phase)),
                               _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), step));
  __m256i first = _mm256_setr_epi32(-1, 0, 0, 0, 0, 0, 0, 0);
  for (int i = 0; i < frames; i += 8) {
    const __m256i q = _mm256_blendv_epi8(_mm256_and_si256(c, mask), c, first);
    first = _mm256_setzero_si256();
    const __m256i f = _mm256_and_si256(q, ff);
    const __m256i pair = _mm256_i32gather_epi32(base, _mm256_srli_epi32(q, 8), 4);
    const __m256i point = _mm256_srai_epi32(_mm256_madd_epi16(pair, _mm256_sub_epi32(ff, f)), 8);
    const __m256i next = _mm256_srai_epi32(_mm256_madd_epi16(pair, _mm256_slli_epi32(f, 16)), 8);
    const __m256i x = _mm256_add_epi32(next, point);
    AddTo(buses.dryL + i, x, gL);
    AddTo(buses.dryR + i, x, gR);
    if (echo) {
      AddTo(buses.echoL + i, x, eL);
      AddTo(buses.echoR + i, x, eR);
    }
    c = _mm256_add_epi32(c, advance);
  }
}

// Where the 16 frames' points lie within 16 or 32 consecutive entries (no wrap at the mask, a
// step of at most two points a frame), a permutation of those entries replaces the gather.
template <bool kEcho>
SONIMOX_AVX512_INLINE void AddWave16(const WaveRun& run, int frames, Buses& buses) {
  const uint32_t* const pairs = run.pairs;
  const uint32_t phase = run.phase, step = run.step, wrap = run.mask;
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i advance = _mm512_set1_epi32(int(16 * step));
  const __m512i mask = _mm512_set1_epi32(int(wrap));
  const __m512i ff = _mm512_set1_epi32(255);
  const __m512i gL = _mm512_set1_epi32(run.gL), gR = _mm512_set1_epi32(run.gR);
  const __m512i eL = _mm512_set1_epi32(run.eL), eR = _mm512_set1_epi32(run.eR);
  __m512i c = _mm512_add_epi32(_mm512_set1_epi32(int(phase)),
                               _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(step))));
  const uint32_t span = 15 * step;
  uint32_t c0 = phase;
  for (int i = 0; i < frames; i += 16, c0 += 16 * step) {
    // Frame 0 keeps the phase as it stands.
    const __m512i q = i == 0 ? _mm512_mask_and_epi32(c, 0xFFFE, c, mask) : _mm512_and_si512(c, mask);
    c = _mm512_add_epi32(c, advance);
    const __m512i index = _mm512_srli_epi32(q, 8);
    // The frames' points, when no frame wraps at the mask, lie in first..last, within 16 or 32
    // entries from `base`. The permutations read only the index's low 4 (one table) or 5 bits
    // (two tables): the window starts at a multiple of 16, and its halves swap when that is an
    // odd multiple.
    const uint32_t c15 = c0 + span;
    const uint32_t first = c0 >> 8, base = first & ~15u, reach = (c15 >> 8) - base;
    const bool plain = ((c0 | c15) & ~wrap) == 0 || (i > 0 && ((c0 ^ c15) & ~wrap) == 0);
    __m512i pair;
    if (plain && reach < 16) {
      pair = _mm512_permutexvar_epi32(index, _mm512_loadu_si512(pairs + (first & (wrap >> 8) & ~15u)));
    } else if (plain && reach < 32) {
      const uint32_t from = first & (wrap >> 8) & ~15u;
      const uint32_t odd = from & 16;
      pair = _mm512_permutex2var_epi32(_mm512_loadu_si512(pairs + from + odd), index,
                                       _mm512_loadu_si512(pairs + from + (16 - odd)));
    } else {
      pair = _mm512_i32gather_epi32(index, pairs, 4);
    }
    const __m512i point = _mm512_srai_epi32(_mm512_madd_epi16(pair, _mm512_andnot_si512(q, ff)), 8);
    const __m512i next =
        _mm512_srai_epi32(_mm512_madd_epi16(pair, _mm512_slli_epi32(_mm512_and_si512(q, ff), 16)), 8);
    const __m512i x = _mm512_add_epi32(next, point);
    AddTo(buses.dryL + i, x, gL);
    AddTo(buses.dryR + i, x, gR);
    if constexpr (kEcho) {
      AddTo(buses.echoL + i, x, eL);
      AddTo(buses.echoR + i, x, eR);
    }
  }
}

SONIMOX_TARGET_AVX512 void AddWaveAvx512(const WaveRun& run, int frames, bool echo, Buses& buses) {
  if (echo)
    AddWave16<true>(run, frames, buses);
  else
    AddWave16<false>(run, frames, buses);
}

}  // namespace sonimox::mixing

#endif  // SONIMOX_X86_SIMD

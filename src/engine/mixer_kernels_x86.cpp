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
  _mm256_store_si256(p, _mm256_add_epi32(_mm256_load_si256(p), _mm256_srai_epi32(_mm256_mullo_epi32(x, gain), 8)));
}

SONIMOX_AVX512_INLINE void AddTo(int32_t* bus, __m512i x, __m512i gain) {
  auto* p = reinterpret_cast<__m512i*>(bus);
  _mm512_store_si512(p, _mm512_add_epi32(_mm512_load_si512(p), _mm512_srai_epi32(_mm512_mullo_epi32(x, gain), 8)));
}

}  // namespace

SONIMOX_TARGET_AVX2 void AddWaveAvx2(const WaveRun& run, int frames, bool echo, Buses& buses) {
  const auto* base = reinterpret_cast<const int*>(run.table);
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
    const __m256i pair = _mm256_i32gather_epi32(base, _mm256_srli_epi32(q, 8), 2);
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

SONIMOX_TARGET_AVX512 void AddWaveAvx512(const WaveRun& run, int frames, bool echo, Buses& buses) {
  const __m512i step = _mm512_set1_epi32(int(run.step));
  const __m512i advance = _mm512_set1_epi32(int(16 * run.step));
  const __m512i mask = _mm512_set1_epi32(int(run.mask));
  const __m512i ff = _mm512_set1_epi32(255);
  const __m512i gL = _mm512_set1_epi32(run.gL), gR = _mm512_set1_epi32(run.gR);
  const __m512i eL = _mm512_set1_epi32(run.eL), eR = _mm512_set1_epi32(run.eR);
  __m512i c = _mm512_add_epi32(
      _mm512_set1_epi32(int(run.phase)),
      _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), step));
  __mmask16 masked = 0xFFFE;  // frame 0 keeps the phase as it stands
  for (int i = 0; i < frames; i += 16) {
    const __m512i q = _mm512_mask_and_epi32(c, masked, c, mask);
    masked = 0xFFFF;
    const __m512i f = _mm512_and_si512(q, ff);
    const __m512i pair = _mm512_i32gather_epi32(_mm512_srli_epi32(q, 8), run.table, 2);
    const __m512i point = _mm512_srai_epi32(_mm512_madd_epi16(pair, _mm512_sub_epi32(ff, f)), 8);
    const __m512i next = _mm512_srai_epi32(_mm512_madd_epi16(pair, _mm512_slli_epi32(f, 16)), 8);
    const __m512i x = _mm512_add_epi32(next, point);
    AddTo(buses.dryL + i, x, gL);
    AddTo(buses.dryR + i, x, gR);
    if (echo) {
      AddTo(buses.echoL + i, x, eL);
      AddTo(buses.echoR + i, x, eR);
    }
    c = _mm512_add_epi32(c, advance);
  }
}

}  // namespace sonimox::mixing

#endif  // SONIMOX_X86_SIMD

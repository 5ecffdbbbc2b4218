// SQUASH's points with AVX2 and AVX-512 gathers: each 32-bit gather at point j of the 16-bit table
// brings point j and its partner j + 1 together, and one multiply-add of 16-bit pairs gives each
// product on its own, so both are shifted as the plain loop shifts them.
#include "engine/squash_kernels.h"

#if SONIMOX_X86_SIMD

#include "engine/simd_x86.h"

namespace sonimox::effects::kernels {

SONIMOX_TARGET_AVX2 void SquashAvx2(const int16_t* table, uint32_t step, int16_t* d) {
  const auto* base = reinterpret_cast<const int*>(table);
  __m256i phase = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int(step)));
  const __m256i advance = _mm256_set1_epi32(int(8 * step));
  for (int i = 0; i < 256; i += 8) {
    const __m256i p = _mm256_and_si256(phase, _mm256_set1_epi32(0xFFFF));
    const __m256i t = _mm256_and_si256(p, _mm256_set1_epi32(255));
    // Point j in the low half of each lane, point j + 1 in the high half.
    const __m256i pair = _mm256_i32gather_epi32(base, _mm256_srli_epi32(p, 8), 2);
    const __m256i here = _mm256_madd_epi16(pair, _mm256_sub_epi32(_mm256_set1_epi32(255), t));
    const __m256i next = _mm256_madd_epi16(pair, _mm256_slli_epi32(t, 16));
    const __m256i v = _mm256_add_epi32(_mm256_srai_epi32(here, 8), _mm256_srai_epi32(next, 8));
    const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), packed);
    phase = _mm256_add_epi32(phase, advance);
  }
}

// With AVX-512, where the 16 points of a step lie within 63 points of the table (every step up
// to four points does, except where the phase wraps), one permutation of 16-bit points from the
// 64 points at the first gives each lane its point and the next one, in place of the gather.
SONIMOX_TARGET_AVX512 void SquashAvx512(const int16_t* table, uint32_t step, int16_t* d) {
  __m512i phase = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                     _mm512_set1_epi32(int(step)));
  const __m512i advance = _mm512_set1_epi32(int(16 * step));
  const uint32_t span = 15 * step;
  for (uint32_t i = 0; i < 256; i += 16) {
    const __m512i p = _mm512_and_si512(phase, _mm512_set1_epi32(0xFFFF));
    const __m512i index = _mm512_srli_epi32(p, 8);
    const uint32_t c0 = i * step, c15 = c0 + span;
    const uint32_t first = (c0 >> 8) & 0xFF, last = (c15 >> 8) & 0xFF;
    __m512i pair;
    if ((c0 >> 16) == (c15 >> 16) && last - first < 63) {
      // Words 2l and 2l + 1: points k and k + 1 of the window, k = index - first.
      const __m512i k = _mm512_sub_epi32(index, _mm512_set1_epi32(int(first)));
      const __m512i words =
          _mm512_add_epi32(_mm512_add_epi32(k, _mm512_slli_epi32(k, 16)), _mm512_set1_epi32(0x10000));
      pair = _mm512_permutex2var_epi16(_mm512_loadu_si512(table + first), words,
                                       _mm512_loadu_si512(table + first + 32));
    } else {
      pair = _mm512_i32gather_epi32(index, table, 2);
    }
    const __m512i t = _mm512_and_si512(p, _mm512_set1_epi32(255));
    const __m512i here = _mm512_madd_epi16(pair, _mm512_sub_epi32(_mm512_set1_epi32(255), t));
    const __m512i next = _mm512_madd_epi16(pair, _mm512_slli_epi32(t, 16));
    const __m512i v = _mm512_add_epi32(_mm512_srai_epi32(here, 8), _mm512_srai_epi32(next, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm512_cvtepi32_epi16(v));
    phase = _mm512_add_epi32(phase, advance);
  }
}

}  // namespace sonimox::effects::kernels

#endif  // SONIMOX_X86_SIMD

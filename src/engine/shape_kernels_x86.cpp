// SQUASH's and DYNAMORPH's points with AVX2 and AVX-512. For SQUASH each 32-bit gather at point j of
// the 16-bit table brings point j and its partner j + 1 together, and one multiply-add of 16-bit
// pairs gives each product on its own, so both are shifted as the plain loop shifts them.
#include "engine/shape_kernels.h"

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

namespace {

#define SONIMOX_AVX512_INLINE \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2"), always_inline)) inline

// floor(p * w / 256) for 16-bit points p and weights w (0..255) given as v = w << 8 in 16 bits: the
// high half of p * v is floor(p * w / 256) for w < 128; for w >= 128, v reads as w * 256 - 65536,
// one p too little.
SONIMOX_AVX512_INLINE __m512i Scaled(__m512i p, __m512i v) {
  return _mm512_add_epi16(_mm512_mulhi_epi16(p, v), _mm512_and_si512(p, _mm512_srai_epi16(v, 15)));
}

// Sixteen points through 32-bit lanes: point and partner gathered as one 32-bit value, one
// multiply-add of 16-bit pairs for each product.
SONIMOX_AVX512_INLINE void Gathered16(const int16_t* table, __m512i phase, int16_t* d) {
  const __m512i p = _mm512_and_si512(phase, _mm512_set1_epi32(0xFFFF));
  const __m512i pair = _mm512_i32gather_epi32(_mm512_srli_epi32(p, 8), table, 2);
  const __m512i t = _mm512_and_si512(p, _mm512_set1_epi32(255));
  const __m512i here = _mm512_madd_epi16(pair, _mm512_sub_epi32(_mm512_set1_epi32(255), t));
  const __m512i next = _mm512_madd_epi16(pair, _mm512_slli_epi32(t, 16));
  const __m512i v = _mm512_add_epi32(_mm512_srai_epi32(here, 8), _mm512_srai_epi32(next, 8));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm512_cvtepi32_epi16(v));
}

}  // namespace

// With AVX-512, 32 points at a time in 16-bit lanes (the phase wraps at 65536 by itself there):
// where their points lie within 63 points of the table (every step up to two points does, except
// where the phase wraps), two permutations of the 64 points at the first give each lane its point
// and the next one. Elsewhere the 32-bit gathers of the AVX2 version.
SONIMOX_TARGET_AVX512 void SquashAvx512(const int16_t* table, uint32_t step, int16_t* d) {
  __m512i words = _mm512_set_epi16(31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
                                   12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  __m512i phase = _mm512_mullo_epi16(words, _mm512_set1_epi16(int16_t(step)));  // i * step mod 65536
  const __m512i advance = _mm512_set1_epi16(int16_t(32 * step));
  const uint32_t span = 31 * step;
  for (uint32_t i = 0; i < 256; i += 32) {
    const uint32_t c0 = i * step, c31 = c0 + span;
    const uint32_t first = (c0 >> 8) & 0xFF, last = (c31 >> 8) & 0xFF;
    if ((c0 >> 16) == (c31 >> 16) && last - first < 63) {
      const __m512i k = _mm512_sub_epi16(_mm512_srli_epi16(phase, 8), _mm512_set1_epi16(int16_t(first)));
      const __m512i low = _mm512_loadu_si512(table + first), high = _mm512_loadu_si512(table + first + 32);
      const __m512i here = _mm512_permutex2var_epi16(low, k, high);
      const __m512i next = _mm512_permutex2var_epi16(low, _mm512_add_epi16(k, _mm512_set1_epi16(1)), high);
      // Weights t and 255 - t, shifted up by 8: t << 8 is the phase shifted up by 8.
      const __m512i up = _mm512_slli_epi16(phase, 8);
      const __m512i down = _mm512_xor_si512(up, _mm512_set1_epi16(int16_t(0xFF00)));
      _mm512_storeu_si512(d + i, _mm512_add_epi16(Scaled(here, down), Scaled(next, up)));
    } else {
      const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      for (uint32_t h = 0; h < 32; h += 16)
        Gathered16(table,
                   _mm512_mullo_epi32(_mm512_add_epi32(lanes, _mm512_set1_epi32(int(i + h))),
                                      _mm512_set1_epi32(int(step))),
                   d + i + h);
    }
    phase = _mm512_add_epi16(phase, advance);
  }
}

// Sixteen-bit lanes, 32 points at a time. (p * w) / 256 truncated: the floor from the high half of
// p * (w << 8) (Scaled), plus 1 where the product is negative and not a multiple of 256, which its
// low byte tells.
SONIMOX_TARGET_AVX512 void DynaMorphAvx512(const int16_t* s1, const int16_t* s2, const int16_t* weight,
                                           int16_t* d) {
  const __m512i one = _mm512_set1_epi16(1), lowByte = _mm512_set1_epi16(0xFF);
  for (int i = 0; i < 256; i += 32) {
    const __m512i a = _mm512_loadu_si512(s1 + i), b = _mm512_loadu_si512(s2 + i);
    const __m512i w = _mm512_loadu_si512(weight + i);
    const __m512i rest = _mm512_xor_si512(w, lowByte);  // 255 - w
    const __m512i up = _mm512_slli_epi16(w, 8), restUp = _mm512_slli_epi16(rest, 8);
    __m512i fromA = Scaled(a, up), fromB = Scaled(b, restUp);
    fromA = _mm512_mask_add_epi16(
        fromA, _mm512_movepi16_mask(a) & _mm512_test_epi16_mask(_mm512_mullo_epi16(a, w), lowByte), fromA,
        one);
    fromB = _mm512_mask_add_epi16(
        fromB, _mm512_movepi16_mask(b) & _mm512_test_epi16_mask(_mm512_mullo_epi16(b, rest), lowByte), fromB,
        one);
    _mm512_storeu_si512(d + i, _mm512_add_epi16(fromA, fromB));
  }
}

}  // namespace sonimox::effects::kernels

#endif  // SONIMOX_X86_SIMD

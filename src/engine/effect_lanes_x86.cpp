// The lane kernels of effect_lanes.cpp for x86-64: the resonator in doubles with AVX2 (8 lanes a
// pass) and AVX-512 (16), the state-variable filter in 32-bit integers with AVX2 and with AVX-512
// (8 lanes a register), and the transposes in and out of the lanes (SSE2, and AVX-512 for 16).
// Every lane performs the plain loop's operations on the same values in the same order: products,
// sums and differences of doubles round alike in any register width, and the divisions by 100
// and by the resonance term are the exact truncating divisions, done by multiplying with a magic
// number.
#include "engine/effect_lanes_kernels.h"

#include "engine/simd.h"

#if SONIMOX_X86_SIMD

#include "engine/simd_x86.h"

namespace sonimox::effects::lanes {

namespace {

#define SONIMOX_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define SONIMOX_AVX512_INLINE \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2"), always_inline)) inline

constexpr int kPoints = 256;
constexpr double kPointToUnit = 0.000030517578125;  // 1 / 32768
constexpr double kLimit = 0.9999;
constexpr int32_t kMagic100 = 0x51EB851F;  // n / 100 = (high half of n * kMagic100) >> 5, +1 if n < 0
constexpr int kShift100 = 5;

// ---- AVX2

// The high halves of the signed 32 x 32-bit products of the lanes (mEven: the magic in every
// lane's low half; mOdd: each odd lane's magic moved into its pair's low half).
SONIMOX_AVX2_INLINE __m256i MulHigh(__m256i n, __m256i mEven, __m256i mOdd) {
  const __m256i even = _mm256_mul_epi32(n, mEven);
  const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(n, 32), mOdd);
  return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
}

SONIMOX_AVX2_INLINE __m256i Div100(__m256i n, __m256i magic) {
  const __m256i q = _mm256_srai_epi32(MulHigh(n, magic, magic), kShift100);
  return _mm256_sub_epi32(q, _mm256_srai_epi32(n, 31));
}

SONIMOX_AVX2_INLINE __m256i DivMagic(__m256i n, __m256i mEven, __m256i mOdd, __m256i add, __m256i shift) {
  __m256i t = _mm256_add_epi32(MulHigh(n, mEven, mOdd), _mm256_sign_epi32(n, add));
  t = _mm256_srav_epi32(t, shift);
  return _mm256_add_epi32(t, _mm256_srli_epi32(t, 31));
}

// Eight 16-bit points to eight 32-bit lanes and back (the values lie within 16 bits).
SONIMOX_AVX2_INLINE __m256i Load8(const int16_t* p) {
  return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
SONIMOX_AVX2_INLINE void Store8(int16_t* p, __m256i v) {
  const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}

// One resonator point for four lanes: y = a0 * x / 32768 - b1 * y1 - b2 * y2, then the limits
// (min gives the limit only above it; max gives minus the limit below it and for a not-a-number).
SONIMOX_AVX2_INLINE __m128i ResonatorStep4(__m128i x32, __m256d a0, __m256d b1, __m256d b2, __m256d& y1,
                                           __m256d& y2) {
  const __m256d x = _mm256_cvtepi32_pd(x32);
  __m256d y = _mm256_mul_pd(_mm256_mul_pd(a0, x), _mm256_set1_pd(kPointToUnit));
  y = _mm256_sub_pd(y, _mm256_mul_pd(b1, y1));
  y = _mm256_sub_pd(y, _mm256_mul_pd(b2, y2));
  y2 = y1;
  y1 = y;
  const __m256d limited = _mm256_max_pd(_mm256_min_pd(_mm256_set1_pd(kLimit), y), _mm256_set1_pd(-kLimit));
  return _mm256_cvttpd_epi32(_mm256_mul_pd(limited, _mm256_set1_pd(32768.0)));
}

// ---- AVX-512

SONIMOX_AVX512_INLINE __m256i ResonatorStep8(__m256i x32, __m512d a0, __m512d b1, __m512d b2, __m512d& y1,
                                             __m512d& y2) {
  const __m512d x = _mm512_cvtepi32_pd(x32);
  __m512d y = _mm512_mul_pd(_mm512_mul_pd(a0, x), _mm512_set1_pd(kPointToUnit));
  y = _mm512_sub_pd(y, _mm512_mul_pd(b1, y1));
  y = _mm512_sub_pd(y, _mm512_mul_pd(b2, y2));
  y2 = y1;
  y1 = y;
  const __m512d limited = _mm512_max_pd(_mm512_min_pd(_mm512_set1_pd(kLimit), y), _mm512_set1_pd(-kLimit));
  return _mm512_cvttpd_epi32(_mm512_mul_pd(limited, _mm512_set1_pd(32768.0)));
}

// ---- Transposes, 8 x 8 blocks of 16-bit values (SSE2).

inline void Transpose8x8(__m128i r[8]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  const __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  const __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

// Transposes a 16 x 16 block of 16-bit values held two rows to a register: element (a, b) in
// register a >> 1, word 16 * (a & 1) + b, goes to register b >> 1, word 16 * (b & 1) + a. Three
// rounds of two-register permutations, each moving one bit of b into the register number.
// Round k, output half v: for each output word, the word it takes (bit 5 picks the second register).
struct TransposeRounds {
  alignas(64) int16_t idx[3][2][32];
};
constexpr TransposeRounds kRounds = [] {
  TransposeRounds r{};
  for (int v = 0; v < 2; ++v)
    for (int w = 0; w < 32; ++w) {
      const int b4 = (w >> 4) & 1, b3 = (w >> 3) & 1, b2 = (w >> 2) & 1, b1 = (w >> 1) & 1, b0 = w & 1;
      r.idx[0][v][w] = int16_t(b4 * 32 + b3 * 16 + v * 8 + (w & 7));
      r.idx[1][v][w] = int16_t(b4 * 32 + b3 * 16 + b2 * 8 + v * 4 + (w & 3));
      r.idx[2][v][w] = int16_t(b1 * 32 + b2 * 16 + b3 * 8 + b0 * 4 + v * 2 + b4);
    }
  return r;
}();

SONIMOX_AVX512_INLINE void Transpose16x16(__m512i z[8]) {
#define indices(round, v) _mm512_load_si512(kRounds.idx[round][v])
  __m512i t[8];
  for (int v = 0; v < 2; ++v) {
    const __m512i idx = indices(0, v);
    for (int j = 0; j < 4; ++j) t[v * 4 + j] = _mm512_permutex2var_epi16(z[j], idx, z[4 + j]);
  }
  for (int v = 0; v < 2; ++v) {
    const __m512i idx = indices(1, v);
    for (int hi = 0; hi < 2; ++hi)
      for (int r1 = 0; r1 < 2; ++r1)
        z[hi * 4 + v * 2 + r1] = _mm512_permutex2var_epi16(t[hi * 4 + r1], idx, t[hi * 4 + 2 + r1]);
  }
  for (int v = 0; v < 2; ++v) {
    const __m512i idx = indices(2, v);
    for (int m = 0; m < 4; ++m) t[m * 2 + v] = _mm512_permutex2var_epi16(z[m * 2], idx, z[m * 2 + 1]);
  }
  for (int m = 0; m < 8; ++m) z[m] = t[m];
#undef indices
}

}  // namespace

SONIMOX_TARGET_AVX512 void TransposeIn16Avx512(const int16_t* const* src, int16_t* in) {
  for (int i = 0; i < kPoints; i += 16) {
    __m512i z[8];
    for (int j = 0; j < 8; ++j)
      z[j] = _mm512_inserti64x4(
          _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[2 * j] + i))),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src[2 * j + 1] + i)), 1);
    Transpose16x16(z);
    for (int m = 0; m < 8; ++m) _mm512_storeu_si512(in + (i + 2 * m) * 16, z[m]);
  }
}

SONIMOX_TARGET_AVX512 void TransposeOut16Avx512(const int16_t* out, int16_t* const* dst, int count) {
  for (int i = 0; i < kPoints; i += 16) {
    __m512i z[8];
    for (int m = 0; m < 8; ++m) z[m] = _mm512_loadu_si512(out + (i + 2 * m) * 16);
    Transpose16x16(z);
    for (int j = 0; j < 8 && 2 * j < count; ++j) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst[2 * j] + i), _mm512_castsi512_si256(z[j]));
      if (2 * j + 1 < count)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst[2 * j + 1] + i),
                            _mm512_extracti64x4_epi64(z[j], 1));
    }
  }
}

namespace {

// Eight points of four lanes: rows r[l] (lane l's points 0..7) to p[k], points 2k and 2k + 1 of
// the four lanes.
inline void Transpose4x8(const __m128i r[4], __m128i p[4]) {
  const __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  p[0] = _mm_unpacklo_epi32(a0, a2);
  p[1] = _mm_unpackhi_epi32(a0, a2);
  p[2] = _mm_unpacklo_epi32(a1, a3);
  p[3] = _mm_unpackhi_epi32(a1, a3);
}

// The inverse: p[k] (points 2k and 2k + 1 of four lanes) to rows r[l].
inline void Transpose8x4(const __m128i p[4], __m128i r[4]) {
  const __m128i b0 = _mm_unpacklo_epi16(p[0], p[1]), b1 = _mm_unpackhi_epi16(p[0], p[1]);
  const __m128i b2 = _mm_unpacklo_epi16(p[2], p[3]), b3 = _mm_unpackhi_epi16(p[2], p[3]);
  const __m128i c0 = _mm_unpacklo_epi16(b0, b1), c1 = _mm_unpackhi_epi16(b0, b1);
  const __m128i c2 = _mm_unpacklo_epi16(b2, b3), c3 = _mm_unpackhi_epi16(b2, b3);
  r[0] = _mm_unpacklo_epi64(c0, c2);
  r[1] = _mm_unpackhi_epi64(c0, c2);
  r[2] = _mm_unpacklo_epi64(c1, c3);
  r[3] = _mm_unpackhi_epi64(c1, c3);
}

}  // namespace

void TransposeIn4(const int16_t* const* src, int16_t* in, int n) {
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < kPoints; i += 8) {
    __m128i r[4], p[4];
    for (int l = 0; l < 4; ++l) r[l] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[l] + i));
    Transpose4x8(r, p);
    for (int k = 0; k < 4; ++k) {
      if (n == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in + (i + 2 * k) * 4), p[k]);
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in + (i + 2 * k) * n), _mm_unpacklo_epi64(p[k], zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in + (i + 2 * k + 1) * n),
                         _mm_unpackhi_epi64(p[k], zero));
      }
    }
  }
}

void TransposeOut4(const int16_t* out, int n, int16_t* const* dst, int count) {
  for (int i = 0; i < kPoints; i += 8) {
    __m128i p[4], r[4];
    for (int k = 0; k < 4; ++k) {
      if (n == 4)
        p[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + (i + 2 * k) * 4));
      else
        p[k] =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + (i + 2 * k) * n)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + (i + 2 * k + 1) * n)));
    }
    Transpose8x4(p, r);
    for (int l = 0; l < count; ++l) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[l] + i), r[l]);
  }
}

template <int N>
void TransposeIn(const int16_t* const* src, int16_t* in) {
  for (int block = 0; block < N; block += 8) {
    for (int i = 0; i < kPoints; i += 8) {
      __m128i r[8];
      for (int k = 0; k < 8; ++k)
        r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[block + k] + i));
      Transpose8x8(r);
      for (int k = 0; k < 8; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(in + (i + k) * N + block), r[k]);
    }
  }
}

template <int N>
void TransposeOut(const int16_t* out, int16_t* const* dst, int count) {
  for (int block = 0; block < count; block += 8) {
    for (int i = 0; i < kPoints; i += 8) {
      __m128i r[8];
      for (int k = 0; k < 8; ++k)
        r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + (i + k) * N + block));
      Transpose8x8(r);
      for (int k = 0; k < 8 && block + k < count; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst[block + k] + i), r[k]);
    }
  }
}

// Eight lanes at a time, so that the coefficients and memories stay in registers.
template <int N>
SONIMOX_TARGET_AVX2 void ResonatorAvx2(ResonatorBlock& block) {
  if constexpr (N == 4) {
    const __m256d a0 = _mm256_load_pd(block.a0), b1 = _mm256_load_pd(block.b1), b2 = _mm256_load_pd(block.b2);
    __m256d y1 = _mm256_load_pd(block.y1), y2 = _mm256_load_pd(block.y2);
    for (int i = 0; i < kPoints; ++i) {
      const __m128i x =
          _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block.in + i * 4)));
      const __m128i v = ResonatorStep4(x, a0, b1, b2, y1, y2);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(block.out + i * 4), _mm_packs_epi32(v, v));
    }
    _mm256_store_pd(block.y1, y1);
    _mm256_store_pd(block.y2, y2);
    return;
  }
  for (int pass = 0; pass < N; pass += 8) {
    const __m256d a0l = _mm256_load_pd(block.a0 + pass), a0h = _mm256_load_pd(block.a0 + pass + 4);
    const __m256d b1l = _mm256_load_pd(block.b1 + pass), b1h = _mm256_load_pd(block.b1 + pass + 4);
    const __m256d b2l = _mm256_load_pd(block.b2 + pass), b2h = _mm256_load_pd(block.b2 + pass + 4);
    __m256d y1l = _mm256_load_pd(block.y1 + pass), y1h = _mm256_load_pd(block.y1 + pass + 4);
    __m256d y2l = _mm256_load_pd(block.y2 + pass), y2h = _mm256_load_pd(block.y2 + pass + 4);
    for (int i = 0; i < kPoints; ++i) {
      const __m256i x = Load8(block.in + i * N + pass);
      const __m128i lo = ResonatorStep4(_mm256_castsi256_si128(x), a0l, b1l, b2l, y1l, y2l);
      const __m128i hi = ResonatorStep4(_mm256_extracti128_si256(x, 1), a0h, b1h, b2h, y1h, y2h);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block.out + i * N + pass), _mm_packs_epi32(lo, hi));
    }
    _mm256_store_pd(block.y1 + pass, y1l);
    _mm256_store_pd(block.y1 + pass + 4, y1h);
    _mm256_store_pd(block.y2 + pass, y2l);
    _mm256_store_pd(block.y2 + pass + 4, y2h);
  }
}

template <int N>
SONIMOX_TARGET_AVX512 void ResonatorAvx512(ResonatorBlock& block) {
  if constexpr (N <= 8) {
    ResonatorAvx2<N>(block);
  } else {
    const __m512d a0l = _mm512_load_pd(block.a0), a0h = _mm512_load_pd(block.a0 + 8);
    const __m512d b1l = _mm512_load_pd(block.b1), b1h = _mm512_load_pd(block.b1 + 8);
    const __m512d b2l = _mm512_load_pd(block.b2), b2h = _mm512_load_pd(block.b2 + 8);
    __m512d y1l = _mm512_load_pd(block.y1), y1h = _mm512_load_pd(block.y1 + 8);
    __m512d y2l = _mm512_load_pd(block.y2), y2h = _mm512_load_pd(block.y2 + 8);
    for (int i = 0; i < kPoints; ++i) {
      const __m512i x =
          _mm512_cvtepi16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block.in + i * N)));
      const __m256i lo = ResonatorStep8(_mm512_castsi512_si256(x), a0l, b1l, b2l, y1l, y2l);
      const __m256i hi = ResonatorStep8(_mm512_extracti64x4_epi64(x, 1), a0h, b1h, b2h, y1h, y2h);
      const __m512i both = _mm512_inserti64x4(_mm512_castsi256_si512(lo), hi, 1);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(block.out + i * N), _mm512_cvtepi32_epi16(both));
    }
    _mm512_store_pd(block.y1, y1l);
    _mm512_store_pd(block.y1 + 8, y1h);
    _mm512_store_pd(block.y2, y2l);
    _mm512_store_pd(block.y2 + 8, y2h);
  }
}

// One point of the state-variable filter for eight lanes:
//   b' = b - ((h / 100) * f) / 100;  l' = l - ((b / 100) * f) / 100;  h' = x + (1000 * b) / q - l
// The output each lane writes: L', H' or B', or by the lanes' masks.
template <SvfPick kPick>
SONIMOX_AVX2_INLINE __m256i SvfPicked(__m256i l2, __m256i h2, __m256i b2, __m256i pickHigh,
                                      __m256i pickBand) {
  if constexpr (kPick == SvfPick::low) return l2;
  if constexpr (kPick == SvfPick::high) return h2;
  if constexpr (kPick == SvfPick::band) return b2;
  return _mm256_blendv_epi8(_mm256_blendv_epi8(l2, h2, pickHigh), b2, pickBand);
}

// One step's registers for eight lanes.
struct SvfLanes8 {
  __m256i h, b, l, f, mEven, mOdd, add, shift, pickHigh, pickBand, active;
};

SONIMOX_AVX2_INLINE __m256i Lanes8At(const int32_t* field, int g) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(field + 8 * g));
}

SONIMOX_AVX2_INLINE SvfLanes8 LoadLanes8(const SvfStepLanes& step, int g) {
#define at(field) Lanes8At(field, g)
  SvfLanes8 r;
  r.h = at(step.h), r.b = at(step.b), r.l = at(step.l), r.f = at(step.f);
  r.mEven = at(step.m), r.mOdd = _mm256_srli_epi64(r.mEven, 32), r.add = at(step.add),
  r.shift = at(step.shift);
  r.pickHigh = at(step.pickHigh), r.pickBand = at(step.pickBand), r.active = at(step.active);
#undef at
  return r;
}

SONIMOX_AVX2_INLINE void StoreLanes8(const SvfLanes8& r, SvfStepLanes& step, int g) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(step.h + 8 * g), r.h);
  _mm256_store_si256(reinterpret_cast<__m256i*>(step.b + 8 * g), r.b);
  _mm256_store_si256(reinterpret_cast<__m256i*>(step.l + 8 * g), r.l);
}

template <SvfPick kPick>
SONIMOX_AVX2_INLINE __m256i SvfStep8(__m256i x, SvfLanes8& r, __m256i magic100, __m256i thousand) {
  const __m256i b2 = _mm256_sub_epi32(r.b, Div100(_mm256_mullo_epi32(Div100(r.h, magic100), r.f), magic100));
  const __m256i l2 = _mm256_sub_epi32(r.l, Div100(_mm256_mullo_epi32(Div100(r.b, magic100), r.f), magic100));
  const __m256i scaled = _mm256_mullo_epi32(r.b, thousand);
  const __m256i h2 =
      _mm256_sub_epi32(_mm256_add_epi32(x, DivMagic(scaled, r.mEven, r.mOdd, r.add, r.shift)), r.l);
  r.h = h2;
  r.b = b2;
  r.l = l2;
  const __m256i v = SvfPicked<kPick>(l2, h2, b2, r.pickHigh, r.pickBand);
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(-32767)), _mm256_set1_epi32(32767));
}

// S steps a lane: step s filters what step s - 1 wrote, as the next slot filtering the same wave
// in place reads it; a lane without step s passes its point on unchanged.
template <int N, SvfPick kPick, int S>
SONIMOX_TARGET_AVX2 void SvfAvx2(SvfBlock& block) {
  constexpr int G = N / 8;
  const __m256i magic100 = _mm256_set1_epi32(kMagic100);
  __m256i thousand = _mm256_set1_epi32(1000);
  __asm__("" : "+x"(thousand));  // kept a multiplication, not five shifts and additions
  SvfLanes8 r[S][G];
  for (int s = 0; s < S; ++s)
    for (int g = 0; g < G; ++g) r[s][g] = LoadLanes8(block.steps[s], g);
  for (int i = 0; i < kPoints; ++i) {
    for (int g = 0; g < G; ++g) {
      __m256i x = SvfStep8<kPick>(Load8(block.in + i * N + 8 * g), r[0][g], magic100, thousand);
      for (int s = 1; s < S; ++s)
        x = _mm256_blendv_epi8(x, SvfStep8<kPick>(x, r[s][g], magic100, thousand), r[s][g].active);
      Store8(block.out + i * N + 8 * g, x);
    }
  }
  for (int s = 0; s < S; ++s)
    for (int g = 0; g < G; ++g) StoreLanes8(r[s][g], block.steps[s], g);
}

namespace {

// With AVX-512 on eight-lane registers: MulHigh with one masked shuffle that takes the even
// lanes' high halves into place, and the divisions through it.
SONIMOX_AVX512_INLINE __m256i MulHighAvx512(__m256i n, __m256i mEven, __m256i mOdd) {
  const __m256i even = _mm256_mul_epi32(n, mEven);
  const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(n, 32), mOdd);
  return _mm256_mask_shuffle_epi32(odd, 0x55, even, _MM_PERM_DDBB);
}

SONIMOX_AVX512_INLINE __m256i Div100Avx512(__m256i n) {
  const __m256i magic = _mm256_set1_epi32(kMagic100);
  const __m256i q = _mm256_srai_epi32(MulHighAvx512(n, magic, magic), kShift100);
  return _mm256_sub_epi32(q, _mm256_srai_epi32(n, 31));
}

// The lanes' choices as mask registers: one masked move per choice.
struct SvfMasks8 {
  __mmask8 high, band, active;
};

// The point limited below only: the saturating store limits it above. A point that a later step
// reads is limited at both ends.
template <SvfPick kPick>
SONIMOX_AVX512_INLINE __m256i SvfStep8Avx512(__m256i x, SvfLanes8& r, SvfMasks8 k, __m256i thousand) {
  const __m256i b2 = _mm256_sub_epi32(r.b, Div100Avx512(_mm256_mullo_epi32(Div100Avx512(r.h), r.f)));
  const __m256i l2 = _mm256_sub_epi32(r.l, Div100Avx512(_mm256_mullo_epi32(Div100Avx512(r.b), r.f)));
  const __m256i scaled = _mm256_mullo_epi32(r.b, thousand);
  __m256i t = _mm256_add_epi32(MulHighAvx512(scaled, r.mEven, r.mOdd), _mm256_sign_epi32(scaled, r.add));
  t = _mm256_srav_epi32(t, r.shift);
  t = _mm256_add_epi32(t, _mm256_srli_epi32(t, 31));
  const __m256i h2 = _mm256_sub_epi32(_mm256_add_epi32(x, t), r.l);
  r.h = h2;
  r.b = b2;
  r.l = l2;
  __m256i v;
  if constexpr (kPick == SvfPick::perLane)
    v = _mm256_mask_mov_epi32(_mm256_mask_mov_epi32(l2, k.high, h2), k.band, b2);
  else
    v = SvfPicked<kPick>(l2, h2, b2, r.pickHigh, r.pickBand);
  return _mm256_max_epi32(v, _mm256_set1_epi32(-32767));
}

}  // namespace

template <int N, SvfPick kPick, int S>
SONIMOX_TARGET_AVX512 void SvfAvx512(SvfBlock& block) {
  constexpr int G = N / 8;
  __m256i thousand = _mm256_set1_epi32(1000);
  __asm__("" : "+x"(thousand));  // kept a multiplication, not five shifts and additions
  SvfLanes8 r[S][G];
  SvfMasks8 k[S][G];
  for (int s = 0; s < S; ++s)
    for (int g = 0; g < G; ++g) {
      r[s][g] = LoadLanes8(block.steps[s], g);
      k[s][g] = {_mm256_movepi32_mask(r[s][g].pickHigh), _mm256_movepi32_mask(r[s][g].pickBand),
                 _mm256_movepi32_mask(r[s][g].active)};
    }
  for (int i = 0; i < kPoints; ++i) {
    for (int g = 0; g < G; ++g) {
      __m256i x = SvfStep8Avx512<kPick>(Load8(block.in + i * N + 8 * g), r[0][g], k[0][g], thousand);
      for (int s = 1; s < S; ++s) {
        x = _mm256_min_epi32(x, _mm256_set1_epi32(32767));
        x = _mm256_mask_mov_epi32(x, k[s][g].active, SvfStep8Avx512<kPick>(x, r[s][g], k[s][g], thousand));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(block.out + i * N + 8 * g), _mm256_cvtsepi32_epi16(x));
    }
  }
  for (int s = 0; s < S; ++s)
    for (int g = 0; g < G; ++g) StoreLanes8(r[s][g], block.steps[s], g);
}

namespace {

// (a + b) >> 1 in 16 bits: (a >> 1) + (b >> 1) plus 1 where both were odd.
SONIMOX_AVX2_INLINE __m256i Mean(__m256i a, __m256i b) {
  const __m256i both = _mm256_and_si256(_mm256_and_si256(a, b), _mm256_set1_epi16(1));
  return _mm256_add_epi16(_mm256_add_epi16(_mm256_srai_epi16(a, 1), _mm256_srai_epi16(b, 1)), both);
}

SONIMOX_AVX2_INLINE __m256i Row(const int16_t* points, int i) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(points + i * 16));
}

SONIMOX_AVX2_INLINE void SetRow(int16_t* points, int i, __m256i v) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(points + i * 16), v);
}

}  // namespace

SONIMOX_TARGET_AVX2 void AveragerAvx2(int16_t* points, int passes) {
  for (int k = 0; k < passes; ++k) {
    // The point before is the one just written: it stays in a register.
    __m256i before = Mean(Row(points, 1), Row(points, 255));
    SetRow(points, 0, before);
    for (int i = 1; i < 255; ++i) {
      before = Mean(before, Row(points, i + 1));
      SetRow(points, i, before);
    }
    SetRow(points, 255, Mean(before, Row(points, 0)));
  }
}

template void TransposeIn<8>(const int16_t* const*, int16_t*);
template void TransposeIn<16>(const int16_t* const*, int16_t*);
template void TransposeOut<8>(const int16_t*, int16_t* const*, int);
template void TransposeOut<16>(const int16_t*, int16_t* const*, int);
template void ResonatorAvx2<4>(ResonatorBlock&);
template void ResonatorAvx2<8>(ResonatorBlock&);
template void ResonatorAvx2<16>(ResonatorBlock&);
template void ResonatorAvx512<4>(ResonatorBlock&);
template void ResonatorAvx512<8>(ResonatorBlock&);
template void ResonatorAvx512<16>(ResonatorBlock&);
#define SONIMOX_SVF_KERNELS(N, PICK, S)                  \
  template void SvfAvx2<N, SvfPick::PICK, S>(SvfBlock&); \
  template void SvfAvx512<N, SvfPick::PICK, S>(SvfBlock&);
SONIMOX_SVF_KERNELS(8, low, 1)
SONIMOX_SVF_KERNELS(8, high, 1)
SONIMOX_SVF_KERNELS(8, band, 1)
SONIMOX_SVF_KERNELS(16, low, 1)
SONIMOX_SVF_KERNELS(16, high, 1)
SONIMOX_SVF_KERNELS(16, band, 1)
SONIMOX_SVF_KERNELS(8, perLane, 1)
SONIMOX_SVF_KERNELS(16, perLane, 1)
SONIMOX_SVF_KERNELS(8, perLane, 2)
SONIMOX_SVF_KERNELS(16, perLane, 2)
SONIMOX_SVF_KERNELS(8, perLane, 3)
SONIMOX_SVF_KERNELS(16, perLane, 3)
SONIMOX_SVF_KERNELS(8, perLane, 4)
SONIMOX_SVF_KERNELS(16, perLane, 4)
#undef SONIMOX_SVF_KERNELS

}  // namespace sonimox::effects::lanes

#endif  // SONIMOX_X86_SIMD

// Inside effects_shape.cpp: the vector versions of SQUASH and DYNAMORPH (shape_kernels_x86.cpp).
#pragma once

#include <cstdint>

#include "engine/simd.h"

namespace sonimox::effects::kernels {

// D[i] = ((T[j] * (255 - t)) >> 8) + ((T[j + 1] * t) >> 8) with j = phase >> 8, t = phase & 255
// and phase = (i * step) mod 65536, from a table T of 257 points (S1 and the point after it)
// followed by at least 63 more readable entries (kSquashTablePoints in all). The table must not
// be D.
inline constexpr int kSquashTablePoints = 256 + 64;
#if SONIMOX_X86_SIMD
SONIMOX_TARGET_AVX2 void SquashAvx2(const int16_t* table, uint32_t step, int16_t* d);
SONIMOX_TARGET_AVX512 void SquashAvx512(const int16_t* table, uint32_t step, int16_t* d);

// D[i] = (S1[i] * w[i]) / 256 + (S2[i] * (255 - w[i])) / 256, both divisions truncating, the sum
// kept in 16 bits, for weights 0..255. Point i reads only point i, so D may be S1 or S2.
SONIMOX_TARGET_AVX512 void DynaMorphAvx512(const int16_t* s1, const int16_t* s2, const int16_t* weight,
                                           int16_t* d);
#endif

}  // namespace sonimox::effects::kernels

// 32-bit two's-complement arithmetic without undefined behaviour: the voice code wraps on purpose.
#pragma once

#include <cstdint>

namespace sonimox::wrap {

// Sums, differences and products wrap modulo 2^32, as the engine's 32-bit integers do.
constexpr int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t Sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t Mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t Neg(int32_t a) {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
}

// Truncating division; the one overflowing case (INT32_MIN / -1) wraps to INT32_MIN.
// The callers never divide by 0.
constexpr int32_t Div(int32_t a, int32_t b) {
  return b == -1 ? Neg(a) : a / b;
}

// The low 16 bits, read as a signed value.
constexpr int16_t Low16(int32_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

static_assert(Add(INT32_MAX, 1) == INT32_MIN);
static_assert(Mul(65536, 65536) == 0);
static_assert(Div(INT32_MIN, -1) == INT32_MIN);
static_assert(Low16(0x18000) == -32768);

}  // namespace sonimox::wrap

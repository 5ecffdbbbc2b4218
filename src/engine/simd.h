// The vector instruction sets the engine's inner loops are built for, and the one this machine runs.
// Every variant of a loop performs the same integer and IEEE double operations in the same order
// for each value, so all of them give the same bytes; only their speed differs.
#pragma once

namespace sonimox::simd {

enum class Level { baseline, avx2, avx512 };

// The best level this processor and its operating system support. The environment variable
// SONIMOX_SIMD ("baseline", "avx2" or "avx512") can lower it, to compare the variants; it can
// never raise it beyond what the machine has.
Level DetectLevel();
// DetectLevel's answer on the first call, kept.
inline Level MachineLevel() {
  static const Level level = DetectLevel();
  return level;
}

}  // namespace sonimox::simd

#define SONIMOX_ALWAYS_INLINE inline __attribute__((always_inline))

// Functions built for AVX2 or AVX-512 on x86-64; they run only where MachineLevel() allows them.
// No fused multiply-add: the doubles must round as the plain code's separate operations do.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SONIMOX_X86_SIMD 1
#define SONIMOX_TARGET_AVX2 __attribute__((target("avx2")))
#if defined(__clang__)
#define SONIMOX_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2")))
#else
#define SONIMOX_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2,prefer-vector-width=512")))
#endif
#else
#define SONIMOX_X86_SIMD 0
#endif

// Which vector instruction set this machine runs.
#include "engine/simd.h"

#include <cstdlib>
#include <cstring>

namespace sonimox::simd {

// AVX-512 counts only on top of AVX2 and with all four subsets that SONIMOX_TARGET_AVX512 builds
// for. SONIMOX_SIMD "baseline" always drops to baseline, "avx2" lowers only from avx512, and any
// other value changes nothing.
Level DetectLevel() {
  Level level = Level::baseline;
#if SONIMOX_X86_SIMD
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) level = Level::avx2;
  if (level == Level::avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
    level = Level::avx512;
#endif
  if (const char* wanted = std::getenv("SONIMOX_SIMD")) {
    if (std::strcmp(wanted, "baseline") == 0) level = Level::baseline;
    if (std::strcmp(wanted, "avx2") == 0 && level == Level::avx512) level = Level::avx2;
  }
  return level;
}

}  // namespace sonimox::simd

// Inside the wave effects: loops over a wave's points that the compiler vectorises, built once for
// each vector level and run at the machine's. They are integer loops, so every level gives the
// same points; the variants differ only in speed.
#pragma once

#include "engine/simd.h"

namespace sonimox::effects::pointwise {

// Kernel::Points(args...) must be SONIMOX_ALWAYS_INLINE, so that each of these compiles it anew
// for its instruction set.
template <class Kernel, class... Args>
void PointsBaseline(Args... args) {
  Kernel::Points(args...);
}
#if SONIMOX_X86_SIMD
template <class Kernel, class... Args>
SONIMOX_TARGET_AVX2 void PointsAvx2(Args... args) {
  Kernel::Points(args...);
}
template <class Kernel, class... Args>
SONIMOX_TARGET_AVX512 void PointsAvx512(Args... args) {
  Kernel::Points(args...);
}
#endif

template <class Kernel, class... Args>
void Run(Args... args) {
#if SONIMOX_X86_SIMD
  switch (simd::MachineLevel()) {
    case simd::Level::avx512:
      return PointsAvx512<Kernel>(args...);
    case simd::Level::avx2:
      return PointsAvx2<Kernel>(args...);
    case simd::Level::baseline:
      break;
  }
#endif
  PointsBaseline<Kernel>(args...);
}

}  // namespace sonimox::effects::pointwise

// <immintrin.h> for the engine's x86 vector kernels. GCC 12 reports the deliberately undefined
// values inside its own AVX-512 headers as uninitialised; those reports are silenced in the
// kernel files that include this.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

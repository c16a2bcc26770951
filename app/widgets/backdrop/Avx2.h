#pragma once

// The moving washes' pixel loops have an AVX2 form where GCC builds for x86-64; the processor
// in use decides at run time whether it runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define TAVIX_AVX2 1

namespace Avx2 {

inline bool available()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace Avx2
#endif

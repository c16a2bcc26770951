#pragma once

// The moving washes' pixel loops have an AVX2 form where GCC builds for x86-64; the processor
// in use decides at run time whether it runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define TAVIX_AVX2 1
// Function clones choose their form through the loader's ifunc, which only ELF has; elsewhere
// the loops ask available() themselves.
#ifndef _WIN32
#define TAVIX_AVX2_CLONES 1
#endif

namespace Avx2 {

inline bool available()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

} // namespace Avx2
#endif

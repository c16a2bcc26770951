#pragma once

#include <QtGlobal>

// The moving washes' pixel loops have an AVX2 form where GCC builds for x86-64; the processor
// in use decides at run time whether it runs. TAVIX_SCALAR_PIXELS=1 in the environment keeps
// them on their plain forms, as a processor without AVX2 runs them (the tests run both).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define TAVIX_AVX2 1
// The loops the compiler vectorises by itself get an AVX2 build of their own too; the Windows
// build keeps only their plain form, which is what it has been measured with.
#ifndef _WIN32
#define TAVIX_AVX2_AUTO 1
#endif
#endif

namespace Avx2 {

// True when the environment asks for the plain forms; read once.
inline bool forcedOff()
{
    static const bool off = qEnvironmentVariableIntValue("TAVIX_SCALAR_PIXELS") != 0;
    return off;
}

#ifdef TAVIX_AVX2
inline bool available()
{
    static const bool has = __builtin_cpu_supports("avx2") && !forcedOff();
    return has;
}
#endif

} // namespace Avx2

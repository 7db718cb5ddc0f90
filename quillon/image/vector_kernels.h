// vector_kernels.h — QUILLON_VECTOR_KERNEL marks a small hot loop to be compiled twice,
// for AVX2 and for the baseline, with the choice made once at load time. The library
// itself stays buildable and runnable for any x86-64; other targets get the plain loop.
#pragma once

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define QUILLON_VECTOR_KERNEL __attribute__((target_clones("avx2", "default")))
#endif
#endif

#ifndef QUILLON_VECTOR_KERNEL
#define QUILLON_VECTOR_KERNEL
#endif

// Kernels written with AVX2 intrinsics (where the compiler's own vector form is poor) are
// marked QUILLON_AVX2_KERNEL and called only when cpuHasAvx2(); QUILLON_HAVE_AVX2_KERNELS
// says whether this build has them at all.
#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLON_HAVE_AVX2_KERNELS 1
#define QUILLON_AVX2_KERNEL __attribute__((target("avx2")))

#include <cstdlib>

namespace quillon {
// QUILLON_NO_AVX2 in the environment keeps the baseline kernels, so that the tests cover
// them on machines that have AVX2 too.
inline bool cpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && std::getenv("QUILLON_NO_AVX2") == nullptr;
    }();
    return has;
}
}  // namespace quillon
#endif

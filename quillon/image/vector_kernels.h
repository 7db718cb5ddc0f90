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

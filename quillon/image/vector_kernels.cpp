// vector_kernels.cpp — see vector_kernels.h: which instruction sets the processor runs and
// which one the engine uses.
//
// AVX-512 needs the operating system to save the mask and the upper vector registers on a
// task switch as well as the processor to have the instructions; XGETBV tells the first.
#include "quillon/image/vector_kernels.h"

#include <cstdlib>

#if QUILLON_HAVE_AVX2_KERNELS
#include <cpuid.h>
#endif

namespace quillon {
namespace {

#if QUILLON_HAVE_AVX2_KERNELS
constexpr unsigned kOsxsaveBit = 1u << 27;  // CPUID leaf 1, ECX: XGETBV is usable
// XCR0: the SSE, AVX, mask, upper-half and upper-sixteen vector states are all saved.
constexpr unsigned kAvx512States = 0xE6;

bool systemSavesAvx512State() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & kOsxsaveBit) == 0)
        return false;
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & kAvx512States) == kAvx512States;
}
#endif

bool processorHasAvx2() {
#if QUILLON_HAVE_AVX2_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

bool processorHasAvx512() {
#if QUILLON_HAVE_AVX2_KERNELS
    __builtin_cpu_init();
    return processorHasAvx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("gfni") && systemSavesAvx512State();
#else
    return false;
#endif
}

KernelSet widestAllowedSet() {
    if (!processorHasAvx2() || std::getenv("QUILLON_NO_AVX2") != nullptr)
        return KernelSet::baseline;
    if (!processorHasAvx512() || std::getenv("QUILLON_NO_AVX512") != nullptr)
        return KernelSet::avx2;
    return KernelSet::avx512;
}

}  // namespace

// QUILLON_NO_AVX2 keeps the baseline kernels and QUILLON_NO_AVX512 the avx2 ones, so that
// the tests cover them on machines that have the wider sets too.
KernelSet chosenKernelSet() {
    static const KernelSet chosen = widestAllowedSet();
    return chosen;
}

std::vector<KernelSet> runnableKernelSets() {
    std::vector<KernelSet> sets{KernelSet::baseline};
    if (processorHasAvx2())
        sets.push_back(KernelSet::avx2);
    if (processorHasAvx512())
        sets.push_back(KernelSet::avx512);
    return sets;
}

const char* kernelSetName(KernelSet set) {
    switch (set) {
    case KernelSet::avx2:
        return "avx2";
    case KernelSet::avx512:
        return "avx512";
    default:
        return "baseline";
    }
}

}  // namespace quillon

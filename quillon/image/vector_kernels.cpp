// vector_kernels.cpp — see vector_kernels.h: which instruction sets the processor runs and
// which one the engine uses.
#include "quillon/image/vector_kernels.h"

#include <cstdlib>

namespace quillon {
namespace {

bool processorHasAvx2() {
#if QUILLON_HAVE_AVX2_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

}  // namespace

// QUILLON_NO_AVX2 keeps the baseline kernels, so that the tests cover them on machines
// that have AVX2 too.
KernelSet chosenKernelSet() {
    static const KernelSet chosen =
        processorHasAvx2() && std::getenv("QUILLON_NO_AVX2") == nullptr ? KernelSet::avx2 : KernelSet::baseline;
    return chosen;
}

std::vector<KernelSet> runnableKernelSets() {
    std::vector<KernelSet> sets{KernelSet::baseline};
    if (processorHasAvx2())
        sets.push_back(KernelSet::avx2);
    return sets;
}

const char* kernelSetName(KernelSet set) { return set == KernelSet::avx2 ? "avx2" : "baseline"; }

}  // namespace quillon

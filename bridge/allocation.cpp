// allocation.cpp — the bridge's heap blocks and the test seam that makes one request fail.
#include "bridge/allocation.h"

#include <atomic>
#include <cstdlib>

namespace quill {
namespace {

constexpr int kNoFailure = -1;

// Requests that may still succeed before one fails; kNoFailure when none is planned.
std::atomic<int> requestsBeforeFailure{kNoFailure};

bool planFailsThisRequest() {
    int left = requestsBeforeFailure.load();
    while (left != kNoFailure) {
        const int next = left == 0 ? kNoFailure : left - 1;
        if (requestsBeforeFailure.compare_exchange_weak(left, next))
            return left == 0;
    }
    return false;
}

}  // namespace

void* AllocateBlock(std::size_t bytes) {
    if (planFailsThisRequest())
        return nullptr;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void* ResizeBlock(void* block, std::size_t bytes) {
    if (planFailsThisRequest())
        return nullptr;
    return std::realloc(block, bytes == 0 ? 1 : bytes);
}

void FreeBlock(void* block) { std::free(block); }

void FailAllocationAfter(int count) { requestsBeforeFailure.store(count < 0 ? kNoFailure : count); }

}  // namespace quill

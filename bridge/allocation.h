// allocation.h — the bridge's own heap blocks, with a seam for tests.
//
//   AllocateBlock(bytes)          malloc-style block, or null
//   ResizeBlock(block, bytes)     realloc-style; on failure null and the old block is kept
//   FreeBlock(block)              releases; null allowed
//   FailAllocationAfter(count)    tests: let `count` more requests succeed, fail the next one
//
// The bridge's blocks (the settings copy, the operation text, the row table) are plain
// heap blocks; routing them through one place lets the tests reach every out-of-memory road.
#pragma once

#include <cstddef>

namespace quill {

void* AllocateBlock(std::size_t bytes);
void* ResizeBlock(void* block, std::size_t bytes);
void FreeBlock(void* block);

// A negative count switches the failure off again.
void FailAllocationAfter(int count);

}  // namespace quill

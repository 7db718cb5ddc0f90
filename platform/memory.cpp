// memory.cpp — movable memory blocks on the C heap.
//
// A block is a small record holding the address of its contents, the size asked for and
// the lock count. Contents are allocated with at least one byte so that a block of size 0
// still locks to a valid address. A block is resized only while nobody holds it locked,
// so an address handed out by GlobalLock stays valid until the matching unlock.
#include "platform/memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

struct MemoryBlock {
    void* data;
    std::size_t size;
    std::atomic<int> locks;
};

namespace {

void* AllocateContents(std::size_t bytes, bool zero) {
    const std::size_t real = bytes == 0 ? 1 : bytes;
    return zero ? std::calloc(real, 1) : std::malloc(real);
}

}  // namespace

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes) {
    if (bytes > kMaxBlockBytes)
        return nullptr;
    void* data = AllocateContents(bytes, (flags & kGmemZeroInit) != 0);
    if (!data)
        return nullptr;
    auto* block = new (std::nothrow) MemoryBlock{data, bytes, {0}};
    if (!block)
        std::free(data);
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags) {
    if (!block || bytes > kMaxBlockBytes || block->locks.load() > 0)
        return nullptr;
    void* data = std::realloc(block->data, bytes == 0 ? 1 : bytes);
    if (!data)
        return nullptr;
    if ((flags & kGmemZeroInit) && bytes > block->size)
        std::memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
    block->data = data;
    block->size = bytes;
    return block;
}

void* GlobalLock(HGLOBAL block) {
    if (!block)
        return nullptr;
    block->locks.fetch_add(1);
    return block->data;
}

int GlobalUnlock(HGLOBAL block) {
    if (!block)
        return 0;
    int count = block->locks.load();
    while (count > 0 && !block->locks.compare_exchange_weak(count, count - 1)) {
    }
    return count > 0 ? count - 1 : 0;
}

std::size_t GlobalSize(HGLOBAL block) { return block ? block->size : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block)
        return nullptr;
    std::free(block->data);
    delete block;
    return nullptr;
}

int GlobalLockCount(HGLOBAL block) { return block ? block->locks.load() : 0; }

void ReuseLargeBlocks() {
#if defined(__GLIBC__)
    // Blocks up to glibc's largest heap threshold (an A4 colour page at 300 dpi fits) come
    // from the heap, and up to this much free memory stays at its top.
    constexpr int kHeapBlockBytes = 32 << 20;
    constexpr int kKeptFreeBytes = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, kHeapBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
#endif
}

}  // namespace platform

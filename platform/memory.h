// memory.h — movable memory blocks with lock counts, the home of every bitmap.
//
//   GlobalAlloc(flags, bytes)       new block (zero-filled with kGmemZeroInit), or null
//   GlobalReAlloc(block, bytes, f)  resize; the handle stays, the contents are kept
//   GlobalLock(block)               address of the contents; raises the lock count
//   GlobalUnlock(block)             lowers the lock count; returns the count left
//   GlobalSize(block)               bytes in the block (0 for null)
//   GlobalFree(block)               release; returns null on success
//   GlobalLockCount(block)          current lock count (for checks and tests)
//   ReuseLargeBlocks()              keep freed page-sized memory for the next page
//
// A handle stands for a block that may move while it is not locked, as on Windows; ours
// never moves, but callers still lock around every access so the contract holds on both.
#pragma once

#include <cstddef>

namespace platform {

struct MemoryBlock;
using HGLOBAL = MemoryBlock*;

constexpr unsigned kGmemMoveable = 0x0002;
constexpr unsigned kGmemZeroInit = 0x0040;

// Blocks above this size are refused: nothing in the program needs more, and a larger
// request almost always comes from a file that lies about its size.
constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 30;

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags);
void* GlobalLock(HGLOBAL block);
int GlobalUnlock(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
int GlobalLockCount(HGLOBAL block);

// A program that handles a page per keystroke or per file frees and allocates page-sized
// blocks all the time; by default the C heap returns such blocks to the system, and every
// new one faults all its memory in again. Programs call this once at start; libraries
// leave the process's policy to them.
void ReuseLargeBlocks();

// Holds a block locked for one scope.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) : block_(block), data_(GlobalLock(block)) {}
    ~LockedBlock() {
        if (data_)
            GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    void* data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HGLOBAL block_;
    void* data_;
};

}  // namespace platform

// unique_dib.h — UniqueDib: the one owner of a bitmap handle.
//
//   UniqueDib owner(dib)     takes the handle; DIB_Free releases it when the owner goes
//   get()                    lends the handle; the owner keeps it
//   release()                gives the handle up to a caller that takes over its ownership
//   reset(dib)               frees the handle held and takes `dib` (none by default)
//
// Movable and not copyable, as std::unique_ptr: a bitmap has exactly one owner, and a move
// hands it on.
#pragma once

#include <utility>

#include "toolkit/dib.h"

class UniqueDib {
public:
    UniqueDib() = default;
    explicit UniqueDib(HDIB dib) noexcept : dib_(dib) {}
    ~UniqueDib() { DIB_Free(dib_); }

    UniqueDib(UniqueDib&& other) noexcept : dib_(other.release()) {}
    UniqueDib& operator=(UniqueDib&& other) noexcept {
        reset(other.release());
        return *this;
    }
    UniqueDib(const UniqueDib&) = delete;
    UniqueDib& operator=(const UniqueDib&) = delete;

    HDIB get() const noexcept { return dib_; }
    HDIB release() noexcept { return std::exchange(dib_, nullptr); }
    void reset(HDIB dib = nullptr) noexcept { DIB_Free(std::exchange(dib_, dib)); }
    explicit operator bool() const noexcept { return dib_ != nullptr; }

private:
    HDIB dib_ = nullptr;
};

// reader_support.h — small pieces every image reader shares.
//
//   FileMessage(file, what)              "name: what", the argument text of a reader's error
//   AllocatePage(format, w, h, file, e)  blank bitmap for a page, or null with 45 when the file
//                                        claims a size the toolkit refuses (checked before any
//                                        large allocation) and 35 when memory runs out
//   MakeTopDown(dib)                     marks a freshly allocated bitmap's rows as top-down
//   SetPelsPerMeter(dib, x, y)           resolution straight from a file that stores it so
//   SetDpi(dib, x, y)                    resolution in dots per inch (ignored when not positive)
//   CheckSinglePage(file, page, e)       for one-page formats: page 0 only, else 45
//   GuardReaderCall(e, code, text, fn)   runs fn and maps a C++ exception to (code, text)
//   ReadLE16/32, ReadBE16/32             unaligned integer reads
//
// Readers work on the file's bytes in memory and never record errors themselves: they fill
// a ReaderError and the page entry points record it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "toolkit/error_state.h"
#include "toolkit/readers/reader.h"

namespace readers {

std::string FileMessage(const FileBytes& file, const std::string& what);

// Bytes a bitmap of this format and size occupies: header, colour table or masks, rows.
std::uint64_t BitmapBytes(const DibFormat& format, std::uint64_t width, std::uint64_t height);

HDIB AllocatePage(const DibFormat& format, std::int64_t width, std::int64_t height, const FileBytes& file,
                  ReaderError& error);
void MakeTopDown(HDIB dib);
void SetPelsPerMeter(HDIB dib, std::int32_t x, std::int32_t y);
void SetDpi(HDIB dib, double xDpi, double yDpi);
bool CheckSinglePage(const FileBytes& file, int page, ReaderError& error);
std::string PageBeyondEndMessage(const FileBytes& file, int page, int pages);

template <typename Fn>
auto GuardReaderCall(ReaderError& error, int code, const char* text, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (...) {
        error.set(code, text);
    }
    return decltype(fn()){};
}

inline std::uint16_t ReadLE16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
inline std::uint32_t ReadLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint16_t ReadBE16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
inline std::uint32_t ReadBE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

}  // namespace readers

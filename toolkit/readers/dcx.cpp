// dcx.cpp — the DCX reader (our own code): a table of up to 1023 PCX pages.
//
//   kDcxReader   signature B1 68 DE 3A (the number 987654321, little-endian)
//
// After the signature come 32-bit page offsets; an offset of 0, the 1023rd entry or the
// end of the file ends the table. A page runs from its offset to the next larger offset
// of any page, or to the end of the file, and is decoded by PcxDecode.
#include <algorithm>

#include "toolkit/error_state.h"
#include "toolkit/readers/pcx_decode.h"
#include "toolkit/readers/reader_support.h"

namespace {

constexpr std::size_t kSignatureBytes = 4;
constexpr int kMaxPages = 1023;

bool MatchesDcx(const std::uint8_t* head, std::size_t size) {
    return size >= kSignatureBytes && head[0] == 0xB1 && head[1] == 0x68 && head[2] == 0xDE && head[3] == 0x3A;
}

std::uint32_t PageOffset(const FileBytes& file, int index) {
    return readers::ReadLE32(file.data + kSignatureBytes + 4 * std::size_t(index));
}

int CountDcxPages(const FileBytes& file, ReaderError& error) {
    int pages = 0;
    while (pages < kMaxPages && kSignatureBytes + 4 * std::size_t(pages + 1) <= file.size &&
           PageOffset(file, pages) != 0)
        ++pages;
    return pages;
}

HDIB LoadDcxPageUnguarded(const FileBytes& file, int page, ReaderError& error) {
    const int pages = CountDcxPages(file, error);
    if (page < 0 || page >= pages) {
        error.set(kErrReadingFile, readers::PageBeyondEndMessage(file, page, pages));
        return nullptr;
    }
    const std::uint32_t start = PageOffset(file, page);
    if (start >= file.size) {
        error.set(kErrReadingFile,
                  readers::FileMessage(file, "page " + std::to_string(page) + " lies beyond the end of the file"));
        return nullptr;
    }
    std::size_t end = file.size;
    for (int i = 0; i < pages; ++i) {
        const std::uint32_t other = PageOffset(file, i);
        if (other > start)
            end = std::min<std::size_t>(end, other);
    }
    const FileBytes pcx{file.data + start, end - start, file.name};
    return PcxDecode(pcx, error);
}

HDIB LoadDcxPage(const FileBytes& file, int page, ReaderError& error) {
    return readers::GuardReaderCall(error, kErrReadingFile, "exception reading DCX",
                                    [&] { return LoadDcxPageUnguarded(file, page, error); });
}

}  // namespace

extern const ImageReader kDcxReader = {"DCX", MatchesDcx, CountDcxPages, LoadDcxPage};

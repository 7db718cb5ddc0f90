// reader_fuzz.cpp — one reader on arbitrary bytes: count the pages, load the first and the
// last. Built once per reader; FUZZ_READER names the reader's table entry.
#include <cstddef>
#include <cstdint>

#include "toolkit/readers/reader.h"

extern const ImageReader FUZZ_READER;

namespace {

void LoadOne(const FileBytes& file, int page) {
    ReaderError error;
    HDIB dib = FUZZ_READER.loadPage(file, page, error);
    if ((dib == nullptr) == (error.code == 0))
        __builtin_trap();  // a page or an error, never both or neither
    DIB_Free(dib);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FileBytes file{data, size, "fuzz"};
    ReaderError error;
    const int pages = FUZZ_READER.countPages(file, error);
    LoadOne(file, 0);
    if (pages > 1)
        LoadOne(file, pages - 1);
    return 0;
}

// pdf_fuzz.cpp — libFuzzer target for the PDF reader.
//
// Counts the pages of the input and loads up to three of them, once from the bytes in
// memory and once from an open file holding them (the loader's way); any bitmap is freed.
// Both ways must agree on every outcome, so a difference traps. The input need not start
// with "%PDF": qpdf looks for the header anywhere near the start.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/memory.h"
#include "tests/fixtures/fixtures.h"
#include "toolkit/readers/pdf_reader.h"

namespace {

using fixtures::SameBitmap;

bool SameError(const ReaderError& a, const ReaderError& b) { return a.code == b.code && a.text == b.text; }

// The input in a file that lives in memory only; -1 when none can be made.
int MemoryFile(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("fuzz.pdf", MFD_CLOEXEC);
    if (fd >= 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FileBytes bytes{data, size, "fuzz.pdf"};
    const int fd = MemoryFile(data, size);
    const OpenFile file{fd, "fuzz.pdf"};

    ReaderError countError, fileCountError;
    const int pages = kPdfReader.countPages(bytes, countError);
    if (fd >= 0 &&
        (kPdfReader.countPagesInFile(file, fileCountError) != pages || !SameError(countError, fileCountError)))
        __builtin_trap();
    for (int page = 0; page < std::min(pages, 3); ++page) {
        ReaderError error, fileError;
        HDIB dib = kPdfReader.loadPage(bytes, page, error);
        if (fd >= 0) {
            HDIB fromFile = kPdfReader.loadPageFromFile(file, page, fileError);
            if (!SameBitmap(dib, fromFile) || !SameError(error, fileError))
                __builtin_trap();
            DIB_Free(fromFile);
        }
        DIB_Free(dib);
    }
    if (fd >= 0)
        close(fd);
    return 0;
}

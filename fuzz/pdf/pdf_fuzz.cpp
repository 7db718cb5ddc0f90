// pdf_fuzz.cpp — libFuzzer target for the PDF reader.
//
// Counts the pages of the input and loads up to three of them; any bitmap is freed. The
// input need not start with "%PDF": qpdf looks for the header anywhere near the start.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "toolkit/readers/pdf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FileBytes file{data, size, "fuzz.pdf"};
    ReaderError countError;
    const int pages = kPdfReader.countPages(file, countError);
    for (int page = 0; page < std::min(pages, 3); ++page) {
        ReaderError error;
        DIB_Free(kPdfReader.loadPage(file, page, error));
    }
    return 0;
}

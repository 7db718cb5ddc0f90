// tool_files.cpp — see tool_files.h.
#include "tests/cli/tool_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "toolkit/unique_dib.h"
#include "toolkit/writers/tiff_writer.h"

// Reads a whole file as raw bytes and writes a list of bitmaps as one TIFF, in list order.
std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeTiff(const std::string& path, const std::vector<HDIB>& pages) {
    // Takes ownership before the first assertion, because a failed ASSERT returns at once and
    // would otherwise leak the bitmaps.
    const std::vector<UniqueDib> owned(pages.begin(), pages.end());
    TiffOutput* out = TiffOutput_Open(path.c_str(), 0);
    ASSERT_NE(out, nullptr);
    for (const UniqueDib& page : owned)
        ASSERT_EQ(TiffOutput_AddPage(out, page.get()), 1);
    ASSERT_EQ(TiffOutput_Close(out), 1);
}

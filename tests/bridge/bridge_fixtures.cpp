// bridge_fixtures.cpp — helpers shared by the bridge tests.
#include "bridge_fixtures.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/memory.h"
#include "toolkit/trace.h"

// Builds test bitmaps from a per-byte callback, reads their rows and colour tables back as plain
// vectors, and sends the toolkit's trace to a temporary file for as long as a capture object
// lives. Each bitmap helper holds a LockedBlock while it uses a pointer into the handle, so the
// lock is gone again on return and tests can expect a lock count of zero.
HDIB MakeDib(const DibFormat& format, int width, int height, const ByteAt& byteAt) {
    HDIB dib = DIB_AllocateFormat(format, width, height);
    if (dib == nullptr)
        return nullptr;
    // Bytes that hold pixels, without row padding: 12 one-bit pixels give (12 + 7) / 8 = 2.
    const int bytes = (DIB_Depth(dib) * width + 7) / 8;
    platform::LockedBlock hold(dib);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* pixels = DIB_RowPointer(dib, row);
        for (int i = 0; i < bytes; ++i)
            pixels[i] = byteAt(i, row);
    }
    return dib;
}

std::vector<std::uint8_t> RowBytes(HDIB dib, int row) {
    const int bytes = (DIB_Depth(dib) * DIB_Width(dib) + 7) / 8;
    platform::LockedBlock hold(dib);
    const std::uint8_t* pixels = DIB_RowPointer(dib, row);
    return {pixels, pixels + bytes};
}

// The entries must fit the bitmap's colour table, since the vector's size alone decides how many
// are written.
void SetTable(HDIB dib, const std::vector<DibRgbQuad>& entries) {
    platform::LockedBlock hold(dib);
    DibRgbQuad* table = DIB_ColorTable(dib);
    for (std::size_t i = 0; i < entries.size(); ++i)
        table[i] = entries[i];
}

std::vector<DibRgbQuad> Table(HDIB dib) {
    platform::LockedBlock hold(dib);
    const DibRgbQuad* table = DIB_ColorTable(dib);
    if (table == nullptr)
        return {};
    return {table, table + DIB_ColorCount(dib)};
}

TraceCapture::TraceCapture() {
    char name[] = "/tmp/tamblin-bridge-trace-XXXXXX";
    // mkstemp fills in the X's in place, so the path can only be taken afterwards.
    const int fd = mkstemp(name);
    if (fd >= 0)
        close(fd);
    path_ = name;
    Toolkit_SetTraceFile(path_.c_str());
}

TraceCapture::~TraceCapture() {
    Toolkit_SetTraceFile(nullptr);
    unlink(path_.c_str());
}

std::string TraceCapture::Text() const {
    // Lines still buffered by the toolkit would be absent from the file without this flush.
    Toolkit_TraceFlush();
    std::ifstream file(path_, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

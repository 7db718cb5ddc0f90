// png_chunks.cpp — PngChunks. The checksum is libdeflate's CRC-32 (carry-less multiply
// where the processor has it), the one PNG and zlib use.
#include "toolkit/writers/png_chunks.h"

#include <libdeflate.h>

#include <algorithm>

namespace {

constexpr std::uint8_t kSignature[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};

}  // namespace

// Shifts give the same byte order on any processor: 300 is stored as 0, 0, 1, 44.
void StoreNumber(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

PngChunks::PngChunks(std::FILE* stream) : stream_(stream) { put(kSignature, sizeof kSignature); }

void PngChunks::put(const void* data, std::size_t size) {
    // A failure is final: once ok_ is false nothing more reaches the stream, so callers may go on
    // and test ok() once at the end. Size 0 is passed over, which lets IEND hand in a null
    // pointer.
    if (ok_ && size > 0 && std::fwrite(data, 1, size, stream_) != size)
        ok_ = false;
}

void PngChunks::putNumber(std::uint32_t value) {
    std::uint8_t bytes[4];
    StoreNumber(bytes, value);
    put(bytes, sizeof bytes);
}

void PngChunks::chunk(const char* type, const std::uint8_t* data, std::size_t size) {
    putNumber(static_cast<std::uint32_t>(size));
    put(type, 4);
    put(data, size);
    std::uint32_t crc = libdeflate_crc32(0, type, 4);
    // libdeflate returns its starting value for a null buffer, so without this test IEND would
    // lose the checksum of its type.
    if (size > 0)
        crc = libdeflate_crc32(crc, data, size);
    putNumber(crc);
}

void PngChunks::imageData(const std::uint8_t* data, std::size_t size) {
    // 600000 bytes become chunks of 262144, 262144 and 75712; size 0 writes no chunk.
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(kIdatChunkBytes, size - done);
        chunk("IDAT", data + done, piece);
        done += piece;
    }
}

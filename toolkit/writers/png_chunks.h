// png_chunks.h — the PNG file's frame: signature, chunks and their checksums.
//
//   PngChunks out(stream)              writes the signature first
//   out.chunk(type, data, size)        one chunk: length, type, data, CRC-32 of type and data
//   out.imageData(data, size)          compressed image data, cut into IDAT chunks of at
//                                      most kIdatChunkBytes
//   out.ok()                           false once any write has failed; later writes are
//                                      skipped
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr std::size_t kIdatChunkBytes = std::size_t{1} << 18;

class PngChunks {
public:
    explicit PngChunks(std::FILE* stream);

    void chunk(const char* type, const std::uint8_t* data, std::size_t size);
    void imageData(const std::uint8_t* data, std::size_t size);
    bool ok() const { return ok_; }

private:
    void put(const void* data, std::size_t size);
    void putNumber(std::uint32_t value);

    std::FILE* stream_;
    bool ok_ = true;
};

// Big-endian, as every number in a PNG file.
void StoreNumber(std::uint8_t* at, std::uint32_t value);

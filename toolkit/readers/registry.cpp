// registry.cpp — the readers, keyed by their files' first bytes.
//
//   FindReader(head, size)   the first reader in the table whose signature matches
//
// One row per format; each reader's matches() looks at the signature only, so a damaged
// file still reaches its reader and gets that reader's error rather than "unknown format".
#include <iterator>

#include "toolkit/readers/reader.h"

extern const ImageReader kTiffReader;
extern const ImageReader kBmpReader;
extern const ImageReader kJpegReader;
extern const ImageReader kPngReader;
extern const ImageReader kGifReader;
extern const ImageReader kDcxReader;
extern const ImageReader kPdfReader;

namespace {

const ImageReader* const kReaders[] = {
    &kTiffReader,  // "II*\0", "MM\0*"
    &kBmpReader,   // "BM"
    &kJpegReader,  // FF D8 FF
    &kPngReader,   // 89 "PNG"
    &kGifReader,   // "GIF"
    &kDcxReader,   // B1 68 DE 3A
    &kPdfReader,   // "%PDF"
};

}  // namespace

const ImageReader* FindReader(const std::uint8_t* head, std::size_t size) {
    if (!head)
        return nullptr;
    for (const ImageReader* reader : kReaders)
        if (reader->matches(head, size))
            return reader;
    return nullptr;
}

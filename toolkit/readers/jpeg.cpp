// jpeg.cpp — the JPEG file reader: one page, decoded by JpegDecode.
//
//   kJpegReader   signature FF D8 FF

#include "toolkit/error_state.h"
#include "toolkit/readers/jpeg_decode.h"
#include "toolkit/readers/reader_support.h"

namespace {

// The size test comes first, so a buffer shorter than three bytes is never indexed.
bool MatchesJpeg(const std::uint8_t* head, std::size_t size) {
    return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// Checks just the signature and decodes nothing, so a file with a damaged body still counts as one
// page and fails later in LoadJpegPage.
int CountJpegPages(const FileBytes& file, ReaderError& error) { return MatchesJpeg(file.data, file.size) ? 1 : -1; }

HDIB LoadJpegPage(const FileBytes& file, int page, ReaderError& error) {
    if (!readers::CheckSinglePage(file, page, error))
        return nullptr;
    ReaderError decodeError;
    HDIB dib = JpegDecode(file.data, file.size, decodeError);
    // JpegDecode gets bytes without a file, so read errors are wrapped with the file's details
    // here; other codes pass their text on unchanged.
    if (!dib)
        error.set(decodeError.code, decodeError.code == kErrReadingFile ? readers::FileMessage(file, decodeError.text)
                                                                        : decodeError.text);
    return dib;
}

}  // namespace

extern const ImageReader kJpegReader = {"JPEG", MatchesJpeg, CountJpegPages, LoadJpegPage};

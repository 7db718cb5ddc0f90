// api.cpp — the five exported calls of libquillon; everything else stays hidden.
//
// No state is kept between calls: the Quillon_Init block has no setting the engine uses
// yet (its threads member asks for at most that many threads, and the engine runs one), so
// pages may be processed on several threads at once.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/quillon.h"
#include "quillon/page_exchange.h"
#include "quillon/process.h"
#include "quillon/property_writer.h"
#include "quillon/version.h"

extern "C" {

QUILLON_API int QUILLON_CALL Quillon_Init(QuillonInit block) {
    if (block.size != static_cast<int32_t>(sizeof(QuillonInit)))
        return -1;
    return 0;
}

QUILLON_API int QUILLON_CALL Quillon_GetVersion(char* text, int size) {
    if (!text || size < 1)
        return -1;
    const std::string_view version = quillon::kVersion;
    const std::size_t length = std::min(version.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(text, version.data(), length);
    text[length] = '\0';
    return static_cast<int>(length);
}

QUILLON_API int QUILLON_CALL Quillon_ProcessPage(const char* ops, char* result, int resultSize, const QuillonImage* in,
                                                 QuillonImage* out, int, int, int, int, int, int) {
    return quillon::processPage(ops, result, resultSize, in, out);
}

QUILLON_API int QUILLON_CALL Quillon_ReleaseImage(QuillonImage* out) {
    if (out)
        quillon::releaseImage(*out);
    return 0;
}

QUILLON_API int QUILLON_CALL Quillon_GetProperties(char* text, int size) {
    return quillon::writeProperties(text, size);
}

}  // extern "C"

// Fuzzes the operation text and the operations behind it. The first bytes choose a small
// page (size, depth, resolution) and fill its pixels; the rest is the operation text. Any
// bytes must give settings that every property row accepts and a result text that fits and is
// JSON, and processing the page must either succeed with a well-formed image or fail with
// a zeroed output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <cJSON.h>

#include "engine/quillon.h"
#include "quillon/page_exchange.h"
#include "quillon/parser.h"
#include "quillon/process.h"
#include "quillon/properties.h"
#include "quillon/result_writer.h"

namespace {

constexpr std::size_t kHeaderBytes = 4;
constexpr int kMaxSide = 64;

void checkParser(std::string_view text) {
    quillon::Settings settings = quillon::defaultSettings();
    quillon::Result result;
    quillon::parseOperations(text, settings, result.warnings);
    for (const quillon::Property* property : quillon::properties())
        if (!property->holdsAcceptedValue(settings))
            std::abort();
    const int resultSize = 3 + static_cast<int>(text.size() % 509);
    char json[512];
    quillon::writeResult(result, json, resultSize);
    if (std::strlen(json) >= static_cast<std::size_t>(resultSize))
        std::abort();
    cJSON* parsed = cJSON_Parse(json);
    if (!parsed)
        std::abort();
    cJSON_Delete(parsed);
}

void checkPage(const std::uint8_t* header, std::string_view pixels, const std::string& ops) {
    static constexpr int kDepths[] = {1, 8, 24};
    QuillonImage in{};
    in.width = 1 + header[0] % kMaxSide;
    in.height = 1 + header[1] % kMaxSide;
    in.bpp = kDepths[header[2] % 3];
    in.samplesPerPixel = in.bpp == 24 ? 3 : 1;
    in.xDpi = in.yDpi = header[3] % 4 == 0 ? 0 : 50 * (header[3] % 13 + 1);
    in.bytesPerRow = (in.width * in.bpp + 31) / 32 * 4;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(in.bytesPerRow) * in.height);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = pixels.empty() ? 0 : static_cast<unsigned char>(pixels[i % pixels.size()]);
    std::vector<unsigned char*> rows(in.height);
    for (int y = 0; y < in.height; ++y)
        rows[y] = bytes.data() + static_cast<std::size_t>(y) * in.bytesPerRow;
    in.rows = rows.data();

    QuillonImage out{};
    char result[1024];
    const int status = quillon::processPage(ops.c_str(), result, sizeof result, &in, &out);
    if (status == QUILLON_OK) {
        if (!out.rows || out.width <= 0 || out.height <= 0 || (out.bpp != 1 && out.bpp != 8 && out.bpp != 24))
            std::abort();
    } else if (out.rows || out.width || out.height) {
        std::abort();
    }
    quillon::releaseImage(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkParser(text);
    if (size < kHeaderBytes)
        return 0;
    // After the header, bytes up to the first NUL fill the pixels and the rest is the text.
    const std::string_view rest = text.substr(kHeaderBytes);
    const std::size_t split = std::min(rest.find('\0'), rest.size());
    const std::string ops(rest.substr(std::min(split + 1, rest.size())));
    checkPage(data, rest.substr(0, split), ops);
    return 0;
}

// Fuzzes the operation-text parser and the result writer behind it: any bytes must give
// settings within the table's ranges and a result text that fits and is JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <cJSON.h>

#include "quillon/parser.h"
#include "quillon/result_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quillon::Settings settings = quillon::defaultSettings();
    quillon::Result result;
    quillon::parseOperations(std::string_view(reinterpret_cast<const char*>(data), size), settings,
                             result.warnings);
    if (settings.brightness < -100 || settings.brightness > 100 || settings.gamma < 0.1 ||
        settings.output < 0 || settings.output > 2)
        std::abort();
    const int resultSize = 3 + static_cast<int>(size % 509);
    char text[512];
    quillon::writeResult(result, text, resultSize);
    if (std::strlen(text) >= static_cast<std::size_t>(resultSize))
        std::abort();
    cJSON* json = cJSON_Parse(text);
    if (!json)
        std::abort();
    cJSON_Delete(json);
    return 0;
}

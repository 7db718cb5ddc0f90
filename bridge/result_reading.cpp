// result_reading.cpp — the patch code and the blank-page finding from the result text.
//
//   ReadEngineResult(text, pageWasBlank, patchCode)
//
// The barcode list is walked from the front; the walk ends at the first entry that is not
// an object or at the first "Type" that starts with "PATCH" (its next character is the
// code, NUL for a bare "PATCH"). Entries that are objects without a patch "Type" are passed
// over. Only a JSON true makes the page blank: a number or a string does not.
#include <cstring>

#include <cjson/cJSON.h>

#include "bridge/result_reading.h"
#include "toolkit/trace.h"

namespace quill {
namespace {

constexpr const char* kPatchPrefix = "PATCH";
constexpr std::size_t kPatchPrefixLength = 5;

void readPatchCode(const cJSON* frontSide, unsigned char* patchCode) {
    const cJSON* barcodes = cJSON_GetObjectItem(frontSide, "Barcodes");
    if (!cJSON_IsObject(barcodes))
        return;
    const cJSON* list = cJSON_GetObjectItem(barcodes, "Barcode");
    if (!cJSON_IsArray(list))
        return;
    for (const cJSON* entry = list->child; entry != nullptr; entry = entry->next) {
        if (!cJSON_IsObject(entry))
            return;
        const cJSON* type = cJSON_GetObjectItem(entry, "Type");
        if (cJSON_IsString(type) && type->valuestring &&
            std::strncmp(type->valuestring, kPatchPrefix, kPatchPrefixLength) == 0) {
            *patchCode = static_cast<unsigned char>(type->valuestring[kPatchPrefixLength]);
            Toolkit_Trace("PatchCode: %c\n", *patchCode);
            return;
        }
    }
}

void readBlankPage(const cJSON* frontSide, unsigned char* pageWasBlank) {
    const cJSON* blankPage = cJSON_GetObjectItem(frontSide, "Blank Page");
    if (blankPage == nullptr)
        return;
    const cJSON* isBlank = cJSON_GetObjectItem(blankPage, "Page is Blank");
    if (isBlank == nullptr)
        return;
    *pageWasBlank = cJSON_IsTrue(isBlank) ? 1 : 0;
    Toolkit_Trace("bPageWasBlank: %s\n", *pageWasBlank ? "true" : "false");
}

}  // namespace

bool ReadEngineResult(const char* text, unsigned char* pageWasBlank, unsigned char* patchCode) {
    cJSON* root = cJSON_ParseWithOpts(text, nullptr, false);
    if (root == nullptr) {
        Toolkit_Trace("**JSON parse failed");
        return false;
    }
    const cJSON* frontSide = cJSON_GetObjectItem(root, "Front Side");
    if (cJSON_IsObject(frontSide)) {
        readPatchCode(frontSide, patchCode);
        readBlankPage(frontSide, pageWasBlank);
    }
    cJSON_Delete(root);
    return true;
}

}  // namespace quill

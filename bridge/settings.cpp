// settings.cpp — the one settings line of the process and the operation text built from it.
//
//   Quill_LoadSettings(line)   keeps the line without its leading blanks
//   HeldSettings()             the kept line, or null
//   OperationTextSize, WriteOperationText   see operation_text.h
//
// Only blanks are skipped at the front: a tab is part of what the user typed. The copy is
// one block, resized for every new line; when that fails the old line is dropped too, so
// the next page is never processed with a line the user has already changed.
#include <cstring>

#include "bridge/allocation.h"
#include "bridge/operation_text.h"
#include "bridge/quill.h"
#include "toolkit/error_state.h"
#include "toolkit/trace.h"

namespace quill {
namespace {

char* settingsCopy = nullptr;

constexpr const char* kPropertyLinesForGreyAndColour[] = {
    "_LoadSetting_<PropertyName=\"intelligent_contrast_enabled\" Value=\"0\"/>\r\n",
    "_LoadSetting_<PropertyName=\"intelligent_brightness_enabled\" Value=\"0\"/>\r\n",
    "_LoadSetting_<PropertyName=\"CBinarize.Do_Adv_Clarity.Bool\" Value=\"0\"/>\r\n",
};
constexpr const char* kLoadSettingKeyword = "_LoadSetting_";
constexpr const char* kLineEnd = "\r\n";

char* append(char* cursor, const char* text) {
    const std::size_t length = std::strlen(text);
    std::memcpy(cursor, text, length);
    return cursor + length;
}

}  // namespace

const char* HeldSettings() { return settingsCopy; }

std::size_t OperationTextSize(const char* settings) {
    return kOperationTextBaseSize + (settings ? std::strlen(settings) : 0);
}

void WriteOperationText(char* buffer, int depth, const char* settings) {
    char* cursor = buffer;
    if (depth != 1)
        for (const char* line : kPropertyLinesForGreyAndColour)
            cursor = append(cursor, line);
    if (settings && settings[0] != '\0') {
        if (settings[0] == '<')
            cursor = append(cursor, kLoadSettingKeyword);
        cursor = append(cursor, settings);
        append(cursor, kLineEnd);
    }
}

}  // namespace quill

int Quill_LoadSettings(const char* line) {
    Toolkit_Trace("Quill_LoadSettings('%s')\n", line ? line : "(null)");
    const char* kept = line ? line : "";
    while (*kept == ' ')
        ++kept;
    const std::size_t length = std::strlen(kept);

    void* resized = quill::ResizeBlock(quill::settingsCopy, length + 1);
    if (resized == nullptr) {
        quill::FreeBlock(quill::settingsCopy);
        quill::settingsCopy = nullptr;
        RecordError(kErrNoMemory, "Quill_LoadSettings");
        return 0;
    }
    quill::settingsCopy = static_cast<char*>(resized);
    std::memcpy(quill::settingsCopy, kept, length + 1);
    return 1;
}

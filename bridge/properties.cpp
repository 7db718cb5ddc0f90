// properties.cpp — the property table from Quillon_GetProperties.
//
//   quill::EngineProperties()
//
// The engine is asked twice: once with no text for the size it needs, once with a buffer of
// that size. Both calls run under the fault guard, as every engine call of the bridge does;
// the buffer lives outside the guarded work, which may be left by a jump.
#include "bridge/properties.h"

#include <cjson/cJSON.h>

#include "bridge/fault_guard.h"
#include "engine/quillon.h"

namespace quill {
namespace {

// Far above any real table; a larger claim is a broken engine, not a longer list.
constexpr int kMaxPropertiesText = 1 << 20;

struct PropertiesCall {
    char* text;
    int size;
    int result;
};

void callEngine(void* context) {
    auto* call = static_cast<PropertiesCall*>(context);
    call->result = Quillon_GetProperties(call->text, call->size);
}

// The engine's answer to one call, or false when it faulted.
bool askEngine(char* text, int size, int* result) {
    PropertiesCall call{text, size, 0};
    if (RunGuarded(callEngine, &call) != 0)
        return false;
    *result = call.result;
    return true;
}

std::string stringMember(const cJSON* object, const char* name) {
    const cJSON* member = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(member) && member->valuestring ? member->valuestring : "";
}

std::vector<std::string> choicesOf(const cJSON* object) {
    std::vector<std::string> choices;
    const cJSON* list = cJSON_GetObjectItemCaseSensitive(object, "choices");
    const cJSON* choice = nullptr;
    cJSON_ArrayForEach(choice, list) {
        if (cJSON_IsString(choice) && choice->valuestring)
            choices.emplace_back(choice->valuestring);
    }
    return choices;
}

std::vector<PropertyInfo> readTable(const char* text) {
    std::vector<PropertyInfo> properties;
    cJSON* root = cJSON_Parse(text);
    if (!cJSON_IsArray(root)) {
        cJSON_Delete(root);
        return properties;
    }
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, root) {
        PropertyInfo p{stringMember(entry, "name"),    stringMember(entry, "kind"),
                       stringMember(entry, "range"),   choicesOf(entry),
                       stringMember(entry, "default"), stringMember(entry, "help")};
        if (!p.name.empty() && !p.kind.empty())
            properties.push_back(std::move(p));
    }
    cJSON_Delete(root);
    return properties;
}

}  // namespace

std::vector<PropertyInfo> EngineProperties() {
    int needed = 0;
    if (!askEngine(nullptr, 0, &needed) || needed >= 0 || needed < -kMaxPropertiesText)
        return {};
    std::string text(static_cast<std::size_t>(-needed), '\0');
    int length = 0;
    if (!askEngine(text.data(), -needed, &length) || length < 0 || length >= -needed)
        return {};
    text.resize(static_cast<std::size_t>(length));
    return readTable(text.c_str());
}

}  // namespace quill

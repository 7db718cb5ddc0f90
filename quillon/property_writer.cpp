// property_writer.cpp — the property rows as JSON, built with cJSON from listProperties().
#include "quillon/property_writer.h"

#include <cJSON.h>

#include <cstring>
#include <memory>
#include <new>

#include "engine/quillon.h"
#include "quillon/properties.h"

namespace quillon {
namespace {

// Turns the property rows into one JSON array and copies it into the caller's buffer.
// printProperties() builds a cJSON tree from listProperties(), one addRow() call per row, and
// prints it; writeProperties() then copies the text or reports the room it needs. The two deleters
// free the tree and the printed text on each path out.
struct JsonDeleter {
    void operator()(cJSON* node) const { cJSON_Delete(node); }
};
struct PrintedDeleter {
    void operator()(char* text) const { cJSON_free(text); }
};

// Adds one row's object to the list; false when memory runs short.
bool addRow(cJSON* list, const PropertyInfo& p) {
    cJSON* row = cJSON_CreateObject();
    // The row joins the list before it is filled, so a later failure needs no cleanup here: the
    // list's owner frees it.
    if (!cJSON_AddItemToArray(list, row))
        return false;
    if (!cJSON_AddStringToObject(row, "name", p.name.c_str()) ||
        !cJSON_AddStringToObject(row, "kind", p.kind.c_str()) ||
        !cJSON_AddStringToObject(row, "range", p.range.c_str()))
        return false;
    cJSON* choices = cJSON_AddArrayToObject(row, "choices");
    if (!choices)
        return false;
    for (const auto& name : p.choices)
        if (!cJSON_AddItemToArray(choices, cJSON_CreateString(name.c_str())))
            return false;
    return cJSON_AddStringToObject(row, "default", p.defaultValue.c_str()) &&
           cJSON_AddStringToObject(row, "help", p.help.c_str());
}

// The printed array, or null when memory runs short.
std::unique_ptr<char, PrintedDeleter> printProperties() {
    std::unique_ptr<cJSON, JsonDeleter> list(cJSON_CreateArray());
    if (!list)
        return nullptr;
    for (const PropertyInfo& p : listProperties())
        if (!addRow(list.get(), p))
            return nullptr;
    return std::unique_ptr<char, PrintedDeleter>(cJSON_PrintUnformatted(list.get()));
}

}  // namespace

int writeProperties(char* text, int size) {
    std::unique_ptr<char, PrintedDeleter> printed;
    try {
        printed = printProperties();
    } catch (const std::bad_alloc&) {
        // cJSON reports a shortage with null, but the strings and vectors of listProperties()
        // throw, so both ways end in the same code.
        return QUILLON_ERR_MEMORY;
    }
    if (!printed)
        return QUILLON_ERR_MEMORY;
    const std::size_t length = std::strlen(printed.get());
    if (!text || size < 1 || length >= static_cast<std::size_t>(size)) {
        if (text && size >= 1)
            text[0] = '\0';
        // The negated size to ask for, terminator included: a text of 10 characters offered 10
        // bytes returns -11.
        return -static_cast<int>(length + 1);
    }
    std::memcpy(text, printed.get(), length + 1);
    return static_cast<int>(length);
}

}  // namespace quillon

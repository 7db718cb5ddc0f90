// The property rows as JSON: every row, in the listing's order, with exactly its name,
// kind, range, choices, default and help.
#include <cJSON.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillon/properties.h"
#include "quillon/property_writer.h"

namespace {

// A missing or non-string member becomes a marker text, so the comparison fails with a readable
// message instead of reading through a null pointer.
std::string member(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? item->valuestring : "<not a string>";
}

// A null array is walked as an empty one and gives an empty list.
std::vector<std::string> names(const cJSON* array) {
    std::vector<std::string> list;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array) list.push_back(cJSON_IsString(item) ? item->valuestring : "<not a string>");
    return list;
}

TEST(PropertyWriter, EveryRowReadsBackFromTheText) {
    // With no buffer the result is minus the bytes needed, terminator included. The second call
    // returns the length without it, hence needed - 1.
    const int needed = -quillon::writeProperties(nullptr, 0);
    ASSERT_GT(needed, 2);
    std::vector<char> text(needed);
    ASSERT_EQ(quillon::writeProperties(text.data(), needed), needed - 1);
    cJSON* parsed = cJSON_Parse(text.data());
    ASSERT_TRUE(cJSON_IsArray(parsed)) << text.data();

    const auto expected = quillon::listProperties();
    // Must hold before the loop, which indexes expected once for each parsed row.
    ASSERT_EQ(cJSON_GetArraySize(parsed), static_cast<int>(expected.size()));
    std::size_t i = 0;
    const cJSON* row = nullptr;
    cJSON_ArrayForEach(row, parsed) {
        const quillon::PropertyInfo& p = expected[i++];
        // The count catches extra members, which the lookups by name below would not notice.
        EXPECT_EQ(cJSON_GetArraySize(row), 6) << p.name;
        EXPECT_EQ(member(row, "name"), p.name);
        EXPECT_EQ(member(row, "kind"), p.kind) << p.name;
        EXPECT_EQ(member(row, "range"), p.range) << p.name;
        EXPECT_EQ(names(cJSON_GetObjectItemCaseSensitive(row, "choices")), p.choices) << p.name;
        EXPECT_EQ(member(row, "default"), p.defaultValue) << p.name;
        EXPECT_EQ(member(row, "help"), p.help) << p.name;
    }
    // The parsed tree belongs to the test; the strings compared above were copies.
    cJSON_Delete(parsed);
}

}  // namespace

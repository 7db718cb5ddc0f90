// settings_completion_test.cpp — which entries complete the item before the cursor.
#include <gtest/gtest.h>

#include "viewer/settings_completion.h"

namespace {

// Checks what CompletionsAt offers for a settings line and a cursor position, using this small
// property table. The item being completed starts after the last space or semicolon before the
// cursor. Without an equals sign it is matched as the beginning of a property name, and after one
// as the beginning of a choice value, in both cases ignoring case. The result gives the item's
// start and the entries, whose insert text stands for the whole item.
const std::vector<quill::PropertyInfo> kProperties = {
    {"deskew", "bool", "0/1", {}, "0", "straighten"},
    {"deskew.max_angle", "number", "0.1..45", {}, "10", "largest angle"},
    {"output", "choice", "keep, gray, bw", {"keep", "gray", "bw"}, "keep", "kind of page"},
    {"despeckle", "number", "0..1000", {}, "0", "remove specks"},
};

TEST(SettingsCompletion, EntriesForTheItemBeforeTheCursor) {
    const struct {
        const char* text;
        int cursor;  // -1: at the end
        // Where the insert text goes in: 9 for "invert=1 ou", just after the space, and 2 for "x
        // ", where the new item is still empty.
        int itemStart;
        std::vector<const char*> titles;
        // An empty string marks an entry that informs but inserts nothing. It appears when no
        // choice matches, as in "output=x", or when the property has no choices, as in "deskew=".
        // Otherwise the name keeps the case it was typed in: "OUTPUT=G" gives "OUTPUT=gray".
        std::vector<const char*> inserts;
    } cases[] = {
        {"des", -1, 0, {"deskew", "deskew.max_angle", "despeckle"}, {"deskew=", "deskew.max_angle=", "despeckle="}},
        {"DESK", -1, 0, {"deskew", "deskew.max_angle"}, {"deskew=", "deskew.max_angle="}},
        {"invert=1 ou", -1, 9, {"output"}, {"output="}},
        {"a=1;ou", -1, 4, {"output"}, {"output="}},
        {"output=", -1, 0, {"keep", "gray", "bw"}, {"output=keep", "output=gray", "output=bw"}},
        {"OUTPUT=G", -1, 0, {"gray"}, {"OUTPUT=gray"}},
        {"output=x", -1, 0, {"output"}, {""}},
        {"deskew=", -1, 0, {"deskew"}, {""}},
        {"des output=bw",
         3,
         0,
         {"deskew", "deskew.max_angle", "despeckle"},
         {"deskew=", "deskew.max_angle=", "despeckle="}},
        {"", -1, 0, {}, {}},
        {"x ", -1, 2, {}, {}},
        {"zoom", -1, 0, {}, {}},
        {"zoom=", -1, 0, {}, {}},
        {"<PropertyName=\"des", -1, 0, {}, {}},
        {"output='g", -1, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        // Text after the cursor plays no part, so "des output=bw" with the cursor at 3 completes
        // "des".
        const CompletionList list = CompletionsAt(text, c.cursor < 0 ? int(text.size()) : c.cursor, kProperties);
        EXPECT_EQ(list.itemStart, c.itemStart);
        // Fatal on failure, because the loop indexes the entries by the expected count. The two
        // expected lists of a case must therefore be equally long.
        ASSERT_EQ(list.entries.size(), c.titles.size());
        for (std::size_t i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(list.entries[i].title, QString::fromUtf8(c.titles[i]));
            EXPECT_EQ(list.entries[i].insert, QString::fromUtf8(c.inserts[i]));
        }
    }
}

TEST(SettingsCompletion, EachEntryShowsKindRangeDefaultAndHelp) {
    const CompletionList names = CompletionsAt("outp", 4, kProperties);
    ASSERT_EQ(names.entries.size(), 1u);
    EXPECT_EQ(names.entries[0].detail,
              QString::fromUtf8("choice \u00B7 keep, gray, bw \u00B7 default keep\nkind of page"));
    // A value's title does not say which property it belongs to, so its detail begins with the
    // property name, unlike that of a name entry.
    const CompletionList values = CompletionsAt("output=b", 8, kProperties);
    ASSERT_EQ(values.entries.size(), 1u);
    EXPECT_EQ(values.entries[0].detail,
              QString::fromUtf8("output: choice \u00B7 keep, gray, bw \u00B7 default keep\nkind of page"));
}

TEST(SettingsCompletion, WithoutPropertiesNothingIsOffered) {
    // Both texts would get entries from the table above, so the empty result comes from the
    // missing properties alone.
    EXPECT_TRUE(CompletionsAt("des", 3, {}).entries.empty());
    EXPECT_TRUE(CompletionsAt("output=", 7, {}).entries.empty());
}

}  // namespace

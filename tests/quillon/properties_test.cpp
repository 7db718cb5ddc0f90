// The property rows: every default, range end and choice name goes through the parser
// without a warning and a value just outside a range warns, names are unique, the rows
// tell a value they would not accept, and the listing shows each row.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "quillon/parser.h"
#include "quillon/properties.h"

namespace {

using quillon::Property;
using quillon::PropertyKind;
using quillon::Settings;

// The shortest text that reads back as exactly `value`.
std::string exactText(double value) {
    char text[64];
    // to_chars writes no terminating zero, so the returned end pointer bounds the string. The
    // longest shortest form of a double has 24 characters, so 64 leave room to spare.
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Only ASCII letters change, whatever the locale; digits, dots and signs in a name or value pass
// through.
std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Each call starts from fresh default settings, so a warning can come only from the text given.
// The parsed settings are thrown away.
std::vector<std::string> warningsFor(const std::string& text) {
    Settings settings = quillon::defaultSettings();
    std::vector<std::string> warnings;
    quillon::parseOperations(text, settings, warnings);
    return warnings;
}

// Values the row must take, as they would be typed.
std::vector<std::string> acceptedValues(const Property& p) {
    std::vector<std::string> values{p.defaultText()};
    switch (p.kind) {
    case PropertyKind::Bool:
        values.insert(values.end(), {"0", "1"});
        break;
    case PropertyKind::Number:
        values.push_back(exactText(p.range.min));
        values.push_back(exactText(p.range.max));
        // A row with orZero takes 0 as well as its range: "0, 3..1001" gives 3, 1001 and 0 here.
        if (p.range.orZero)
            values.push_back("0");
        break;
    case PropertyKind::Choice:
        // Both spellings go in, so the parser has to match choice names without regard to case.
        for (const auto& name : p.choiceNames()) {
            values.push_back(name);
            values.push_back(upperCase(name));
        }
        break;
    }
    return values;
}

// Numbers the row must turn down: the nearest ones outside its range.
std::vector<std::string> rejectedNumbers(const Property& p) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // The neighbouring doubles are the tightest test of the range ends. They need exact text:
    // below 3 comes 2.9999999999999996, which would read back as 3 and be accepted if it were
    // rounded to fewer digits.
    std::vector<std::string> values{exactText(std::nextafter(p.range.min, -kInfinity)),
                                    exactText(std::nextafter(p.range.max, kInfinity))};
    // Half the minimum falls in the gap between the permitted 0 and the range: for 0, 3..1001 it
    // is 1.5.
    if (p.range.orZero)
        values.push_back(exactText(p.range.min / 2));
    return values;
}

TEST(PropertyRows, EveryDefaultRangeEndAndChoiceIsAccepted) {
    for (const Property* p : quillon::properties()) {
        for (const auto& value : acceptedValues(*p)) {
            const std::string shorthand = std::string(p->name) + "=" + value;
            // The same name and value in the element form; both forms must parse silently.
            const std::string element =
                "_LoadSetting_<PropertyName=\"" + std::string(p->name) + "\" Value=\"" + value + "\"/>";
            EXPECT_EQ(warningsFor(shorthand), std::vector<std::string>{}) << shorthand;
            EXPECT_EQ(warningsFor(element), std::vector<std::string>{}) << element;
        }
    }
}

TEST(PropertyRows, NumbersJustOutsideTheirRangeWarn) {
    for (const Property* p : quillon::properties()) {
        if (p->kind != PropertyKind::Number)
            continue;
        for (const auto& value : rejectedNumbers(*p)) {
            const auto warnings = warningsFor(std::string(p->name) + "=" + value);
            // Stops the test here if the count is wrong, because the next line indexes the first
            // warning.
            ASSERT_EQ(warnings.size(), 1u) << p->name << "=" << value;
            EXPECT_EQ(warnings[0], std::string(p->name) + ": " + value + " is outside " + p->rangeText());
        }
    }
}

TEST(PropertyRows, TheDefaultsTypedAsTextGiveTheDefaultSettings) {
    std::string text;
    for (const Property* p : quillon::properties())
        text += std::string(p->name) + "=" + p->defaultText() + "\r\n";
    // Starts from an empty Settings instead of the defaults, so a value the parser fails to store
    // shows up wherever the two differ.
    Settings settings{};
    std::vector<std::string> warnings;
    quillon::parseOperations(text, settings, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_TRUE(settings == quillon::defaultSettings());
}

TEST(PropertyRows, NamesAreUniqueAndFoundInAnyCase) {
    const auto rows = quillon::properties();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Compares pointers: the lookup has to return the very row of the table, not a copy of it.
        EXPECT_EQ(quillon::findProperty(upperCase(rows[i]->name)), rows[i]) << rows[i]->name;
        // Starting at i + 1 compares each pair once. Upper case is used because two names that
        // differ only in case would be the same name to the lookup.
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            EXPECT_NE(upperCase(rows[i]->name), upperCase(rows[j]->name));
    }
    EXPECT_EQ(quillon::findProperty("desk"), nullptr);
}

TEST(PropertyRows, TellASettingTheyWouldNotAccept) {
    const Settings zeroed{};
    for (const Property* p : quillon::properties()) {
        EXPECT_TRUE(p->holdsAcceptedValue(quillon::defaultSettings())) << p->name;
        // Zero is a valid stored value for Bool and Choice rows. A Number row takes it only if its
        // range does, as with 0, 3..1001.
        const bool zeroAccepted = p->kind != PropertyKind::Number || p->range.accepts(0);
        EXPECT_EQ(p->holdsAcceptedValue(zeroed), zeroAccepted) << p->name;
    }
}

TEST(PropertyRows, ListingShowsEveryRowWithRangeChoicesAndDefault) {
    const auto list = quillon::listProperties();
    ASSERT_EQ(list.size(), quillon::properties().size());
    // The detailed checks below sit inside ifs, so these flags make the test fail if either row is
    // absent from the listing.
    bool sawWindow = false, sawOutput = false;
    for (const auto& row : list) {
        EXPECT_FALSE(row.help.empty()) << row.name;
        EXPECT_EQ(row.choices.empty(), row.kind != "choice") << row.name;
        if (row.name == "binarize.window") {
            sawWindow = true;
            EXPECT_EQ(row.kind, "number");
            EXPECT_EQ(row.range, "0, 3..1001");
            EXPECT_EQ(row.defaultValue, "0");
        }
        if (row.name == "output") {
            sawOutput = true;
            // For a choice row the range text is the choice names joined with a comma and a space.
            EXPECT_EQ(row.range, "keep, gray, bw");
            EXPECT_EQ(row.choices, (std::vector<std::string>{"keep", "gray", "bw"}));
            EXPECT_EQ(row.defaultValue, "keep");
        }
    }
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(sawOutput);
}

}  // namespace

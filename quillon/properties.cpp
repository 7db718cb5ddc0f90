// properties.cpp — the reading of one value, and the rows of every operation in one list.
//
// Values: booleans take 1/0, true/false, yes/no, on/off; numbers are decimal with an
// optional sign and point; choices ignore case. A rejected value leaves the setting as it
// was and comes back as one warning line naming the property.
#include "quillon/properties.h"

#include <cstdio>
#include <optional>

#include "quillon/pipeline.h"
#include "quillon/text_util.h"

namespace quillon {
namespace {

// Turns the text of one value into a setting, or into a warning that leaves the setting alone, and
// gathers the property rows of all operations into one list. A row's apply parses the text first
// and writes through its member pointer only once the value is accepted. findProperty and
// listProperties both walk the list from properties(), so a row becomes known by being in the span
// of an operation in the pipeline's table.
std::optional<bool> parseBool(std::string_view text) {
    static constexpr std::string_view kTrue[] = {"1", "true", "yes", "on"};
    static constexpr std::string_view kFalse[] = {"0", "false", "no", "off"};
    for (auto word : kTrue)
        if (equalsIgnoringCase(text, word))
            return true;
    for (auto word : kFalse)
        if (equalsIgnoringCase(text, word))
            return false;
    return std::nullopt;
}

std::string formatNumber(double value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 2400.0 prints as "2400" and 0.5 as
    // "0.5".
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Built by appending: GCC 12 sees a false overlap in "'" + std::string at -O3.
std::string quoted(std::string_view text) {
    std::string out(1, '\'');
    out += clipForMessage(text);
    out += '\'';
    return out;
}

const char* kindName(PropertyKind kind) {
    switch (kind) {
    case PropertyKind::Bool:
        return "bool";
    case PropertyKind::Number:
        return "number";
    case PropertyKind::Choice:
        return "choice";
    }
    return "";
}

}  // namespace

std::string Property::rangeText() const {
    switch (kind) {
    case PropertyKind::Bool:
        return "0/1";
    case PropertyKind::Number: {
        const std::string ends = formatNumber(range.min) + ".." + formatNumber(range.max);
        // With orZero, zero is shown apart from the range because it may lie outside it:
        // resample.dpi reads "0, 10..2400".
        return range.orZero ? "0, " + ends : ends;
    }
    case PropertyKind::Choice: {
        std::string list;
        for (const auto& choice : choiceNames())
            list += (list.empty() ? "" : ", ") + choice;
        return list;
    }
    }
    return {};
}

std::string Property::warning(const std::string& problem) const { return std::string(name) + ": " + problem; }

std::string Property::notAChoice(std::string_view text) const {
    return warning(quoted(text) + " is not one of " + rangeText());
}

std::string BoolRow::apply(std::string_view text, Settings& settings) const {
    const auto flag = parseBool(text);
    if (!flag)
        return warning(quoted(text) + " is not a boolean (1/0, true/false, yes/no, on/off)");
    settings.*field = *flag;
    return {};
}

std::string NumberRow::apply(std::string_view text, Settings& settings) const {
    const auto number = parseNumber(text);
    if (!number)
        return warning(quoted(text) + " is not a number");
    // Tested after parsing, so text that is no number and a number out of range get different
    // warnings.
    if (!range.accepts(*number))
        return warning(clipForMessage(text) + " is outside " + rangeText());
    settings.*field = *number;
    return {};
}

std::string NumberRow::defaultText() const { return formatNumber(defaultValue); }

bool namesChoice(std::string_view name, std::string_view text) {
    if (equalsIgnoringCase(name, text))
        return true;
    // Falls back to comparing as numbers, so "90.0" picks the choice named "90". Both sides must
    // parse, which keeps a word such as "auto" to its spelling.
    const auto number = parseNumber(text);
    const auto nameNumber = parseNumber(name);
    return number && nameNumber && *number == *nameNumber;
}

std::span<const Property* const> properties() {
    // Built on the first call and kept for the life of the program, so the returned span stays
    // valid. It holds pointers to the operations' own rows, in pipeline order.
    static const std::vector<const Property*> rows = [] {
        std::vector<const Property*> all;
        for (const Operation* operation : operations())
            all.insert(all.end(), operation->properties.begin(), operation->properties.end());
        return all;
    }();
    return rows;
}

// Walks the list in order and ignores case; if two rows shared a name, the first would win.
// Callers have to test for null, which is the answer for an unknown name.
const Property* findProperty(std::string_view name) {
    for (const Property* p : properties())
        if (equalsIgnoringCase(p->name, name))
            return p;
    return nullptr;
}

std::vector<PropertyInfo> listProperties() {
    std::vector<PropertyInfo> list;
    for (const Property* p : properties())
        list.push_back({p->name, kindName(p->kind), p->rangeText(), p->choiceNames(), p->defaultText(), p->help});
    return list;
}

}  // namespace quillon

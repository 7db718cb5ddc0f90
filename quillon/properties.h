// properties.h — property rows: one per setting of the operation language.
//
//   boolRow(name, &Settings::x, default, help)                        1/0, true/false, ...
//   numberRow(name, &Settings::x, {min, max}, default, help)          a decimal in a range
//   choiceRow(name, &Settings::x, {{"a", E::A}, ...}, default, help)  one of some names
//   properties()            every row, operation by operation in the pipeline's order
//   findProperty(name)      the row of a name, ignoring case; null when unknown
//   listProperties()        name, kind, range, choices, default and help of every row, as text
//
// Each operation under ops/ declares the rows it reads with the three helpers and hands them
// to the pipeline in its descriptor; the parser, the range checks, the warnings, the
// defaults and the listings all read those rows, so a name is written once. The helpers run
// at compile time: a row whose field is of another kind, or whose default lies outside its
// range or choices, does not compile. A choice's name sits beside the enum value it stands
// for, so the names' order means nothing.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quillon/settings.h"

namespace quillon {

enum class PropertyKind { Bool, Number, Choice };

// The values a number row accepts: min..max, and 0 as well when `orZero` (0 meaning off or
// automatic).
struct NumberRange {
    double min = 0;
    double max = 0;
    bool orZero = false;

    constexpr bool accepts(double value) const { return (value >= min && value <= max) || (orZero && value == 0); }
};

template <typename Enum>
struct Choice {
    const char* name;
    Enum value;
};

class Property {
public:
    const char* name;
    PropertyKind kind;
    NumberRange range;  // number rows only
    const char* help;

    // Reads `text` as this property's value and stores it; returns "" or the warning line,
    // in which case the setting keeps the value it had.
    virtual std::string apply(std::string_view text, Settings& settings) const = 0;
    virtual void applyDefault(Settings& settings) const = 0;
    // Whether the setting holds a value this row would have accepted.
    virtual bool holdsAcceptedValue(const Settings& settings) const = 0;
    // The default as it would be typed.
    virtual std::string defaultText() const = 0;
    virtual std::vector<std::string> choiceNames() const { return {}; }

    // "0/1", "-100..100", "0, 3..1001" or "keep, gray, bw".
    std::string rangeText() const;

protected:
    constexpr Property(const char* rowName, PropertyKind rowKind, NumberRange rowRange, const char* rowHelp)
        : name(rowName), kind(rowKind), range(rowRange), help(rowHelp) {}
    ~Property() = default;

    // "NAME: " + what is wrong with the value.
    std::string warning(const std::string& problem) const;
    std::string notAChoice(std::string_view text) const;
};

class BoolRow final : public Property {
public:
    consteval BoolRow(const char* rowName, bool Settings::*rowField, bool rowDefault, const char* rowHelp)
        : Property(rowName, PropertyKind::Bool, {}, rowHelp), field(rowField), defaultValue(rowDefault) {}

    std::string apply(std::string_view text, Settings& settings) const override;
    void applyDefault(Settings& settings) const override { settings.*field = defaultValue; }
    bool holdsAcceptedValue(const Settings&) const override { return true; }
    std::string defaultText() const override { return defaultValue ? "1" : "0"; }

private:
    bool Settings::*field;
    bool defaultValue;
};

class NumberRow final : public Property {
public:
    consteval NumberRow(const char* rowName, double Settings::*rowField, NumberRange rowRange, double rowDefault,
                        const char* rowHelp)
        : Property(rowName, PropertyKind::Number, rowRange, rowHelp), field(rowField), defaultValue(rowDefault) {
        if (!(rowRange.min <= rowRange.max) || !rowRange.accepts(rowDefault))
            throw "a number row's default lies outside its range";
    }

    std::string apply(std::string_view text, Settings& settings) const override;
    void applyDefault(Settings& settings) const override { settings.*field = defaultValue; }
    bool holdsAcceptedValue(const Settings& settings) const override { return range.accepts(settings.*field); }
    std::string defaultText() const override;

private:
    double Settings::*field;
    double defaultValue;
};

// Whether `text` names the choice `name`: the same letters in any case, or, for numeric
// names, the same number ("90.0" names "90").
bool namesChoice(std::string_view name, std::string_view text);

template <typename Enum, std::size_t N>
class ChoiceRow final : public Property {
public:
    consteval ChoiceRow(const char* rowName, Enum Settings::*rowField, const Choice<Enum> (&rowChoices)[N],
                        Enum rowDefault, const char* rowHelp)
        : Property(rowName, PropertyKind::Choice, {}, rowHelp), field(rowField), defaultValue(rowDefault) {
        for (std::size_t i = 0; i < N; ++i)
            choices[i] = rowChoices[i];
        if (!find(rowDefault))
            throw "a choice row's default is none of its choices";
    }

    std::string apply(std::string_view text, Settings& settings) const override {
        for (const auto& choice : choices) {
            if (namesChoice(choice.name, text)) {
                settings.*field = choice.value;
                return {};
            }
        }
        return notAChoice(text);
    }
    void applyDefault(Settings& settings) const override { settings.*field = defaultValue; }
    bool holdsAcceptedValue(const Settings& settings) const override { return find(settings.*field) != nullptr; }
    std::string defaultText() const override { return find(defaultValue)->name; }
    std::vector<std::string> choiceNames() const override {
        std::vector<std::string> names;
        for (const auto& choice : choices)
            names.emplace_back(choice.name);
        return names;
    }

private:
    constexpr const Choice<Enum>* find(Enum value) const {
        for (const auto& choice : choices)
            if (choice.value == value)
                return &choice;
        return nullptr;
    }

    Enum Settings::*field;
    std::array<Choice<Enum>, N> choices{};
    Enum defaultValue;
};

consteval BoolRow boolRow(const char* name, bool Settings::*field, bool defaultValue, const char* help) {
    return {name, field, defaultValue, help};
}

consteval NumberRow numberRow(const char* name, double Settings::*field, NumberRange range, double defaultValue,
                              const char* help) {
    return {name, field, range, defaultValue, help};
}

template <typename Enum, std::size_t N>
consteval ChoiceRow<Enum, N> choiceRow(const char* name, Enum Settings::*field, const Choice<Enum> (&choices)[N],
                                       Enum defaultValue, const char* help) {
    return {name, field, choices, defaultValue, help};
}

std::span<const Property* const> properties();
const Property* findProperty(std::string_view name);

struct PropertyInfo {
    std::string name;
    std::string kind;                  // "bool", "number" or "choice"
    std::string range;                 // as Property::rangeText()
    std::vector<std::string> choices;  // choice rows only
    std::string defaultValue;
    std::string help;
};
std::vector<PropertyInfo> listProperties();

}  // namespace quillon

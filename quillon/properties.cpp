// properties.cpp — the property table and the reading of one value.
//
// Values: booleans take 1/0, true/false, yes/no, on/off; numbers are decimal with an
// optional sign and point; choices ignore case. A rejected value leaves the setting as it
// was and comes back as one warning line naming the property.
#include "quillon/properties.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "quillon/text_util.h"

namespace quillon {
namespace {

using K = PropertyKind;

// clang-format off
const Property kProperties[] = {
    {"intelligent_contrast_enabled", K::Bool, 0, 0, false, nullptr, "1",
     "automatic contrast: the darkest 0.5 % of the content becomes black, the lightest 0.5 % white",
     &Settings::intelligentContrast},
    {"intelligent_brightness_enabled", K::Bool, 0, 0, false, nullptr, "1",
     "automatic brightness: bring the paper to white without clipping the content",
     &Settings::intelligentBrightness},
    {"CBinarize.Do_Adv_Clarity.Bool", K::Bool, 0, 0, false, nullptr, "1",
     "when binarizing, flatten the background first, then threshold at the stroke edges",
     &Settings::advancedClarity},
    {"output", K::Choice, 0, 0, false, "keep,gray,bw", "keep",
     "kind of output page: the input's kind, 8-bit grey, or 1-bit", &Settings::output},
    {"dropout", K::Choice, 0, 0, false, "none,red,green,blue", "none",
     "colour pages: take the grey from that channel, so ink of that colour vanishes",
     &Settings::dropout},
    {"brightness", K::Number, -100, 100, false, nullptr, "0",
     "adds brightness x 1.275 to every level", &Settings::brightness},
    {"contrast", K::Number, -100, 100, false, nullptr, "0",
     "scales levels around 128 (100: a hard threshold, -100: flat grey)", &Settings::contrast},
    {"gamma", K::Number, 0.1, 10, false, nullptr, "1",
     "level = 255 x (level / 255)^(1 / gamma)", &Settings::gamma},
    {"invert", K::Bool, 0, 0, false, nullptr, "0", "negative", &Settings::invert},
    {"sharpen", K::Number, 0, 100, false, nullptr, "0",
     "unsharp mask of that strength (grey and colour)", &Settings::sharpen},
    {"binarize.method", K::Choice, 0, 0, false, "otsu,sauvola,fixed", "otsu",
     "threshold used for output=bw when advanced clarity is off", &Settings::binarizeMethod},
    {"binarize.threshold", K::Number, 0, 255, false, nullptr, "128",
     "level for the fixed method: darker levels become black", &Settings::binarizeThreshold},
    {"binarize.window", K::Number, 3, 1001, true, nullptr, "0",
     "window side in pixels for local methods; 0: a tenth of an inch", &Settings::binarizeWindow},
    {"binarize.k", K::Number, 0.01, 1, false, nullptr, "0.3",
     "the local method's sensitivity", &Settings::binarizeK},
    {"deskew", K::Bool, 0, 0, false, nullptr, "0",
     "find the text lines' skew and rotate the page straight", &Settings::deskew},
    {"deskew.max_angle", K::Number, 0.1, 45, false, nullptr, "10",
     "largest angle, in degrees, that is searched", &Settings::deskewMaxAngle},
    {"crop", K::Bool, 0, 0, false, nullptr, "0",
     "cut the page to its content (or to the paper on a darker scanner background)",
     &Settings::crop},
    {"crop.margin", K::Number, 0, 10000, false, nullptr, "0",
     "pixels of margin kept around what crop finds", &Settings::cropMargin},
    {"rotate", K::Choice, 0, 0, false, "0,90,180,270", "0", "clockwise turn in degrees",
     &Settings::rotate},
    {"resample.dpi", K::Number, 10, 2400, true, nullptr, "0",
     "resample to this resolution (0: off)", &Settings::resampleDpi},
    {"despeckle", K::Number, 0, 1000, false, nullptr, "0",
     "remove isolated dark specks of at most this many pixels (8-connected)",
     &Settings::despeckle},
    {"edge.clean", K::Number, 0, 10000, false, nullptr, "0",
     "paint a band of this many pixels along the four edges with the paper's level",
     &Settings::edgeClean},
    {"blank.detect", K::Bool, 0, 0, false, nullptr, "1", "decide whether the page is blank",
     &Settings::blankDetect},
    {"blank.threshold", K::Number, 0, 100, false, nullptr, "0.3",
     "percent of the page (inside a 3 % border, specks ignored) that must be content",
     &Settings::blankThreshold},
    {"patch.detect", K::Bool, 0, 0, false, nullptr, "1",
     "look for patch codes (the four-bar separator sheets)", &Settings::patchDetect},
    {"barcode.detect", K::Bool, 0, 0, false, nullptr, "0",
     "read ordinary barcodes (1D and 2D)", &Settings::barcodeDetect},
};
// clang-format on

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

// Returns the index of `text` among the comma-separated `choices`, comparing names without
// regard to case and numeric names by value (so "90.0" picks "90").
std::optional<int> parseChoice(std::string_view choices, std::string_view text) {
    const auto number = parseNumber(text);
    int index = 0;
    for (std::string_view rest = choices; !rest.empty(); ++index) {
        const auto comma = rest.find(',');
        const auto name = rest.substr(0, comma);
        if (equalsIgnoringCase(name, text))
            return index;
        const auto nameNumber = parseNumber(name);
        if (number && nameNumber && *number == *nameNumber)
            return index;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

std::string formatNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string rangeText(const Property& p) {
    switch (p.kind) {
    case K::Bool:
        return "0/1";
    case K::Number: {
        std::string range = formatNumber(p.min) + ".." + formatNumber(p.max);
        return p.zeroAllowed ? "0, " + range : range;
    }
    case K::Choice: {
        std::string list = p.choices;
        std::string spaced;
        for (char c : list) {
            spaced += c;
            if (c == ',')
                spaced += ' ';
        }
        return spaced;
    }
    }
    return {};
}

std::string quoted(std::string_view text) { return "'" + clipForMessage(text) + "'"; }

}  // namespace

std::span<const Property> properties() { return kProperties; }

const Property* findProperty(std::string_view name) {
    for (const auto& p : kProperties)
        if (equalsIgnoringCase(p.name, name))
            return &p;
    return nullptr;
}

std::string applyValue(const Property& p, std::string_view value, Settings& settings) {
    const std::string prefix = std::string(p.name) + ": ";
    switch (p.kind) {
    case K::Bool: {
        const auto flag = parseBool(value);
        if (!flag)
            return prefix + quoted(value) + " is not a boolean (1/0, true/false, yes/no, on/off)";
        settings.*std::get<bool Settings::*>(p.field) = *flag;
        return {};
    }
    case K::Number: {
        const auto number = parseNumber(value);
        if (!number)
            return prefix + quoted(value) + " is not a number";
        const bool inRange = (*number >= p.min && *number <= p.max) || (p.zeroAllowed && *number == 0);
        if (!inRange)
            return prefix + clipForMessage(value) + " is outside " + rangeText(p);
        settings.*std::get<double Settings::*>(p.field) = *number;
        return {};
    }
    case K::Choice: {
        const auto index = parseChoice(p.choices, value);
        if (!index)
            return prefix + quoted(value) + " is not one of " + rangeText(p);
        settings.*std::get<int Settings::*>(p.field) = *index;
        return {};
    }
    }
    return {};
}

bool isDefault(const Property& p, const Settings& settings) {
    const Settings& defaults = defaultSettings();
    return std::visit([&](auto member) { return settings.*member == defaults.*member; }, p.field);
}

std::vector<PropertyInfo> listProperties() {
    static constexpr const char* kKindNames[] = {"bool", "number", "choice"};
    std::vector<PropertyInfo> list;
    for (const auto& p : kProperties)
        list.push_back({p.name, kKindNames[static_cast<int>(p.kind)], rangeText(p), p.defaultValue,
                        p.help});
    return list;
}

}  // namespace quillon

// property_listing.cpp — PropertyListing from the property table the engine gives the bridge.
#include "cli/property_listing.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bridge/properties.h"

namespace {

// Turns the engine's property table into aligned text. The header and the properties become rows
// of the same shape, a first pass over them finds the column widths, and a second pass pads and
// joins the cells.
constexpr int kColumns = 5;
using Row = std::array<std::string, kColumns>;

std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

}  // namespace

std::string PropertyListing() {
    const std::vector<quill::PropertyInfo> properties = quill::EngineProperties();
    if (properties.empty())
        return {};
    std::vector<Row> rows{{"NAME", "KIND", "RANGE", "DEFAULT", "HELP"}};
    for (const auto& p : properties)
        rows.push_back({p.name, p.kind, p.range, p.defaultValue, p.help});

    // The header row is measured too, so a column is never narrower than its title. With
    // "brightness" as the longest name the first column is 10 wide, and padding to width + 2
    // starts KIND at offset 12.
    std::array<std::size_t, kColumns> widths{};
    for (const auto& row : rows)
        for (int c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], row[c].size());

    std::string text;
    for (const auto& row : rows) {
        // The last column is left unpadded, so lines carry no trailing blanks.
        for (int c = 0; c + 1 < kColumns; ++c)
            text += padded(row[c], widths[c] + 2);
        text += row[kColumns - 1] + "\n";
    }
    return text;
}

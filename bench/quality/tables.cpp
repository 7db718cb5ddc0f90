// tables.cpp — see tables.h.
#include "tables.h"

#include <cmath>
#include <cstdio>

namespace quality {
namespace {

// Collects rows of numbers and prints them in fixed-width columns, adding up each column's sum and
// count on the way so that the mean row needs no second pass. NaN is the one mark for a missing
// value, from a short row through to an empty mean.
constexpr int kRowWidth = 30;
constexpr int kCellWidth = 11;

void cell(double v, int decimals) {
    if (std::isnan(v))
        std::printf("%*s", kCellWidth, "-");
    else
        std::printf("%*.*f", kCellWidth, decimals, v);
}

}  // namespace

void Table::add(const std::string& row, std::vector<double> cells) {
    rows.push_back(row);
    values.push_back(std::move(cells));
}

void Table::print(int decimals) const {
    std::printf("\n%s\n%-*s", title.c_str(), kRowWidth, "");
    for (const std::string& c : columns)
        std::printf("%*s", kCellWidth, c.c_str());
    std::printf("\n");
    std::vector<double> sums(columns.size(), 0);
    std::vector<int> counts(columns.size(), 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The precision cuts a long name to 29 characters, so a blank always stays before the
        // first cell.
        std::printf("%-*.*s", kRowWidth, kRowWidth - 1, rows[r].c_str());
        for (std::size_t c = 0; c < columns.size(); ++c) {
            // A row with fewer values than columns is filled up with NaN; values beyond the last
            // column are not printed.
            const double v = c < values[r].size() ? values[r][c] : NAN;
            cell(v, decimals);
            if (!std::isnan(v)) {
                sums[c] += v;
                ++counts[c];
            }
        }
        std::printf("\n");
    }
    std::printf("%-*s", kRowWidth, "mean");
    // A column without a single value has no mean, and NaN avoids dividing by zero.
    for (std::size_t c = 0; c < columns.size(); ++c)
        cell(counts[c] ? sums[c] / counts[c] : NAN, decimals);
    std::printf("\n");
}

}  // namespace quality

// tables.h — the printed tables: one row per page kind or page set, one column per method,
// and a closing mean row.
//
//   Table t{title, columns};  t.add(row, values);  t.print(decimals)
//
// A missing value (NaN) prints as "-" and is left out of the column's mean.
#pragma once

#include <string>
#include <vector>

namespace quality {

struct Table {
    std::string title;
    std::vector<std::string> columns;
    std::vector<std::string> rows;
    std::vector<std::vector<double>> values;

    void add(const std::string& row, std::vector<double> cells);
    void print(int decimals) const;
};

}  // namespace quality

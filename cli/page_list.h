// page_list.h — the pages the user asks for, as typed after --pages.
//
//   PageList::parse(text, list, error)   "1,3-5,9-" (from 1; "9-" runs to the last page)
//   list.select(count)                   the asked pages of a file of `count` pages, in
//                                        ascending order and each once, and the asked
//                                        pages it does not have ("7-9,12")
//   list.first()                         the lowest page asked for (1 for every page)
//
// An empty list (no --pages) means every page.
#pragma once

#include <string>
#include <vector>

class PageList {
public:
    struct Range {
        int first;
        int last;  // kToEnd: up to the file's last page
    };
    static constexpr int kToEnd = -1;

    struct Selection {
        std::vector<int> pages;  // from 1
        std::string missing;     // asked for but beyond the file's last page; "" for none
    };

    static bool parse(const std::string& text, PageList& list, std::string& error);

    bool all() const { return ranges_.empty(); }
    int first() const;
    Selection select(int count) const;

private:
    std::vector<Range> ranges_;
};

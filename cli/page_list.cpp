// page_list.cpp — parsing "1,3-5,9-" and choosing the pages of one file.
#include "cli/page_list.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace {

// A whole page number from 1; the text must be all digits.
bool parseNumber(const std::string& text, int& value) {
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    // from_chars accepts a minus sign, so "-3" is turned away by value >= 1, which also refuses 0.
    return ec == std::errc() && stop == end && value >= 1;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Splits at the first dash only: "3-5-7" leaves "5-7" as the end, which parseNumber refuses. "-5"
// fails because its start is empty.
bool parseRange(const std::string& item, PageList::Range& range, std::string& error) {
    const auto dash = item.find('-');
    if (dash == std::string::npos) {
        if (!parseNumber(item, range.first)) {
            error = "'" + item + "' is not a page number (pages count from 1)";
            return false;
        }
        range.last = range.first;
        return true;
    }
    // Trimming both sides allows blanks around the dash, as in "3 - 5".
    const std::string from = trimmed(item.substr(0, dash));
    const std::string to = trimmed(item.substr(dash + 1));
    if (!parseNumber(from, range.first)) {
        error = "'" + item + "' does not start with a page number (pages count from 1)";
        return false;
    }
    // Nothing after the dash means an open range; kToEnd is -1, which parseNumber can never return
    // as a page.
    if (to.empty()) {
        range.last = PageList::kToEnd;
        return true;
    }
    if (!parseNumber(to, range.last)) {
        error = "'" + item + "' does not end with a page number";
        return false;
    }
    // Must come after the kToEnd return above, as -1 would look like a backwards range.
    if (range.last < range.first) {
        error = "'" + item + "' runs backwards";
        return false;
    }
    return true;
}

std::string rangeText(int first, int last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// The parts of the asked ranges that lie beyond `count`, merged and in order.
std::string missingText(std::vector<PageList::Range> ranges, int count) {
    std::vector<PageList::Range> beyond;
    for (const auto& r : ranges) {
        // An open range asks for no definite end, so only its first page can be missing: "9-" on a
        // 5-page file reports "9".
        const int last = r.last == PageList::kToEnd ? r.first : r.last;
        if (last <= count)
            continue;
        // Cuts off the part the file does have: "3-9" with 7 pages leaves 8-9.
        beyond.push_back({std::max(r.first, count + 1), last});
    }
    std::sort(beyond.begin(), beyond.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (std::size_t i = 0; i < beyond.size();) {
        int first = beyond[i].first, last = beyond[i].last;
        // The + 1 also joins neighbours: 8-9 and 10 become "8-10". Sorting by first page makes one
        // forward pass enough.
        for (++i; i < beyond.size() && beyond[i].first <= last + 1; ++i)
            last = std::max(last, beyond[i].last);
        if (!text.empty())
            text += ",";
        text += rangeText(first, last);
    }
    return text;
}

}  // namespace

bool PageList::parse(const std::string& text, PageList& list, std::string& error) {
    // Drops the ranges of an earlier call, so a repeated --pages replaces them instead of adding
    // to them.
    list.ranges_.clear();
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        const std::string item =
            trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        Range range{};
        // Catches "1,,3", a trailing comma and an empty text. The last matters because a list
        // without ranges means every page.
        if (item.empty()) {
            error = "empty item in the page list '" + text + "'";
            return false;
        }
        if (!parseRange(item, range, error))
            return false;
        list.ranges_.push_back(range);
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

int PageList::first() const {
    // Ranges keep the order they were typed in, so all are searched: "9-,3" gives 3.
    int lowest = INT_MAX;
    for (const auto& r : ranges_)
        lowest = std::min(lowest, r.first);
    return ranges_.empty() ? 1 : lowest;
}

PageList::Selection PageList::select(int count) const {
    Selection selection;
    // One flag per page, with index 0 unused, which removes duplicates and sorts the result.
    // Without ranges every flag starts true; a negative count is treated as 0 for the size.
    std::vector<bool> chosen(static_cast<std::size_t>(std::max(count, 0)) + 1, ranges_.empty());
    for (const auto& r : ranges_) {
        // Capping at count keeps the index inside chosen; a range that starts beyond it runs no
        // loop.
        const int last = r.last == kToEnd ? count : std::min(r.last, count);
        for (int page = r.first; page <= last; ++page)
            chosen[page] = true;
    }
    for (int page = 1; page <= count; ++page)
        if (chosen[page])
            selection.pages.push_back(page);
    selection.missing = missingText(ranges_, count);
    return selection;
}

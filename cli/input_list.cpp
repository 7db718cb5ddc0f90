// input_list.cpp — ReadInputList, ParseShard and ShareOf.
//
// Block K of N over M names runs from floor((K-1)M/N) to floor(KM/N): contiguous, in order,
// covering the list once, computed in 64 bits so that no list length overflows.
#include "cli/input_list.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

// Appends to names without clearing it, so listed files follow those from the command line.
void splitNames(const std::string& text, char separator, std::vector<std::string>& names) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        // The last name needs no separator after it. For "a\n\nb" the ends found are 1, 2 and 4:
        // the second equals its start and adds nothing, and the third moves start to 5, past the
        // text, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

bool parseCount(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that does not fit, so "3x" fails on stop != end. A
    // minus sign is accepted, which leaves the range to the caller.
    return !text.empty() && ec == std::errc() && stop == end;
}

std::size_t blockStart(std::size_t size, int block, int count) {
    // Multiplying before dividing spreads the remainder: 10 names in 3 blocks give the bounds 0,
    // 3, 6 and 10.
    return static_cast<std::size_t>(static_cast<unsigned long long>(size) * static_cast<unsigned long long>(block) /
                                    static_cast<unsigned long long>(count));
}

}  // namespace

bool ReadInputList(const std::string& path, bool nulSeparated, std::vector<std::string>& names, std::string& error) {
    std::string text;
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = "cannot read the list of inputs '" + path + "': " + std::strerror(errno);
            return false;
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    splitNames(text, nulSeparated ? '\0' : '\n', names);
    return true;
}

bool ParseShard(const std::string& text, Shard& shard, std::string& error) {
    const auto slash = text.find('/');
    // Parsed into a local, so a refused text leaves the caller's shard unchanged. ShareOf divides
    // by count and relies on the checks below.
    Shard parsed;
    if (slash == std::string::npos || !parseCount(text.substr(0, slash), parsed.index) ||
        !parseCount(text.substr(slash + 1), parsed.count) || parsed.count < 1 || parsed.index < 1 ||
        parsed.index > parsed.count) {
        error = "--shard takes K/N with K from 1 to N, not '" + text + "'";
        return false;
    }
    shard = parsed;
    return true;
}

std::vector<std::string> ShareOf(const std::vector<std::string>& names, const Shard& shard) {
    // One block's end is the next one's start by the same formula. With more blocks than names
    // some are empty: 2 names in 3 blocks give 0, 0, 1 and 2.
    const std::size_t first = blockStart(names.size(), shard.index - 1, shard.count);
    const std::size_t last = blockStart(names.size(), shard.index, shard.count);
    return {names.begin() + static_cast<std::ptrdiff_t>(first), names.begin() + static_cast<std::ptrdiff_t>(last)};
}

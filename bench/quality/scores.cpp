// scores.cpp — see scores.h.
#include "scores.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quality {
namespace {

// Scores a binarized page in two independent ways: pixel by pixel against a truth mask, and by the
// text read from it. On the text side both strings take the same path, from UTF-8 to code points,
// then to plain forms with single blanks, and only then to the edit distance. Nothing is kept
// between calls.
std::u32string decodeUtf8(const std::string& text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {  // a broken byte counts as one wrong character
            out += U'\uFFFD';
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: for length 3 it is 0x0F. So E2 80 99 starts
        // as 2, becomes 0x80 and ends as 0x2019.
        char32_t code = length == 1 ? c : c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += code;
        i += length;
    }
    return out;
}

std::u32string plainForm(char32_t c) {
    switch (c) {
    case U'\u2018':
    case U'\u2019':
    case U'\u201A':
    case U'\u2032':
        return U"'";
    case U'\u201C':
    case U'\u201D':
    case U'\u201E':
    case U'\u2033':
        return U"\"";
    case U'\u2010':
    case U'\u2011':
    case U'\u2012':
    case U'\u2013':
    case U'\u2014':
    case U'\u2212':
        return U"-";
    case U'\uFB00':
        return U"ff";
    case U'\uFB01':
        return U"fi";
    case U'\uFB02':
        return U"fl";
    case U'\uFB03':
        return U"ffi";
    case U'\uFB04':
        return U"ffl";
    case U'\u2026':
        return U"...";
    case U'\u00A0':
    case U'\t':
    case U'\n':
    case U'\r':
    case U'\f':
    case U'\v':
        return U" ";
    default:
        return std::u32string(1, c);
    }
}

std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
    // Two rows are enough: previous[j] is the distance from the first i - 1 characters of a to the
    // first j of b.
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    // The swap leaves the last finished row in previous; with a empty it still holds the starting
    // row, giving b's length.
    return previous[b.size()];
}

}  // namespace

Agreement agreement(const Mask& out, const Mask& truth) {
    double tp = 0, fp = 0, fn = 0;
    // Both masks are read by the same index, so out needs at least as many pixels as truth, in the
    // same order.
    for (std::size_t i = 0; i < truth.data.size(); ++i) {
        const bool o = out.data[i], t = truth.data[i];
        tp += o && t;
        fp += o && !t;
        fn += !o && t;
    }
    const double pixels = static_cast<double>(truth.data.size());
    Agreement a;
    // Two pages without ink agree fully, and the test avoids 0 / 0. With tp 8, fp 2 and fn 2 the
    // result is 1600 / 20 = 80.
    a.fMeasure = tp + fp + fn == 0 ? 100 : 200 * tp / (2 * tp + fp + fn);
    a.psnr = 10 * std::log10(pixels / std::max(1.0, fp + fn));
    return a;
}

std::u32string normalisedText(const std::string& utf8) {
    std::u32string out;
    for (char32_t c : decodeUtf8(utf8))
        for (char32_t p : plainForm(c)) {
            if (p == U' ' && (out.empty() || out.back() == U' '))
                continue;
            out += p;
        }
    // Runs are already collapsed, so at most one blank can be left at the end.
    if (!out.empty() && out.back() == U' ')
        out.pop_back();
    return out;
}

double characterErrorRate(const std::string& read, const std::string& known) {
    const std::u32string r = normalisedText(read), k = normalisedText(known);
    if (k.empty())
        return r.empty() ? 0 : 100;
    return 100.0 * editDistance(r, k) / k.size();
}

}  // namespace quality

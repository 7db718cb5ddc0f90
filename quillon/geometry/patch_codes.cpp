// patch_codes.cpp — patch codes read down sampled columns, then voted along the bars.
//
//   detectPatchCodes(page, maxAngle)
//
// Every 0.04 in across the top five inches of the page, one column is followed downwards
// and cut into dark runs (specks shorter than 0.015 in are dropped and gaps as short are
// closed). Four consecutive runs whose thicknesses are each narrow or wide, whose spaces
// are narrow, whose total span fits a code and which stand in white space above and below
// make a column reading. Skew only moves a reading up or down along the bars, so readings
// from neighbouring columns whose positions agree within the allowed slope are chained;
// a chain is reported when it runs at least 0.6 in along the bars, most of its columns read,
// and at least 80 % of them read the same code. Everything else, including a chain that
// reads two codes, gives no code: a missed separator is better than a wrong one.
#include "quillon/geometry/patch_codes.h"

#include "quillon/image/grey.h"
#include "quillon/image/paper.h"
#include "quillon/image/resolution.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

namespace quillon::geometry {

namespace {

constexpr double kSearchDepth = 5.0;  // inches: a code starts within 3.75 in of the top
constexpr double kColumnStep = 0.04;
constexpr double kSpeck = 0.015;
constexpr double kNarrowMin = 0.045, kNarrowMax = 0.125;
constexpr double kWideMin = 0.155, kWideMax = 0.25;
constexpr double kSpaceMin = 0.035, kSpaceMax = 0.13;
constexpr double kSpanMin = 0.62, kSpanMax = 0.98;
constexpr double kQuietZone = 0.10;
constexpr double kMinLength = 0.6;     // inches along the bars
constexpr double kMinReadShare = 0.5;  // of the columns a chain crosses
constexpr double kAgreement = 0.8;
constexpr double kPositionSlack = 0.05;  // inches, on top of the allowed slope
constexpr int kMaxMissedColumns = 3;

struct CodeName {
    const char* bars;
    const char* type;
};
constexpr std::array<CodeName, 6> kCodes{{
    {"WWNN", "PATCH1"},
    {"WNNW", "PATCH2"},
    {"WNWN", "PATCH3"},
    {"NWWN", "PATCH4"},
    {"NNWW", "PATCH6"},
    {"NWNW", "PATCHT"},
}};

struct Run {
    int top, bottom;  // [top, bottom)
};

struct Reading {
    int column;
    int x;
    int code;  // index into kCodes
    int top, bottom;
};

struct Chain {
    std::vector<Reading> readings;
};

struct Scale {
    double dpi;
    int px(double inches) const { return static_cast<int>(std::lround(inches * dpi)); }
    double in(int pixels) const { return pixels / dpi; }
};

// Dark runs of one column from its on/off transitions, cleaned of specks.
std::vector<Run> cleanRuns(const std::vector<int>& transitions, int end, int speck) {
    std::vector<Run> runs;
    for (std::size_t i = 0; i < transitions.size(); i += 2) {
        const Run run{transitions[i], i + 1 < transitions.size() ? transitions[i + 1] : end};
        if (!runs.empty() && run.top - runs.back().bottom < speck)
            runs.back().bottom = run.bottom;
        else
            runs.push_back(run);
    }
    std::erase_if(runs, [speck](const Run& r) { return r.bottom - r.top < speck; });
    return runs;
}

int classify(double thickness) {
    if (thickness >= kNarrowMin && thickness <= kNarrowMax)
        return 'N';
    if (thickness >= kWideMin && thickness <= kWideMax)
        return 'W';
    return 0;
}

int codeOf(const std::array<char, 4>& bars) {
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (std::equal(bars.begin(), bars.end(), kCodes[i].bars))
            return static_cast<int>(i);
    return -1;
}

void readColumn(const std::vector<Run>& runs, int end, const Scale& s, int column, int x, std::vector<Reading>& out) {
    const int quiet = s.px(kQuietZone);
    for (std::size_t i = 0; i + 4 <= runs.size(); ++i) {
        const int above = i == 0 ? runs[i].top : runs[i].top - runs[i - 1].bottom;
        const int below = i + 4 == runs.size() ? end - runs[i + 3].bottom : runs[i + 4].top - runs[i + 3].bottom;
        if (above < quiet || below < quiet)
            continue;
        const double span = s.in(runs[i + 3].bottom - runs[i].top);
        if (span < kSpanMin || span > kSpanMax)
            continue;
        std::array<char, 4> bars{};
        bool fits = true;
        for (int k = 0; k < 4 && fits; ++k) {
            bars[k] = static_cast<char>(classify(s.in(runs[i + k].bottom - runs[i + k].top)));
            fits = bars[k] != 0;
            if (fits && k > 0) {
                const double space = s.in(runs[i + k].top - runs[i + k - 1].bottom);
                fits = space >= kSpaceMin && space <= kSpaceMax;
            }
        }
        const int code = fits ? codeOf(bars) : -1;
        if (code >= 0)
            out.push_back(Reading{column, x, code, runs[i].top, runs[i + 3].bottom});
    }
}

std::vector<Chain> chainReadings(const std::vector<Reading>& readings, double slope, const Scale& s) {
    std::vector<Chain> chains;
    std::vector<std::size_t> open;
    for (const Reading& r : readings) {
        std::erase_if(open,
                      [&](std::size_t c) { return chains[c].readings.back().column < r.column - kMaxMissedColumns; });
        bool joined = false;
        for (std::size_t c : open) {
            const Reading& last = chains[c].readings.back();
            if (last.column == r.column)
                continue;
            const double allowed = slope * (r.x - last.x) + s.px(kPositionSlack);
            if (std::abs(r.top - last.top) <= allowed) {
                chains[c].readings.push_back(r);
                joined = true;
                break;
            }
        }
        if (!joined) {
            chains.push_back(Chain{{r}});
            open.push_back(chains.size() - 1);
        }
    }
    return chains;
}

bool acceptChain(const Chain& chain, const Scale& sx, int step, Barcode& code) {
    const auto& rs = chain.readings;
    const int columns = rs.back().column - rs.front().column + 1;
    if (sx.in(rs.back().x - rs.front().x + step) < kMinLength)
        return false;
    if (rs.size() < kMinReadShare * columns)
        return false;
    std::array<int, kCodes.size()> votes{};
    for (const Reading& r : rs)
        ++votes[r.code];
    const auto winner = std::max_element(votes.begin(), votes.end());
    if (*winner < kAgreement * rs.size())
        return false;
    int top = rs.front().top, bottom = rs.front().bottom;
    for (const Reading& r : rs) {
        top = std::min(top, r.top);
        bottom = std::max(bottom, r.bottom);
    }
    code.type = kCodes[winner - votes.begin()].type;
    code.left = std::max(0, rs.front().x - step / 2);
    code.top = top;
    code.width = rs.back().x + step / 2 - code.left;
    code.height = bottom - top;
    return true;
}

// 1 where the grey level at the middle of each of `columns` steps is below `dark`.
void sampleDark(const std::uint8_t* row, int bpp, int step, int columns, int dark, std::uint8_t* out) {
    const int half = step / 2;
    switch (bpp) {
    case 8:
        for (int c = 0; c < columns; ++c)
            out[c] = row[c * step + half] < dark;
        break;
    case 24:
        for (int c = 0; c < columns; ++c)
            out[c] = luminance(row + 3 * (c * step + half)) < dark;
        break;
    default:
        for (int c = 0; c < columns; ++c) {
            const int x = c * step + half;
            out[c] = ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) < dark;
        }
    }
}

}  // namespace

std::vector<Barcode> detectPatchCodes(const Page& page, double maxAngle) {
    std::vector<Barcode> found;
    if (!page.pixels || page.width <= 0 || page.height <= 0)
        return found;
    const Scale sy{static_cast<double>(dpiOrAssumed(page.yDpi))};
    const Scale sx{static_cast<double>(dpiOrAssumed(page.xDpi))};
    const int depth = std::min(page.height, sy.px(kSearchDepth));
    const int step = std::max(1, sx.px(kColumnStep));
    const int columns = page.width / step;
    if (columns < 1 || depth < sy.px(kSpanMin))
        return found;

    // Dark below half the paper's level; each sampled column keeps its on/off transitions.
    // A row's samples are taken in one loop for the page's depth, then compared with the
    // row before; changes are rare, so the second loop seldom branches away.
    const int dark = coarsePaperLevel(page) / 2;
    std::vector<std::vector<int>> transitions(columns);
    std::vector<std::uint8_t> state(columns, 0), now(columns);
    for (int y = 0; y < depth; ++y) {
        sampleDark(page.row(y), page.bpp, step, columns, dark, now.data());
        for (int c = 0; c < columns; ++c) {
            if (now[c] != state[c]) {
                transitions[c].push_back(y);
                state[c] = now[c];
            }
        }
    }

    std::vector<Reading> readings;
    const int speck = std::max(1, sy.px(kSpeck));
    for (int c = 0; c < columns; ++c)
        readColumn(cleanRuns(transitions[c], depth, speck), depth, sy, c, c * step + step / 2, readings);

    const double slope = std::tan(std::clamp(maxAngle, 0.0, 45.0) * std::numbers::pi / 180.0);
    for (const Chain& chain : chainReadings(readings, slope, sy)) {
        Barcode code;
        if (acceptChain(chain, sx, step, code))
            found.push_back(code);
    }
    return found;
}

}  // namespace quillon::geometry

// local_contrast.cpp — see local_contrast.h.
//
// The page is read in bands of kBlock rows (every kRowStep-th row: a stroke is wider than
// that), keeping each column's darkest and lightest level; each kBlock-wide stretch of a
// band is then one block. A page with content finds a block that spans the spread in its
// first lines of text, so only an empty sheet is read to its end.
#include "quillon/image/local_contrast.h"

#include <algorithm>
#include <vector>

#include "quillon/image/grey.h"

namespace quillon {
namespace {

constexpr int kBlock = 16;   // pixels square
constexpr int kRowStep = 2;  // rows of a band that are read

void bandExtremes(const Page& page, int top, std::vector<std::uint8_t>& levels, std::vector<std::uint8_t>& darkest,
                  std::vector<std::uint8_t>& lightest) {
    std::fill(darkest.begin(), darkest.end(), 255);
    std::fill(lightest.begin(), lightest.end(), 0);
    for (int y = top; y < std::min(page.height, top + kBlock); y += kRowStep) {
        greyRow(page, y, levels.data());
        for (std::size_t x = 0; x < levels.size(); ++x) {
            darkest[x] = std::min(darkest[x], levels[x]);
            lightest[x] = std::max(lightest[x], levels[x]);
        }
    }
}

bool someBlockSpans(const Page& page, const ToneCurve& tone, int spread) {
    std::vector<std::uint8_t> levels(page.width), darkest(page.width), lightest(page.width);
    for (int top = 0; top < page.height; top += kBlock) {
        bandExtremes(page, top, levels, darkest, lightest);
        for (int left = 0; left < page.width; left += kBlock) {
            const int right = std::min(page.width, left + kBlock);
            const int low = *std::min_element(darkest.begin() + left, darkest.begin() + right);
            const int high = *std::max_element(lightest.begin() + left, lightest.begin() + right);
            if (tone.level[high] - tone.level[low] >= spread)
                return true;
        }
    }
    return false;
}

}  // namespace

bool isEmptyUnderUnevenLight(const Page& page, const Histogram& toned, const ToneCurve& tone) {
    if (page.bpp == 1 || page.width <= 0 || page.height <= 0)
        return false;
    const int low = percentileLevel(toned, kToneTailFraction);
    const int high = percentileLevel(toned, 1.0 - kToneTailFraction);
    return high - low >= kContentSpread && !someBlockSpans(page, tone, kContentSpread);
}

}  // namespace quillon

// flat_page.h — the page that the flattening binarizers threshold, row by row: divided by
// the paper's light, with its strokes restored.
//
//   FlatPage flat = measureFlatPage(grey, strokes)
//                                             the paper's light, how rows are restored, and
//                                             the tones of the restored page
//   RestoredRows rows(grey, flat)             rows.next(out): the next restored row, top first;
//                                             rows.seek(y): go on from row y
//   flat.tones.towardsInk(share)              a level between the paper and the ink
//
// The method. Once the paper's light is divided out (paper_light.h), two things still stand
// between a level and the ink it shows. The optics spread a stroke's ink over its
// neighbours, so a stroke thinner than the blur never reaches the ink's depth: its core is
// too light and the pixels beside it too dark, and the ink measured on such a page (small
// print, a fax) is lighter than the ink really is. And on a noisy sensor single pixels of
// grain are as dark as the edge of a stroke. Each pixel is compared with the 3 x 3 binomial
// mean around it. Where it is darker, the difference is taken once more, a one-sided unsharp
// mask: the cores of thin strokes deepen back towards their ink, while the paper, the
// pixels beside a stroke and the flat inside of a wide one keep their levels. Where the
// noise is heavy compared with the ink (the page's contrast over the deviation of the
// paper's pixel-to-pixel differences), the mean takes the level's place instead, and the
// deepening fades out, as it would deepen the grain.
//
// The tones are measured on the restored page, without the frame a scanner may leave
// around the sheet (page_frame.h): its paper (the histogram's light peak), its ink (a low
// quantile of the dark samples inside a dark neighbourhood, where the ink covers whole
// pixels; the insides of strokes alone where they are darker, so that a grey box does not
// pass for the ink) and the depth its paper's grain reaches.
//
// The restored page is never held whole: a page's worth of new memory costs more in page
// faults than flattening the rows twice, once for the tones and once for the threshold.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon/image/paper_light.h"
#include "quillon/page.h"

namespace quillon {

struct FlatTones {
    int paper = 255;  // the flattened paper's level: a little under white, by its grain
    int ink = 0;      // the flattened ink level: a low quantile of the dark class
    int grain = 0;    // how far below the paper's level its grain reaches

    // How far the ink lies below the paper; on a page without ink deep enough to stand
    // out from the grain (a blank or stained sheet), a floor that keeps the grain white.
    int contrast() const;
    // The level `share` of the way from the paper down to the ink; halfway is where a
    // stroke's edge lies, where the ink covers half a pixel.
    int towardsInk(double share) const;
};

// The restoration's and the thresholds' windows and steps are sized for text at
// kWorkingDpi. A page that states a coarser resolution holds its strokes in fewer pixels:
// coarserScan(dpi) is how far it is from kWorkingDpi towards kCoarseDpi, 0 to 1 (0 for a
// page that states none). A resolution under kLeastScanDpi is the screen default of the
// program that wrote the file (72 or 96), not a scanner's: such a page states none.
constexpr int kWorkingDpi = 300;
constexpr int kCoarseDpi = 150;
constexpr int kLeastScanDpi = 100;
double coarserScan(int dpi);

// Shares of 256: how much of a pixel's shortfall below the mean around it is added again,
// and how much of the way to that mean its level is moved.
struct Restoration {
    int deepen = 0;
    int smooth = 0;
};

struct FlatPage {
    PaperLight light;  // an empty grid when memory is short
    Restoration restoration;
    FlatTones tones;
};
// Strokes as scanned are only flattened (the cheaper threshold's page); restored ones as
// the page's noise allows.
enum class Strokes { asScanned, restored };
FlatPage measureFlatPage(const Page& grey, Strokes strokes);

class RestoredRows {
public:
    RestoredRows(const Page& grey, const FlatPage& flat);
    // Writes the next row's `width` restored levels into `out`, from the top row on.
    void next(std::uint8_t* out);
    // The next row is row y.
    void seek(int y);

private:
    std::uint8_t* flatRow(int y);  // row y as flattened, in the ring
    bool restores() const;

    const Page& grey_;
    Restoration restoration_;
    Flattener flattener_;
    std::vector<std::uint8_t> ring_;     // three flattened rows, row y at y % 3, when restoring
    std::vector<std::uint16_t> column_;  // column sums, one either side repeating the edge
    int y_ = 0;
};

}  // namespace quillon

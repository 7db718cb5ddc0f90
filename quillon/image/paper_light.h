// paper_light.h — how bright the paper is across a page, so that uneven light, shadows and
// stains can be divided out before a threshold is chosen.
//
//   PageTones tones = measureTones(grey)        how dark the page's ink is against its paper,
//                                               and how wide its strokes are
//   PaperLight light = estimatePaperLight(grey, tones)
//                                               the paper's level on a grid of cells
//   Flattener flat(light, width)                flat.row(grey, y, out): each level divided
//                                               by the paper's, so that paper reads 255
//
// The method. Cells about a stroke wide keep their brightest level: a cell with any paper
// in it sees the paper. A grey closing over a few cells (the brightest level of the
// neighbourhood, then the darkest of those) removes strokes up to about five strokes wide,
// so text vanishes while shading, shadows and stains, which are wider, stay. Wider ink
// would stay too, and a bold heading or a solid block would then be taken for paper and
// come out hollow; so regions that are as dark as ink and meet the paper in a sharp step
// are found on the cell grid, and the paper under them is filled in from around them,
// coarse to fine. A stain or a shadow is lighter than ink or fades in gradually, so it
// stays part of the paper and divides out; a dark stain whose rim is sharp and as dark as
// ink at one spot is still lighter than ink over most of its body, and stays too. The
// strokes of a heading in grey or colour are lighter than ink, but their rim is sharp all
// round and they are no thicker than a stroke, where a stain's rim is soft somewhere and
// its body wide: they are filled in as well, and so is a grey box behind white lettering,
// which is wider but as flat as print where a stain is mottled. A box blur of the cells
// and bilinear steps between their centres make the estimate smooth.
#pragma once

#include <cstdint>
#include <vector>

#include "quillon/image/reduce.h"
#include "quillon/image/vector_kernels.h"
#include "quillon/page.h"

namespace quillon {

// Measured along a sample of rows against the paper beside each pixel (the brightest level
// within a few dozen pixels), so that uneven light does not pass for ink, and off the frame
// a scanner may leave around the sheet (page_frame.h).
struct PageTones {
    double inkRatio = 0.25;  // ink's level as a share of the paper's: a low quantile, so
                             // that stains and faint marks do not lift it
    int stroke = 3;          // the median width of dark horizontal runs, in pixels; a lone
                             // dark pixel with nothing dark above or below is noise
};
PageTones measureTones(const Page& grey);

struct PaperLight {
    int cell = 0;      // pixels per cell side
    GreyImage levels;  // the paper's level at each cell's centre
    // 1 for each cell of levels inside a block of ink (a solid, a heading in grey, a box
    // behind white lettering), whose paper was filled in from around it.
    std::vector<std::uint8_t> blocks;
};
// An empty grid when memory is short.
PaperLight estimatePaperLight(const Page& grey, const PageTones& tones);

// Flattens rows of the page the light was estimated on.
class Flattener {
public:
    Flattener(const PaperLight& light, int width);
    // Writes width levels min(255, 255 * level / paper) into `out`.
    void row(const Page& grey, int y, std::uint8_t* out);

private:
    // 255 / paper in 16.16 fixed point along cell row `cy`, at every column.
    void interpolateAcross(int cy, std::vector<std::int32_t>& out);

    // Entries past a row's last cell repeat it, so that vector code may read a whole
    // vector of cells from any cell on.
    static constexpr int kCellPadding = 8;

    const PaperLightKernels& kernels_;
    const PaperLight& light_;
    std::vector<std::int32_t> leftCell_;        // per column: the cell whose centre is at or before it
    std::vector<std::int32_t> weight_;          // per column: the weight of the cell after it, of 256
    std::vector<std::int32_t> cellReciprocal_;  // of the cell row being interpolated
    int upperRow_ = -1;                         // cell row held in upper_; lower_ holds the next one
    std::vector<std::int32_t> upper_, lower_;
};

}  // namespace quillon

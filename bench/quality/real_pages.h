// real_pages.h — the real degraded pages with exact ink masks, read where they lie.
//
//   realPageSets(folder, notes)   the pages, grouped into the sets of the second table
//   realPagesFolder()             $TAMBLIN_BINARIZATION_DATA, else ../shared/data/binarization
//                                 beside the source tree
//
// The folder holds three collections:
//   contest-2009/  Originals/NAME.png with GT/NAME_gt.png (black = ink); names with P are
//                  printed, with H handwritten, so they make two sets
//   contest-2010/  the same layout, all handwritten
//   office/        noisy/NAME.png with clean/NAME.png; ink is where the clean page is below 128
// All are PNG files (colour originals, 1-bit masks, 8-bit grey office pages) without a
// resolution; they are read with Qt and given to the methods with resolution 0, as a file
// that does not say it would be. Pages are never copied into the project. A page whose mask
// is missing or of another size is left out with a note.
#pragma once

#include <string>
#include <vector>

#include "planes.h"

namespace quality {

struct RealPage {
    std::string name;
    Page page;
    Mask truth;
};

struct RealSet {
    std::string name;
    std::vector<RealPage> pages;
};

std::string realPagesFolder();
std::vector<RealSet> realPageSets(const std::string& folder, std::vector<std::string>& notes);

}  // namespace quality

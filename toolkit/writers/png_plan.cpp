// png_plan.cpp — ChoosePngPlan: the page's kind from a sample of its rows.
//
// Every kSampleRowStep-th row is compared byte for byte with the row above it; the share
// of equal bytes is what the Up filter would turn into zeros, and so tells clean text
// pages from grainy ones and photographs at the cost of reading an eighth of the page.
#include "toolkit/writers/png_plan.h"

#include <cstddef>

#include "platform/memory.h"

namespace {

std::size_t pixelBytes(const WriteForm& form) { return (static_cast<std::size_t>(form.width) * form.bits + 7) / 8; }

double shareOfRepeats(const WriteForm& form) {
    platform::LockedBlock lock(form.dib);
    if (!lock)
        return 0;
    const std::size_t bytes = pixelBytes(form);
    std::size_t equal = 0, total = 0;
    for (int y = 1; y < form.height; y += kSampleRowStep) {
        const std::uint8_t* row = DIB_RowPointer(form.dib, y);
        const std::uint8_t* above = DIB_RowPointer(form.dib, y - 1);
        for (std::size_t i = 0; i < bytes; ++i)
            equal += row[i] == above[i];
        total += bytes;
    }
    return total == 0 ? 1.0 : static_cast<double>(equal) / static_cast<double>(total);
}

}  // namespace

PngPlan ChoosePngPlan(const WriteForm& form) {
    if (form.bits == 1)
        return {PngPageKind::Bilevel, PngFilter::None, PngCoder::Libdeflate, kBilevelLevel};
    const PngFilter filter = form.kind == WriteKind::Palette ? PngFilter::None : PngFilter::Up;
    if (shareOfRepeats(form) >= kTextShareOfRepeats)
        return {PngPageKind::Text, filter, PngCoder::Libdeflate, kTextLevel};
    return {PngPageKind::Photo, filter, PngCoder::ZlibRle, 0};
}

// png_plan_test.cpp — pages of each kind, at every depth, packed by the plan their rows call
// for and read back; and files that depend on the picture only.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>

#include "platform/memory.h"
#include "tests/fixtures/dib_pages.h"
#include "tests/fixtures/picture_checks.h"
#include "tests/fixtures/scratch_folder.h"
#include "toolkit/error_state.h"
#include "toolkit/pages.h"
#include "toolkit/unique_dib.h"
#include "toolkit/writers/png_chunks.h"
#include "toolkit/writers/png_plan.h"
#include "toolkit/writers/png_writer.h"
#include "toolkit/writers/tiff_writer.h"

namespace {

// Odd width, so packed rows end inside a byte; big enough that a photograph's compressed
// data needs several IDAT chunks.
constexpr int kWidth = 613;
constexpr int kHeight = 411;
// Text pages: three rows of "ink" in every band of this many rows, paper in the others.
constexpr int kBandRows = 24;
// Rows 0 to 2, 24 to 26 and so on carry ink, which leaves 21 of every 24 rows as paper.
constexpr int kInkRows = 3;

enum class Layout { Text, Photo };

// Mixes the byte index and the row into a repeatable value, so a page has the same bytes on every
// run. Unsigned arithmetic wraps, and the top eight bits of the result are used.
std::uint8_t noiseAt(std::size_t i, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(i) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return static_cast<std::uint8_t>(h >> 24);
}

// Rows of the page's own bytes: all noise for a photograph; for text, noise in thin bands
// on rows of 0xFF, so most rows repeat the one above.
HDIB makePage(PageKind kind, Layout layout) {
    // The caller owns the returned bitmap; the tests hand it straight to a UniqueDib.
    HDIB dib = MakePage(kind, kWidth, kHeight, 300);
    platform::LockedBlock lock(dib);
    // Rounds the row up to whole bytes. At 1 bit per pixel, 613 pixels need 77 bytes, or 616 bits,
    // so 3 bits are spare; at 24 bits nothing is spare.
    const std::size_t bytes = (static_cast<std::size_t>(kWidth) * DIB_Depth(dib) + 7) / 8;
    const int spare = static_cast<int>(bytes * 8) - kWidth * DIB_Depth(dib);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = DIB_RowPointer(dib, y);
        const bool paper = layout == Layout::Text && y % kBandRows >= kInkRows;
        for (std::size_t i = 0; i < bytes; ++i)
            row[i] = paper ? 0xFF : noiseAt(i, y);
        // Clears the unused low bits of the last byte: with 3 spare the mask is 0xF8. The test of
        // dirty bits below relies on this clean start.
        if (spare > 0)
            row[bytes - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    }
    return dib;
}

// Reads in binary so that files can be compared byte for byte. A file that can't be opened gives
// an empty string, which is why callers assert that the save succeeded first.
std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Two-colour pages are Bilevel even when filled with noise; for the others the layout decides
// between Text and Photo. The filter follows the pixel kind instead: Up for gray and RGB rows,
// None for palette and bilevel ones.
TEST(PngPlan, APageIsPackedByWhatItsRowsAre) {
    const struct {
        PageKind kind;
        Layout layout;
        PngPageKind expected;
        PngFilter filter;
    } cases[] = {
        {PageKind::BlackWhite, Layout::Photo, PngPageKind::Bilevel, PngFilter::None},
        {PageKind::TwoColours, Layout::Text, PngPageKind::Bilevel, PngFilter::None},
        {PageKind::Gray8, Layout::Text, PngPageKind::Text, PngFilter::Up},
        {PageKind::Gray8, Layout::Photo, PngPageKind::Photo, PngFilter::Up},
        {PageKind::Rgb24, Layout::Text, PngPageKind::Text, PngFilter::Up},
        {PageKind::Rgb24, Layout::Photo, PngPageKind::Photo, PngFilter::Up},
        {PageKind::Palette8, Layout::Text, PngPageKind::Text, PngFilter::None},
        {PageKind::Palette8, Layout::Photo, PngPageKind::Photo, PngFilter::None},
        {PageKind::Gray16, Layout::Photo, PngPageKind::Photo, PngFilter::Up},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " layout "
                                        << static_cast<int>(c.layout));
        UniqueDib page(makePage(c.kind, c.layout));
        WriteForm form;
        WriteError error;
        ASSERT_TRUE(PrepareForWriting(page.get(), form, error)) << error.text;
        const PngPlan plan = ChoosePngPlan(form);
        EXPECT_EQ(plan.kind, c.expected);
        EXPECT_EQ(plan.filter, c.filter);
        // Only Photo pages go to ZlibRle; Text and Bilevel pages both use Libdeflate.
        EXPECT_EQ(plan.coder, c.expected == PngPageKind::Photo ? PngCoder::ZlibRle : PngCoder::Libdeflate);
    }
}

// Nine kinds, two layouts and two formats make 36 round trips. TIFF goes through the same checks
// as PNG, so a fault in only one of the writers can be told from one in the shared steps.
TEST(PngPlan, EveryKindOfPageAtEveryDepthReadsBackAsTheSamePicture) {
    const PageKind kinds[] = {PageKind::BlackWhite, PageKind::WhiteBlack, PageKind::TwoColours,
                              PageKind::Gray8,      PageKind::Palette8,   PageKind::Palette4,
                              PageKind::Rgb24,      PageKind::Gray16,     PageKind::Cmyk32};
    ScratchFolder folder;
    for (PageKind kind : kinds)
        for (Layout layout : {Layout::Text, Layout::Photo})
            for (const char* extension : {".png", ".tif"}) {
                SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(kind) << " layout "
                                                << static_cast<int>(layout) << " " << extension);
                UniqueDib page(makePage(kind, layout));
                // The loaded page is compared with what FilePicture makes of the source, not with
                // the source itself.
                UniqueDib expected(FilePicture(page.get()));
                const std::string path = folder / ("page" + std::string(extension));
                const bool png = std::string(extension) == ".png";
                // The same two file names are used again for each kind and layout, so overwriting
                // has to be allowed.
                ASSERT_EQ(png ? DIB_SavePng(page.get(), path.c_str(), kSaveOverwrite)
                              : DIB_SaveTiff(page.get(), path.c_str(), kSaveOverwrite),
                          1)
                    << CurrentErrorState()->text;
                UniqueDib loaded(LoadPageA(path.c_str(), 0));
                ASSERT_TRUE(loaded) << CurrentErrorState()->text;
                EXPECT_TRUE(SamePicture(expected.get(), loaded.get()));
            }
}

// The rows hold 613 * 3 * 411 = 755829 bytes of noise, which hardly shrinks, so the file outgrows
// two chunks. Reading it back shows that the pieces join into one stream.
TEST(PngPlan, APhotographSpansSeveralImageChunks) {
    ScratchFolder folder;
    UniqueDib page(makePage(PageKind::Rgb24, Layout::Photo));
    const std::string path = folder / "photo.png";
    ASSERT_EQ(DIB_SavePng(page.get(), path.c_str(), 0), 1);
    EXPECT_GT(fileBytes(path).size(), 2 * kIdatChunkBytes);
    UniqueDib loaded(LoadPageA(path.c_str(), 0));
    EXPECT_TRUE(SamePicture(page.get(), loaded.get()));
}

TEST(PngPlan, BitsPastTheLastPixelDoNotChangeTheFile) {
    ScratchFolder folder;
    for (PageKind kind : {PageKind::BlackWhite, PageKind::WhiteBlack}) {
        UniqueDib clean(makePage(kind, Layout::Text));
        // A copy has the same pixels, so the two pages differ only in the bits set below.
        UniqueDib dirty(DibCopy(clean.get()));
        {
            // The inner block ends the lock before the page is saved.
            platform::LockedBlock lock(dirty.get());
            // (613 + 7) / 8 - 1 = 76, the byte that holds the last 5 pixels; 0x07 sets the 3 bits
            // after them.
            const std::size_t lastByte = (kWidth + 7) / 8 - 1;
            for (int y = 0; y < kHeight; ++y)
                DIB_RowPointer(dirty.get(), y)[lastByte] |= 0x07;
        }
        ASSERT_EQ(DIB_SavePng(clean.get(), (folder / "clean.png").c_str(), kSaveOverwrite), 1);
        ASSERT_EQ(DIB_SavePng(dirty.get(), (folder / "dirty.png").c_str(), kSaveOverwrite), 1);
        // Equal bytes mean that the padding reached neither the compressed data nor the choice of
        // plan, for both orders of black and white.
        EXPECT_EQ(fileBytes(folder / "clean.png"), fileBytes(folder / "dirty.png"));
    }
}

}  // namespace

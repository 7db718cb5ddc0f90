// writers_test.cpp — PNG and TIFF files written by the toolkit and read back by it.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <iterator>

#include "tests/fixtures/dib_pages.h"
#include "tests/fixtures/picture_checks.h"
#include "tests/fixtures/scratch_folder.h"
#include "toolkit/error_state.h"
#include "toolkit/pages.h"
#include "toolkit/unique_dib.h"
#include "toolkit/writers/png_writer.h"
#include "toolkit/writers/tiff_writer.h"

namespace {

// Odd sizes, so packed rows end inside a byte and rows need padding.
constexpr int kWidth = 37;
constexpr int kHeight = 23;

enum class Format { Png, Tiff };

// With flags left at 0 the save refuses to replace a file already at the path; both savers return
// 1 on success and 0 on failure.
int save(Format format, HDIB dib, const std::string& path, int flags = 0) {
    return format == Format::Png ? DIB_SavePng(dib, path.c_str(), flags) : DIB_SaveTiff(dib, path.c_str(), flags);
}

std::string fileBytes(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk. A missing file gives an empty string, so
    // comparing with non-empty text also proves that the file exists.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Asks libtiff directly, because the toolkit's own reader returns pictures and not how they were
// packed. The result has one entry per page in file order, and is empty if the file cannot be
// opened.
std::vector<int> tiffCompressions(const std::string& path) {
    std::vector<int> compressions;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff)
        return compressions;
    // TIFFOpen has already read the first directory, so its tag is taken before the first move;
    // TIFFReadDirectory returns 0 after the last page and ends the loop.
    do {
        // TIFFGetField is variadic and stores 16 bits for this tag, so the variable must have
        // exactly this width.
        std::uint16_t compression = 0;
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        compressions.push_back(compression);
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return compressions;
}

const PageKind kAllKinds[] = {PageKind::BlackWhite, PageKind::WhiteBlack, PageKind::TwoColours,
                              PageKind::Gray8,      PageKind::Palette8,   PageKind::Palette4,
                              PageKind::Rgb24,      PageKind::Gray16,     PageKind::Cmyk32};

TEST(Writers, EveryKindOfBitmapReadsBackAsTheSamePicture) {
    ScratchFolder folder;
    for (Format format : {Format::Png, Format::Tiff})
        for (PageKind kind : kAllKinds)
            for (double dpi : {300.0, 72.0, 0.0}) {
                SCOPED_TRACE(testing::Message() << (format == Format::Png ? "PNG" : "TIFF") << " kind "
                                                << static_cast<int>(kind) << " dpi " << dpi);
                UniqueDib page(MakePage(kind, kWidth, kHeight, dpi));
                // The reference is what FilePicture makes of the page, not the page itself, and it
                // is built before saving.
                UniqueDib expected(FilePicture(page.get()));
                // Each combination needs its own name because save() refuses an existing file:
                // kind 2 at 72 dpi as TIFF becomes page2-72.tif.
                const std::string path =
                    folder / ("page" + std::to_string(static_cast<int>(kind)) + "-" +
                              std::to_string(static_cast<int>(dpi)) + (format == Format::Png ? ".png" : ".tif"));
                ASSERT_EQ(save(format, page.get(), path), 1) << CurrentErrorState()->text;
                UniqueDib loaded(LoadPageA(path.c_str(), 0));
                ASSERT_TRUE(loaded) << CurrentErrorState()->text;
                EXPECT_TRUE(SamePicture(expected.get(), loaded.get()));
            }
}

TEST(Writers, MultiPageTiffKeepsPagesInOrderEachWithTheCompressionOfItsKind) {
    ScratchFolder folder;
    const std::string path = folder / "doc.tif";
    const PageKind kinds[] = {PageKind::BlackWhite, PageKind::Rgb24, PageKind::Gray8, PageKind::WhiteBlack};
    TiffOutput* out = TiffOutput_Open(path.c_str(), 0);
    ASSERT_NE(out, nullptr);
    // Pages run from 37 pixels wide at 200 dpi to 40 pixels at 500 dpi, so besides their kinds
    // their sizes and resolutions tell them apart if the order is lost.
    for (int i = 0; i < 4; ++i) {
        UniqueDib page(MakePage(kinds[i], kWidth + i, kHeight, 200 + 100 * i));
        ASSERT_EQ(TiffOutput_AddPage(out, page.get()), 1) << CurrentErrorState()->text;
    }
    EXPECT_EQ(TiffOutput_PageCount(out), 4);
    // The handle is finished here and not used again; the file is read back only after this
    // succeeds.
    ASSERT_EQ(TiffOutput_Close(out), 1);

    ASSERT_EQ(PagesInFile(path.c_str()), 4);
    for (int i = 0; i < 4; ++i) {
        UniqueDib page(MakePage(kinds[i], kWidth + i, kHeight, 200 + 100 * i));
        UniqueDib loaded(LoadPageA(path.c_str(), i));
        EXPECT_TRUE(SamePicture(page.get(), loaded.get())) << "page " << i;
    }
    // The list follows the order of kinds: both 1-bit kinds use fax group 4, the colour page
    // Deflate and the grey page LZW.
    EXPECT_EQ(tiffCompressions(path), (std::vector<int>{COMPRESSION_CCITTFAX4, COMPRESSION_ADOBE_DEFLATE,
                                                        COMPRESSION_LZW, COMPRESSION_CCITTFAX4}));
}

TEST(Writers, AnExistingFileIsKeptUnlessOverwriteIsAsked) {
    ScratchFolder folder;
    for (Format format : {Format::Png, Format::Tiff}) {
        const std::string path = folder / (format == Format::Png ? "kept.png" : "kept.tif");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the save looks at it.
        std::ofstream(path) << "precious";
        UniqueDib page(MakePage(PageKind::Gray8, kWidth, kHeight, 300));

        // Cleared first, so that the code and text checked below can only come from this save.
        ClearError();
        EXPECT_EQ(save(format, page.get(), path), 0);
        EXPECT_EQ(CurrentErrorState()->code, 39);
        EXPECT_STREQ(CurrentErrorState()->text, ("File already exists: " + path).c_str());
        EXPECT_EQ(fileBytes(path), "precious");

        ASSERT_EQ(save(format, page.get(), path, kSaveOverwrite), 1);
        UniqueDib loaded(LoadPageA(path.c_str(), 0));
        EXPECT_TRUE(SamePicture(page.get(), loaded.get()));
    }
    // Nothing but the two finished files: no temporary file stays behind.
    EXPECT_EQ(folder.list(), (std::vector<std::string>{"kept.png", "kept.tif"}));
}

TEST(Writers, AFailureLeavesNoFileAndRecordsWhy) {
    ScratchFolder folder;
    UniqueDib page(MakePage(PageKind::Rgb24, kWidth, kHeight, 300));
    const std::string missingFolder = folder / "missing/out.png";
    ClearError();
    EXPECT_EQ(DIB_SavePng(page.get(), missingFolder.c_str(), 0), 0);
    EXPECT_EQ(CurrentErrorState()->code, 37);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test that
    // lets more text follow the path.
    EXPECT_EQ(std::string(CurrentErrorState()->text).rfind("Error writing file: " + missingFolder, 0), 0u)
        << CurrentErrorState()->text;

    // Without this the code 37 left by the PNG failure would satisfy the check for a non-zero
    // code.
    ClearError();
    EXPECT_EQ(DIB_SaveTiff(nullptr, (folder / "none.tif").c_str(), 0), 0);
    EXPECT_NE(CurrentErrorState()->code, 0);

    // A file given up before its end is removed, and so is one left by an interrupted run.
    TiffOutput* dropped = TiffOutput_Open((folder / "dropped.tif").c_str(), 0);
    ASSERT_NE(dropped, nullptr);
    ASSERT_EQ(TiffOutput_AddPage(dropped, page.get()), 1);
    TiffOutput_Discard(dropped);
    TiffOutput* interrupted = TiffOutput_Open((folder / "interrupted.tif").c_str(), 0);
    ASSERT_NE(interrupted, nullptr);
    // The discarded output has left nothing, so the one entry belongs to the output that is still
    // open.
    EXPECT_EQ(folder.list().size(), 1u);
    RemovePendingTemporaryFiles();
    EXPECT_TRUE(folder.list().empty());
    // Only the file of this output was removed above; the handle itself still has to be given up.
    TiffOutput_Discard(interrupted);
}

}  // namespace

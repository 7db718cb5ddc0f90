// The bitmap: allocation and its tables, rows from the top, resolution, the size limit,
// and the in-place pixel operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/fixtures/dib_pages.h"
#include "toolkit/dib.h"
#include "toolkit/error_state.h"
#include "toolkit/unique_dib.h"
#include "trace_capture.h"

namespace {

// Leaves out the fourth, reserved byte, which has no part in the colour.
bool SameColour(const DibRgbQuad& a, int r, int g, int b) { return a.red == r && a.green == g && a.blue == b; }

// Returns a copy, because the temporary lock ends with this statement and a pointer into the block
// should not outlive it. The handle must be a valid bitmap.
DibInfoHeader Header(HDIB dib) { return *static_cast<const DibInfoHeader*>(platform::LockedBlock(dib).data()); }

}  // namespace

TEST(DibAllocate, MakesBlankBottomUpBitmapsWithTheDefaultTables) {
    // Row bytes are for 10 pixels, rounded up to a multiple of four: 1 bit needs 2 bytes and takes
    // 4, 4 bits need 5 and take 8, 24 bits need 30 and take 32. Colour tables exist only up to 8
    // bits and have 2 to the power of the depth entries.
    const struct {
        int depth;
        int colors;
        int rowBytes;
    } cases[] = {
        {1, 2, 4}, {2, 4, 4}, {4, 16, 8}, {8, 256, 12}, {16, 0, 20}, {24, 0, 32}, {32, 0, 40}, {48, 0, 60},
    };
    for (const auto& c : cases) {
        UniqueDib dib(DIB_Allocate(c.depth, 10, 3));
        ASSERT_NE(dib.get(), nullptr) << c.depth;
        EXPECT_EQ(DIB_Width(dib.get()), 10);
        EXPECT_EQ(DIB_Height(dib.get()), 3);
        EXPECT_EQ(DIB_Depth(dib.get()), c.depth);
        EXPECT_EQ(DIB_RowBytes(dib.get()), c.rowBytes) << c.depth;
        EXPECT_EQ(DIB_ColorCount(dib.get()), c.colors) << c.depth;
        EXPECT_FALSE(DIB_IsTopDown(dib.get()));
        EXPECT_EQ(DIB_XResolution(dib.get()), 0.0);
        const std::vector<DibRgbQuad> table = Table(dib.get());
        // Depths of 16 and more have no table, and front() and back() must not be called on an
        // empty vector.
        if (!table.empty()) {
            EXPECT_TRUE(SameColour(table.front(), 0, 0, 0));
            EXPECT_TRUE(SameColour(table.back(), 255, 255, 255));
        }
        // The image size counts the padding: three 24-bit rows make 96 bytes, not 90.
        EXPECT_EQ(Header(dib.get()).biSizeImage, static_cast<std::uint32_t>(c.rowBytes * 3));
    }
}

TEST(DibAllocate, ZeroRowsIsABitmapAndBadDepthsAreRefused) {
    UniqueDib empty(DIB_Allocate(8, 5, 0));
    // A height of zero is a valid bitmap, not a failure; it just has no row to point to.
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(DIB_Height(empty.get()), 0);
    EXPECT_EQ(DIB_RowPointer(empty.get(), 0), nullptr);

    for (int depth : {0, 3, 7, 12, 64}) {
        ClearError();
        EXPECT_EQ(DIB_Allocate(depth, 5, 5), nullptr) << depth;
        // A depth that is not supported gives the same error code as a request that is too large.
        EXPECT_EQ(CurrentErrorState()->code, kErrNoMemory);
    }
}

TEST(DibAllocate, BlockOverOneGibibyteIsRefusedWithError35) {
    // The sizes must be worked out in more than 32 bits, or some would look small enough. 48 bits
    // at 65536 by 65536 is 393216 * 65536 bytes, exactly six times 2^32, and would wrap to 0. 1
    // bit at 0x7FFFFFFF by 8 is 268435456 * 8 = 2^31 bytes, one more than a signed 32-bit number
    // holds.
    const struct {
        int depth, width, height;
    } cases[] = {
        {24, 20000, 20000},            // 1.2 GB
        {32, 0x7FFFFFFF, 0x7FFFFFFF},  // wraps in 32 bits
        {1, 0x7FFFFFFF, 8},            // 2 GB of bits
        {48, 65536, 65536},
    };
    for (const auto& c : cases) {
        ClearError();
        EXPECT_EQ(DIB_Allocate(c.depth, c.width, c.height), nullptr);
        EXPECT_EQ(CurrentErrorState()->code, kErrNoMemory);
        EXPECT_STREQ(CurrentErrorState()->text, "Not enough memory or internal error while processing: DIB_Allocate");
    }
    ClearError();
}

TEST(DibRows, RowPointerCountsFromTheTopInBothRowOrders) {
    for (int height : {3, -3}) {
        UniqueDib dib(DIB_AllocateFormat({kPixelGray, 8}, 4, height));
        ASSERT_NE(dib.get(), nullptr);
        EXPECT_EQ(DIB_IsTopDown(dib.get()), height < 0);
        for (int row = 0; row < 3; ++row) {
            // The first byte of each row is its number counted from the top, so the checks below
            // can tell which row they found.
            const std::uint8_t pixels[4] = {std::uint8_t(row), 1, 2, 3};
            EXPECT_EQ(DIB_WriteRow(dib.get(), row, pixels), 1);
        }
        // Raw pointers into the block are used from here on, so it stays locked until the end of
        // the loop body.
        platform::LockedBlock lock(dib.get());
        const auto* base = static_cast<const std::uint8_t*>(lock.data());
        // The pixels follow the 40-byte header and 256 table entries of four bytes, at offset
        // 1064.
        const std::uint8_t* stored0 = base + 40 + 256 * 4;  // first row in the block
        // A bottom-up block starts with the lowest row, number 2; a top-down one starts with row
        // 0.
        EXPECT_EQ(stored0[0], height > 0 ? 2 : 0) << "height " << height;
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(DIB_RowPointer(dib.get(), row)[0], row);
        // Rows outside 0..height - 1 give null, with no wrapping round or clamping.
        EXPECT_EQ(DIB_RowPointer(dib.get(), 3), nullptr);
        EXPECT_EQ(DIB_RowPointer(dib.get(), -1), nullptr);
    }
}

TEST(DibRows, WriteRowCopiesPixelBytesAndLeavesThePadding) {
    UniqueDib dib(DIB_Allocate(24, 3, 2));
    // Three 24-bit pixels are 9 bytes. The 0xEE bytes stand where the padding would be and must
    // not be copied; the padding keeps its zeros from the allocation.
    const std::uint8_t pixels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(DIB_WriteRow(dib.get(), 1, pixels), 1);
    platform::LockedBlock lock(dib.get());
    const std::uint8_t* row = DIB_RowPointer(dib.get(), 1);
    EXPECT_EQ(std::memcmp(row, pixels, 9), 0);
    EXPECT_EQ(row[9], 0);
    EXPECT_EQ(row[11], 0);
    // Row 2 is one past the end of a two-row bitmap. The return value 0 reports that nothing was
    // written.
    EXPECT_EQ(DIB_WriteRow(dib.get(), 2, pixels), 0);
    EXPECT_EQ(DIB_WriteRow(nullptr, 0, pixels), 0);
}

TEST(DibResolution, StoredAsPixelsPerMetreAndSnappedWhenRead) {
    // Stored as dpi / 0.0254 rounded to a whole number: 300 gives 11811.02, so 11811, which reads
    // back as 299.9994 and snaps to 300. 300.5 becomes 11831 and reads 300.5074, too far from a
    // whole number to snap. Zero and negative values are stored as 0.
    const struct {
        double set;
        std::int32_t ppm;
        double read;
    } cases[] = {
        {300, 11811, 300},                             // 299.9994 snaps
        {200, 7874, 200},                              // 199.9996 snaps
        {72, 2835, 72},                                // 72.009 is within 0.04 %
        {96, 3780, 96},     {300.5, 11831, 300.5074},  // too far from 300 or 301
        {40, 1575, 40.005},                            // below 50 dpi nothing snaps
        {0, 0, 0},          {-5, 0, 0},
    };
    for (const auto& c : cases) {
        UniqueDib dib(DIB_Allocate(1, 1, 1));
        DIB_SetResolution(dib.get(), c.set, c.set);
        EXPECT_EQ(Header(dib.get()).biXPelsPerMeter, c.ppm) << c.set;
        EXPECT_NEAR(DIB_XResolution(dib.get()), c.read, 1e-9) << c.set;
        EXPECT_NEAR(DIB_YResolution(dib.get()), c.read, 1e-9) << c.set;
    }
    // The limit of 0.04 % is 0.12 at 300 dpi: 299.8 is off by 0.2 and stays, 299.9 is off by 0.1
    // and snaps. 49.99 is close enough to 50 but lies below the lowest dpi that snaps.
    EXPECT_EQ(DIB_SnapDpi(299.8), 299.8);
    EXPECT_EQ(DIB_SnapDpi(299.9), 300.0);
    EXPECT_EQ(DIB_SnapDpi(49.99), 49.99);
    EXPECT_EQ(DIB_XResolution(nullptr), 0.0);
}

// A null handle gets a harmless answer from each of these calls, so a failed allocation can be
// passed along; DIB_Free accepts it too.
TEST(DibAccessors, NullHandleGivesZero) {
    EXPECT_EQ(DIB_Width(nullptr), 0);
    EXPECT_EQ(DIB_Height(nullptr), 0);
    EXPECT_EQ(DIB_Depth(nullptr), 0);
    EXPECT_EQ(DIB_RowBytes(nullptr), 0);
    EXPECT_EQ(DIB_SamplesPerPixel(nullptr), 0);
    EXPECT_EQ(DIB_RowPointer(nullptr, 0), nullptr);
    EXPECT_EQ(DibCopy(nullptr), nullptr);
    DIB_Free(nullptr);
}

TEST(DibAccessors, BlockWithALyingHeaderIsNotABitmap) {
    UniqueDib dib(DIB_Allocate(8, 4, 4));
    {
        platform::LockedBlock lock(dib.get());
        // The header now claims 100000 rows while the block holds four. The size of the block
        // decides, so the accessors treat it as no bitmap at all.
        static_cast<DibInfoHeader*>(lock.data())->biHeight = 100000;
    }
    EXPECT_EQ(DIB_Height(dib.get()), 0);
    // Row 50000 lies inside the claimed height but far outside the block. Null shows that the row
    // is not judged by the header alone.
    EXPECT_EQ(DIB_RowPointer(dib.get(), 50000), nullptr);
    EXPECT_EQ(DIB_ConvertToFormat(dib.get(), kPixelRgb, 24), nullptr);
}

TEST(DibCopy, IsIdenticalAndIndependent) {
    UniqueDib dib(DIB_Allocate(8, 7, 5));
    DIB_SetResolution(dib.get(), 300, 150);
    const std::uint8_t row[7] = {9, 8, 7, 6, 5, 4, 3};
    DIB_WriteRow(dib.get(), 2, row);
    UniqueDib copy(DibCopy(dib.get()));
    ASSERT_NE(copy.get(), nullptr);
    // The sizes must match before memcmp reads that many bytes from both blocks.
    ASSERT_EQ(platform::GlobalSize(copy.get()), platform::GlobalSize(dib.get()));
    {
        platform::LockedBlock a(dib.get()), b(copy.get());
        EXPECT_EQ(std::memcmp(a.data(), b.data(), platform::GlobalSize(dib.get())), 0);
    }
    // Changes the copy only: if the two shared a block, the 9 checked below would have been
    // inverted as well.
    DIB_Negate(copy.get());
    platform::LockedBlock a(dib.get());
    EXPECT_EQ(DIB_RowPointer(dib.get(), 2)[0], 9);
}

TEST(DibPixelType, FollowsDepthTableAndMarker) {
    const DibRgbQuad black{0, 0, 0, 0}, white{255, 255, 255, 0}, red{0, 0, 255, 0};
    // A 1-bit table of black and white counts as black-and-white in either order, and one coloured
    // entry makes it a palette. A grey table stays grey when its first entry is changed to white,
    // so the levels need not ascend. At 24 and 32 bits the depth alone cannot tell RGB from CMY or
    // CMYK, so those cases depend on the format given at allocation.
    const struct {
        DibFormat format;
        std::initializer_list<DibRgbQuad> table;
        int type, samples;
    } cases[] = {
        {{kPixelBlackWhite, 1}, {black, white}, kPixelBlackWhite, 1},
        {{kPixelBlackWhite, 1}, {white, black}, kPixelBlackWhite, 1},
        {{kPixelPalette, 1}, {black, red}, kPixelPalette, 1},
        {{kPixelGray, 2}, {}, kPixelGray, 1},
        {{kPixelPalette, 2}, {black, red}, kPixelPalette, 1},
        {{kPixelGray, 4}, {white}, kPixelGray, 1},
        {{kPixelGray, 8}, {}, kPixelGray, 1},
        {{kPixelPalette, 8}, {red}, kPixelPalette, 1},
        {{kPixelGray, 16}, {}, kPixelGray, 1},
        {{kPixelRgb, 16}, {}, kPixelRgb, 3},
        {{kPixelRgb, 16, 0xF800, 0x07E0, 0x001F}, {}, kPixelRgb, 3},
        {{kPixelRgb, 24}, {}, kPixelRgb, 3},
        {{kPixelRgb, 32}, {}, kPixelRgb, 3},
        {{kPixelRgb, 32, 0xFF, 0xFF00, 0xFF0000}, {}, kPixelRgb, 3},
        {{kPixelRgb, 48}, {}, kPixelRgb, 3},
        {{kPixelCmy, 24}, {}, kPixelCmy, 3},
        {{kPixelCmyk, 32}, {}, kPixelCmyk, 4},
    };
    for (const auto& c : cases) {
        UniqueDib dib(DIB_AllocateFormat(c.format, 2, 2));
        ASSERT_NE(dib.get(), nullptr) << c.format.depth;
        // An empty list leaves the table as the allocation made it.
        if (c.table.size())
            SetTable(dib.get(), c.table);
        EXPECT_EQ(DIB_PixelType(dib.get()), c.type) << "depth " << c.format.depth;
        EXPECT_EQ(DIB_SamplesPerPixel(dib.get()), c.samples) << "depth " << c.format.depth;
    }
}

TEST(DibPixels, IsBlackZeroLooksAtTheFirstEntry) {
    UniqueDib dib(DIB_Allocate(1, 8, 1));
    EXPECT_TRUE(DIB_IsBlackZero(dib.get()));
    // One step in a single channel is enough to stop entry 0 from being black. The reserved byte
    // does not count, as the 99 below shows.
    for (const DibRgbQuad first : {DibRgbQuad{1, 0, 0, 0}, DibRgbQuad{0, 1, 0, 0}, DibRgbQuad{0, 0, 1, 0}}) {
        SetTable(dib.get(), {first});
        EXPECT_FALSE(DIB_IsBlackZero(dib.get()));
    }
    SetTable(dib.get(), {DibRgbQuad{0, 0, 0, 99}});
    EXPECT_TRUE(DIB_IsBlackZero(dib.get()));
}

TEST(DibPixels, SetGrayColorTableAndNegateKeepAOneBitPictureTheSame) {
    UniqueDib dib(DIB_Allocate(1, 10, 2));
    // The table is reversed, so a 0 bit is white at the start.
    SetTable(dib.get(), {DibRgbQuad{255, 255, 255, 0}, DibRgbQuad{0, 0, 0, 0}});
    const std::uint8_t row[2] = {0xA5, 0x40};
    DIB_WriteRow(dib.get(), 0, row);
    // The two calls belong together. The new table swaps the meaning of the bits and the negation
    // swaps the bits, so the picture looks the same; either one alone would invert it. 0xA5
    // becomes 0x5A.
    DIB_SetGrayColorTable(dib.get());
    DIB_Negate(dib.get());
    const std::vector<DibRgbQuad> table = Table(dib.get());
    ASSERT_EQ(table.size(), 2u);
    EXPECT_TRUE(SameColour(table[0], 0, 0, 0));
    EXPECT_TRUE(SameColour(table[1], 255, 255, 255));
    platform::LockedBlock lock(dib.get());
    EXPECT_EQ(DIB_RowPointer(dib.get(), 0)[0], 0x5A);
    // Only the top two bits of the second byte are pixels (10 = 8 + 2), so the mask leaves out the
    // rest.
    EXPECT_EQ(DIB_RowPointer(dib.get(), 0)[1] & 0xC0, 0x80);
    // This row was never written: its zero bits were white under the old table and must now be
    // ones.
    EXPECT_EQ(DIB_RowPointer(dib.get(), 1)[0], 0xFF);
}

TEST(DibPixels, SetGrayColorTableGrowsAShortTableAndKeepsThePixels) {
    UniqueDib dib(DIB_Allocate(8, 3, 2));
    const std::uint8_t top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
    DIB_WriteRow(dib.get(), 0, top);
    DIB_WriteRow(dib.get(), 1, bottom);
    // Shrink to a 16-entry table, as a BMP file may hold, by rebuilding the block.
    HDIB shortTable = platform::GlobalAlloc(platform::kGmemZeroInit, 40 + 16 * 4 + 2 * 4);
    {
        platform::LockedBlock from(dib.get()), to(shortTable);
        auto* out = static_cast<std::uint8_t*>(to.data());
        std::memcpy(out, from.data(), 40);
        // With this count the table ends after 64 bytes instead of 1024, so the pixels are
        // expected at offset 104, not 1064. The copy on the next line moves them there.
        reinterpret_cast<DibInfoHeader*>(out)->biClrUsed = 16;
        std::memcpy(out + 40 + 64, static_cast<std::uint8_t*>(from.data()) + 40 + 1024, 8);
        auto* table = reinterpret_cast<DibRgbQuad*>(out + 40);
        for (int i = 0; i < 16; ++i)
            table[i] = {0, std::uint8_t(i * 10), 0, 0};
    }
    // Takes ownership only after the block above has released both locks.
    UniqueDib small(shortTable);
    EXPECT_EQ(DIB_ColorCount(small.get()), 16);
    EXPECT_EQ(DIB_PixelType(small.get()), kPixelPalette);
    // The full table needs 960 bytes more than the short one, so the pixels have to move within a
    // larger block while the handle stays usable.
    EXPECT_EQ(DIB_CanonicalGray(small.get()), 1);
    EXPECT_EQ(DIB_ColorCount(small.get()), 256);
    EXPECT_EQ(DIB_PixelType(small.get()), kPixelGray);
    // Locked and read only after the conversion, since the rows no longer start where they did.
    platform::LockedBlock lock(small.get());
    const std::uint8_t* row0 = DIB_RowPointer(small.get(), 0);
    const std::uint8_t* row1 = DIB_RowPointer(small.get(), 1);
    // Green 10 * i weighs 23593 / 32768.
    EXPECT_EQ(row0[0], (23593 * 10) >> 15);
    EXPECT_EQ(row0[2], (23593 * 30) >> 15);
    EXPECT_EQ(row1[2], (23593 * 60) >> 15);
}

TEST(DibPixels, CanonicalGrayMakesPixelsTheirGreyLevels) {
    UniqueDib dib(DIB_Allocate(8, 4, 1));
    SetTable(dib.get(), {DibRgbQuad{255, 255, 255, 0}, DibRgbQuad{0, 0, 255, 0}, DibRgbQuad{0, 255, 0, 0},
                         DibRgbQuad{255, 0, 0, 0}});
    const std::uint8_t row[4] = {0, 1, 2, 3};
    DIB_WriteRow(dib.get(), 0, row);
    // Each pixel is replaced by the grey level of its table entry, so indexes 0, 1, 2, 3 become
    // 255, 53, 183, 17. The table then becomes an even ramp in which entry n is grey n, and pixel
    // values can be used as levels.
    EXPECT_EQ(DIB_CanonicalGray(dib.get()), 1);
    platform::LockedBlock lock(dib.get());
    const std::uint8_t* p = DIB_RowPointer(dib.get(), 0);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], (6882 * 255) >> 15);   // red
    EXPECT_EQ(p[2], (23593 * 255) >> 15);  // green
    EXPECT_EQ(p[3], (2293 * 255) >> 15);   // blue
    const DibRgbQuad* table = DIB_ColorTable(dib.get());
    EXPECT_TRUE(SameColour(table[0], 0, 0, 0));
    EXPECT_TRUE(SameColour(table[128], 128, 128, 128));
    EXPECT_TRUE(SameColour(table[255], 255, 255, 255));
}

TEST(DibTrace, EntryPointsWriteToolkitLines) {
    // Must exist before the first call whose line it is to catch.
    TraceCapture capture;
    UniqueDib dib(DIB_Allocate(8, 2, 2));
    UniqueDib copy(DibCopy(dib.get()));
    UniqueDib rgb(DIB_ConvertToFormat(copy.get(), kPixelRgb, 24));
    // One line for each call made here: copying and converting make new bitmaps, yet add no
    // DIB_Allocate line of their own. The text is read before the handles go out of scope.
    EXPECT_EQ(capture.text(),
              "Toolkit_DIB_Allocate(8, 2, 2)\n"
              "Toolkit_DibCopy\n"
              "Toolkit_DIB_ConvertToFormat(2, 24)\n");
}

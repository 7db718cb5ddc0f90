// exchange_test.cpp — one page through the scripted engine: what the engine is given, how
// its output comes back, and every failure with the caller's bitmap and the release count.
#include <string>
#include <vector>

#include "bridge/quill.h"
#include "bridge_fixtures.h"
#include "platform/memory.h"

namespace {

using test_engine::Calls;
using test_engine::OutputImage;
using test_engine::Script;

// The places Quill_ExchangePage writes, preset to values it must overwrite.
struct Exchange {
    // Neither 0 nor 1, so a test that finds 0 knows the exchange wrote it.
    unsigned char blank = 7;
    unsigned char patch = 7;
    // Filled with 'z' and not with zeros, so a terminator found later was written during the run.
    std::vector<char> result = std::vector<char>(kQuillResultTextSize, 'z');
    int code = -1;
    const char* text = "unset";

    // The buffer's current size is passed on, so a test can shrink result before the run. The
    // place is in and out: the handle behind it may be replaced or become null.
    int Run(HDIB* place, const char* ops = "") {
        return Quill_ExchangePage(place, ops, &blank, &patch, result.data(), static_cast<int>(result.size()), &code,
                                  &text);
    }
};

// Row 2, column 3 holds 23, so a swapped row or column shows up in the values.
HDIB GreyPage(int width, int height) {
    return MakeDib({kPixelGray, 8}, width, height, [](int x, int y) { return std::uint8_t(10 * y + x); });
}

// The callback gets byte positions, not pixels: for a width of 5, x runs from 0 to 14.
HDIB ColourPage(int width, int height) {
    return MakeDib({kPixelRgb, 24}, width, height, [](int x, int y) { return std::uint8_t(3 * x + 40 * y); });
}

using ExchangeTest = BridgeTest;

// Covers the whole input record as well as the rows. The resolution of 72.6 must arrive rounded as
// 73, not cut to 72.
TEST_F(ExchangeTest, EngineSeesTheBitmapRowsTopFirst) {
    HDIB dib = ColourPage(5, 3);
    DIB_SetResolution(dib, 72.6, 200);
    Exchange exchange;
    EXPECT_EQ(exchange.Run(&dib, "rotate=90\r\n"), 1);

    const QuillonImage& in = Calls().in;
    EXPECT_EQ(in.width, 5);
    EXPECT_EQ(in.height, 3);
    EXPECT_EQ(in.bpp, 24);
    EXPECT_EQ(in.samplesPerPixel, 3);
    // Five pixels of three bytes make 15, padded to the next multiple of four.
    EXPECT_EQ(in.bytesPerRow, 16);
    EXPECT_EQ(in.xDpi, 73);
    EXPECT_EQ(in.yDpi, 200);
    // Or-ing the fields gives zero only if all three are zero.
    EXPECT_EQ(in.reserved0 | in.reserved1 | in.reserved3, 0);
    EXPECT_EQ(Calls().ops, "rotate=90\r\n");
    EXPECT_EQ(Calls().resultSize, kQuillResultTextSize);
    EXPECT_TRUE(Calls().reservedArgumentsZero);
    ASSERT_EQ(Calls().inRows.size(), 3u);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(Calls().inRows[row], RowBytes(dib, row)) << row;
    // The rows are locked while the engine reads them, and the exchange must have undone that by
    // the time it returns.
    EXPECT_EQ(platform::GlobalLockCount(dib), 0);
    DIB_Free(dib);
}

// With width, height and depth unchanged, the pixels go into the existing bitmap and the handle
// stays valid for anyone who holds a copy of it. The resolution still has to be taken over from
// the output.
TEST_F(ExchangeTest, SameSizeOutputIsWrittenIntoTheSameBitmap) {
    HDIB dib = GreyPage(5, 4);
    HDIB before = dib;
    OutputImage output{5, 4, 8, 300, 150, {}};
    // Five bytes a row, without padding to a multiple of four. Copying the output as one block
    // would shift each row after the first, so the copy has to go row by row.
    for (int row = 0; row < 4; ++row)
        output.rows.push_back({std::uint8_t(row), 1, 2, 3, 255});  // unpadded rows
    Script().output = output;
    Exchange exchange;
    EXPECT_EQ(exchange.Run(&dib), 1);
    EXPECT_EQ(dib, before);
    EXPECT_EQ(exchange.code, 0);
    EXPECT_EQ(exchange.text, nullptr);
    EXPECT_EQ(exchange.blank, 0);
    EXPECT_EQ(exchange.patch, 0);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(RowBytes(dib, row), output.rows[row]) << row;
    EXPECT_DOUBLE_EQ(DIB_XResolution(dib), 300);
    EXPECT_DOUBLE_EQ(DIB_YResolution(dib), 150);
    EXPECT_EQ(Calls().release, 1);
    EXPECT_EQ(Calls().outstandingOutputs, 0);
    DIB_Free(dib);
}

// Going from 24 bits to 1 cannot reuse the old bitmap. Ten pixels need two bytes, where the top
// two bits of the second byte are pixels 8 and 9: 0xC0 sets both, 0x40 only the last.
TEST_F(ExchangeTest, BinarizedOutputGetsANewOneBitBitmap) {
    HDIB dib = ColourPage(10, 2);
    Script().output = OutputImage{10, 2, 1, 200, 200, {{0x0F, 0xC0}, {0xAA, 0x40}}};
    Exchange exchange;
    EXPECT_EQ(exchange.Run(&dib), 1);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DIB_Depth(dib), 1);
    EXPECT_EQ(DIB_Width(dib), 10);
    EXPECT_EQ(DIB_Height(dib), 2);
    EXPECT_TRUE(DIB_IsBlackZero(dib));
    const auto table = Table(dib);
    ASSERT_EQ(table.size(), 2u);
    // The and of the three channels is 255 only when each of them is, which makes entry 1 pure
    // white.
    EXPECT_EQ(table[1].red & table[1].green & table[1].blue, 255);
    EXPECT_EQ(RowBytes(dib, 0), (std::vector<std::uint8_t>{0x0F, 0xC0}));
    EXPECT_EQ(RowBytes(dib, 1), (std::vector<std::uint8_t>{0xAA, 0x40}));
    EXPECT_EQ(Calls().release, 1);
    DIB_Free(dib);
}

// The input is always 5 by 4 at 8 bits, and each output differs from it: another size, another
// size and depth, and a height of zero. An output without rows is a success and gives a bitmap
// without rows, not a null handle.
TEST_F(ExchangeTest, OtherSizeAndDepthAndZeroRows) {
    const struct {
        OutputImage output;
    } cases[] = {
        {{3, 2, 8, 0, 0, {{1, 2, 3}, {4, 5, 6}}}},
        {{2, 1, 24, 96, 96, {{1, 2, 3, 4, 5, 6}}}},
        {{7, 0, 8, 0, 0, {}}},
    };
    for (const auto& c : cases) {
        // Labels a failing case by width and depth, for example 3008 for 3 pixels at 8 bits.
        SCOPED_TRACE(c.output.width * 1000 + c.output.bpp);
        test_engine::Reset();
        HDIB dib = GreyPage(5, 4);
        Script().output = c.output;
        Exchange exchange;
        EXPECT_EQ(exchange.Run(&dib), 1);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(DIB_Width(dib), c.output.width);
        EXPECT_EQ(DIB_Height(dib), c.output.height);
        EXPECT_EQ(DIB_Depth(dib), c.output.bpp);
        for (int row = 0; row < c.output.height; ++row)
            EXPECT_EQ(RowBytes(dib, row), c.output.rows[row]);
        EXPECT_EQ(Calls().release, 1);
        DIB_Free(dib);
    }
}

// Statuses with a meaning for the user get their own code and text. The others fall back to
// kErrQuill with the call's name and the raw number, as 7 does. In each case the release call
// still has to follow, failed page or not.
TEST_F(ExchangeTest, EngineStatusesBecomeCodesAndLeaveTheBitmapAlone) {
    const struct {
        int status;
        int code;
        const char* text;
    } cases[] = {
        {QUILLON_ERR_MEMORY, kErrNoMemory, "Quillon_ProcessPage"},
        {QUILLON_ERR_DEPTH, kErrWrongImageType, "Quillon (pixeltype or depth?)"},
        {QUILLON_ERR_DPI, kErrInvalidDpi, "Quillon - invalid DPI"},
        {QUILLON_ERR_SIZE, kErrWrongImageType, "Quillon - invalid width or height"},
        {QUILLON_ERR_ROWS, kErrWrongImageType, "Quillon - bad linewidth or bad channel"},
        {QUILLON_ERR_SAMPLES, kErrWrongImageType, "Quillon - bad linewidth or bad channel"},
        {QUILLON_ERR_RESULT_SIZE, kErrQuill, "Quillon_ProcessPage => -8"},
        {7, kErrQuill, "Quillon_ProcessPage => 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        test_engine::Reset();
        HDIB dib = GreyPage(5, 4);
        HDIB before = dib;
        const auto firstRow = RowBytes(dib, 0);
        // A complete output record and a result text must both be ignored.
        Script().status = c.status;
        // If this record were used, the handle or the first row would change, and the result text
        // below would set blank to 1.
        Script().output = OutputImage{2, 2, 1, 0, 0, {{0}, {0}}};
        Script().result = "{\"Front Side\":{\"Blank Page\":{\"Page is Blank\":true}}}";
        Exchange exchange;
        EXPECT_EQ(exchange.Run(&dib), 0);
        EXPECT_EQ(exchange.code, c.code);
        EXPECT_STREQ(exchange.text, c.text);
        EXPECT_EQ(exchange.blank, 0);
        EXPECT_EQ(dib, before);
        EXPECT_EQ(RowBytes(dib, 0), firstRow);
        EXPECT_EQ(Calls().process, 1);
        EXPECT_EQ(Calls().release, 1);
        EXPECT_EQ(Calls().outstandingOutputs, 0);
        DIB_Free(dib);
    }
}

// The same statuses seen through Quill_Process, which turns code and text into the final message.
// The code picks the sentence: kErrWrongImageType and kErrQuill put the text into theirs, while
// the DPI message is fixed and drops it.
TEST_F(ExchangeTest, StatusReachesTheUserThroughTheCodeTable) {
    const struct {
        int status;
        const char* message;
    } cases[] = {
        {QUILLON_ERR_DPI, "Quill cannot process image, invalid DPI"},
        {QUILLON_ERR_SIZE, "Image of wrong type given to Quillon - invalid width or height"},
        {7, "Quill: Quillon_ProcessPage => 7"},
    };
    Quill_LoadSettings("");
    for (const auto& c : cases) {
        // Clears the previous case's record, so the message compared below belongs to this status.
        ClearError();
        test_engine::Reset();
        Script().status = c.status;
        HDIB dib = GreyPage(4, 4);
        EXPECT_EQ(Quill_Process(&dib), 0);
        EXPECT_EQ(ErrorText(), c.message);
        DIB_Free(dib);
    }
}

// The pixels and the findings are judged apart. A result that cannot be parsed sets code and text,
// yet the output is copied and the return value is 1, so a caller must look at code even after
// success.
TEST_F(ExchangeTest, ResultThatIsNotJsonStillTakesTheOutput) {
    for (const char* text : {"", "not json", "{\"Front Side\":"}) {
        SCOPED_TRACE(text);
        test_engine::Reset();
        HDIB dib = GreyPage(4, 2);
        Script().result = text;
        Script().output = OutputImage{4, 2, 8, 0, 0, {{9, 9, 9, 9}, {8, 8, 8, 8}}};
        Exchange exchange;
        EXPECT_EQ(exchange.Run(&dib), 1);
        EXPECT_EQ(exchange.code, kErrQuill);
        EXPECT_STREQ(exchange.text, "JSON parse failed");
        EXPECT_EQ(RowBytes(dib, 1), (std::vector<std::uint8_t>{8, 8, 8, 8}));
        EXPECT_EQ(Calls().release, 1);
        DIB_Free(dib);
    }
}

// The same case through Quill_Process: it returns 1 while the error state holds a record. The
// return value alone does not tell that the findings were lost.
TEST_F(ExchangeTest, ParseFailureIsRecordedButProcessingSucceeds) {
    Quill_LoadSettings("");
    Script().result = "";
    HDIB dib = GreyPage(4, 2);
    EXPECT_EQ(Quill_Process(&dib), 1);
    EXPECT_EQ(ErrorCode(), kErrQuill);
    EXPECT_EQ(ErrorText(), "Quill: JSON parse failed");
    DIB_Free(dib);
}

// The 52 characters of JSON fit the shortened buffer, but no terminator follows them. Parsing must
// still succeed without reading past the 100 bytes the exchange was told about.
TEST_F(ExchangeTest, UnterminatedResultIsReadWithinItsBuffer) {
    HDIB dib = GreyPage(4, 2);
    Script().result = "{\"Front Side\":{\"Blank Page\":{\"Page is Blank\":true}}}";
    Script().resultUnterminated = true;
    Exchange exchange;
    exchange.result.resize(100);
    EXPECT_EQ(exchange.Run(&dib), 1);
    EXPECT_EQ(exchange.code, 0);
    EXPECT_EQ(exchange.blank, 1);
    // The vector held 'z' here, so the zero shows that the last byte, index 99, was set to end the
    // text.
    EXPECT_EQ(exchange.result.back(), '\0');
    DIB_Free(dib);
}

// The patch code is handed over as a character: "PATCH2" gives '2', not the number 2. Parsing must
// also leave the result buffer as the engine filled it, because the caller reads the text from
// there.
TEST_F(ExchangeTest, FindingsReachTheCallersPlaces) {
    HDIB dib = GreyPage(4, 2);
    Script().result =
        "{\"Front Side\":{\"Barcodes\":{\"Barcode\":[{\"Type\":\"PATCH2\"}]},"
        "\"Blank Page\":{\"Page is Blank\":true}}}";
    Exchange exchange;
    EXPECT_EQ(exchange.Run(&dib), 1);
    EXPECT_EQ(exchange.patch, '2');
    EXPECT_EQ(exchange.blank, 1);
    EXPECT_STREQ(exchange.result.data(), Script().result->c_str());
    DIB_Free(dib);
}

// Both failures happen before the engine call and report the same code and text. As the engine was
// never called, there is no output to give back and the release count has to stay at zero.
TEST_F(ExchangeTest, NoPageOrNoRowTableSkipsTheEngine) {
    Exchange noPage;
    HDIB none = nullptr;
    EXPECT_EQ(noPage.Run(&none), 0);
    EXPECT_EQ(noPage.code, kErrNoMemory);
    EXPECT_STREQ(noPage.text, "Quillon");
    EXPECT_EQ(none, nullptr);

    // A 1-bit page with white at entry 0 shows that normalisation happened before the failure.
    HDIB dib = MakeDib({kPixelBlackWhite, 1}, 8, 2, [](int, int) { return std::uint8_t(0xF0); });
    SetTable(dib, {{255, 255, 255, 0}, {0, 0, 0, 0}});
    HDIB before = dib;
    // Makes the next allocation counted by the bridge fail. The fixture's TearDown sets it back to
    // -1, so later tests are not affected.
    quill::FailAllocationAfter(0);
    Exchange noTable;
    EXPECT_EQ(noTable.Run(&dib), 0);
    EXPECT_EQ(noTable.code, kErrNoMemory);
    EXPECT_STREQ(noTable.text, "Quillon");
    EXPECT_EQ(dib, before);
    EXPECT_TRUE(DIB_IsBlackZero(dib));
    // 0xF0 inverted. A failure after normalisation leaves the caller with the changed bitmap, not
    // the original bits.
    EXPECT_EQ(RowBytes(dib, 0), (std::vector<std::uint8_t>{0x0F}));
    EXPECT_EQ(platform::GlobalLockCount(dib), 0);
    EXPECT_EQ(Calls().process, 0);
    EXPECT_EQ(Calls().release, 0);
    DIB_Free(dib);
}

// At 4 bits the page takes 20,000 bytes a row, about 190 MB in all. At 24 bits it would be 120,000
// bytes a row, about 1.14 GB. The failed conversion leaves the caller's handle null, so there is
// nothing to free at the end.
TEST_F(ExchangeTest, FailedConversionLeavesNoHandleAndItsOwnRecord) {
    // A 4-bit colour page whose 24-bit form would pass the toolkit's size limit.
    HDIB dib = DIB_AllocateFormat({kPixelPalette, 4}, 40000, 9500);
    ASSERT_NE(dib, nullptr);
    SetTable(dib, {{0, 0, 255, 0}, {255, 255, 255, 0}});
    Quill_LoadSettings("");
    EXPECT_EQ(Quill_Process(&dib), 0);
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(ErrorCode(), kErrNoMemory);
    // Names the conversion that failed, not the exchange around it.
    EXPECT_EQ(ErrorText(), "Not enough memory or internal error while processing: DIB_ConvertToFormat");
    EXPECT_EQ(Calls().process, 0);
    EXPECT_EQ(Calls().release, 0);
}

// The rows would need 50,000,000 * 3 * 10 bytes, about 1.5 GB. The failure comes after the engine
// has succeeded, so its output must be released although no bitmap could take it. The caller's old
// page is gone too, which is why the handle is null.
TEST_F(ExchangeTest, OutputTooLargeForABitmapLeavesNoHandle) {
    // 50 million 24-bit pixels a row: more than the toolkit allocates for one bitmap.
    Script().output = OutputImage{50'000'000, 10, 24, 0, 0, {}};
    HDIB dib = GreyPage(4, 2);
    Exchange exchange;
    EXPECT_EQ(exchange.Run(&dib), 0);
    EXPECT_EQ(exchange.code, kErrNoMemory);
    EXPECT_STREQ(exchange.text, "Quillon:DIB_Allocate");
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(Calls().release, 1);
    EXPECT_EQ(Calls().outstandingOutputs, 0);

    // Through Quill_Process the allocation's own record is the one kept.
    ClearError();
    test_engine::Reset();
    Script().output = OutputImage{50'000'000, 10, 24, 0, 0, {}};
    Quill_LoadSettings("");
    dib = GreyPage(4, 2);
    EXPECT_EQ(Quill_Process(&dib), 0);
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(ErrorCode(), kErrNoMemory);
    EXPECT_EQ(ErrorText(), "Not enough memory or internal error while processing: DIB_Allocate");
}

// Success must not touch the two places, so a value stored there earlier survives. The second call
// checks the length limit: a name of 55 characters plus " => -123456789" makes 69, which is cut to
// 63 and a terminator.
TEST_F(ExchangeTest, MapEngineResultWritesNothingForSuccess) {
    int code = 5;
    const char* text = "kept";
    Quill_MapEngineResult(QUILLON_OK, "Quillon_ProcessPage", &code, &text);
    EXPECT_EQ(code, 5);
    EXPECT_STREQ(text, "kept");
    Quill_MapEngineResult(-123456789, "AVeryLongEngineCallNameThatTakesUpMostOfTheStatusBuffer", &code, &text);
    EXPECT_EQ(code, kErrQuill);
    EXPECT_EQ(std::string(text).size(), 63u);
}

// The capture has to exist before the run, since it is what points the trace at a file. No output
// is scripted, and the traced output record then has the size and depth of the input page.
TEST_F(ExchangeTest, TraceLinesOfTheEngineCall) {
    HDIB dib = GreyPage(4, 2);
    Script().result = "{\"a\":1}";
    TraceCapture trace;
    Exchange exchange;
    exchange.Run(&dib, "x=1");
    const std::string log = trace.text();
    EXPECT_NE(log.find("Quill ops='x=1'\n"), std::string::npos);
    EXPECT_NE(log.find("Quillon_ProcessPage => 0, '{\"a\":1}'\n"), std::string::npos);
    EXPECT_NE(log.find("image_out.width=4, .height=2, .bpp=8\n"), std::string::npos);
    DIB_Free(dib);
}

}  // namespace

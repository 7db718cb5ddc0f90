// Tests of the PDF reader over files the tests write: filters, colour spaces, bit depths,
// JPEG and fax data, page rotation, resolution, the page tree, encryption and damage.

#include <gtest/gtest.h>

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/memory.h"
#include "tests/fixtures/dib_pages.h"
#include "tests/fixtures/fixtures.h"
#include "tests/fixtures/pdf_writer.h"
#include "toolkit/error_state.h"
#include "toolkit/pages.h"
#include "toolkit/readers/pdf_reader.h"
#include "toolkit/unique_dib.h"

namespace {

using fixtures::SameBitmap;

// The text of `extra` is pasted in unparsed, so it has to be valid dictionary syntax and may hold
// several keys at once. It is where the callers put colour space, bits, filters and /Decode.
std::string ImageDict(int w, int h, const std::string& extra) {
    return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " " +
           extra + " >>";
}

// A file of one page showing one image.
std::string OnePage(int w, int h, const std::string& extra, const std::string& data, const std::string& page = "") {
    // The `page` argument carries further entries for the page dictionary, such as "/Rotate 90".
    // The result is the finished file as bytes, which the loaders below take directly.
    PdfBuilder b;
    b.addImagePage(b.stream(ImageDict(w, h, extra), data), page);
    return b.write();
}

// The reader has entry points on the bytes in memory and on an open file; every test
// goes through both and they must agree on the outcome to the last byte and letter.
void ExpectSameError(const ReaderError& fromBytes, const ReaderError& fromFile) {
    // Non-fatal checks, so a mismatch in the code does not hide a mismatch in the text.
    EXPECT_EQ(fromFile.code, fromBytes.code);
    EXPECT_EQ(fromFile.text, fromBytes.text);
}

// Returns the count and error of the in-memory path. The error of the file path stays local and is
// compared here, so a caller needs to check one result to have checked both.
int CountBothWays(const std::string& file, ReaderError& error) {
    const int pages = CountPages(file, error);
    ReaderError fileError;
    EXPECT_EQ(CountPagesInFile(file, fileError), pages);
    ExpectSameError(error, fileError);
    return pages;
}

// One page loaded through both paths. It keeps the bitmap read from memory and frees it at the end
// of the scope, while the one read from the file is freed as soon as the constructor has compared
// the two. A failed load leaves `dib` null and the reason in `error`, so tests assert on `dib`
// before they look into it.
struct Loaded {
    HDIB dib = nullptr;
    ReaderError error;
    // Page numbers count from 0. Loads that are meant to fail come through here too, so two null
    // bitmaps have to compare as equal.
    Loaded(const std::string& file, int page = 0) {
        dib = LoadPage(file, page, error);
        ReaderError fileError;
        const UniqueDib fromFile(LoadPageFromFile(file, page, fileError));
        EXPECT_TRUE(SameBitmap(dib, fromFile.get()));
        ExpectSameError(error, fileError);
    }
    ~Loaded() { DIB_Free(dib); }
};

// Bytes that differ from row to row, so a swapped or repeated row shows up. With i * 7 alone the
// sequence would start again after 256 bytes; the i / 16 term shifts it, so byte 256 is 1792 + 16
// = 1808, which is 16 in eight bits and not the 0 of byte 0.
std::string Ramp(int size) {
    std::string s;
    for (int i = 0; i < size; ++i)
        s.push_back(static_cast<char>(i * 7 + i / 16));
    return s;
}

// Each case stores the same 640 bytes behind another encoding, so a single expectation serves them
// all. Where filters are chained, the data is encoded in the reverse of the order in /Filter: the
// name listed first is the outermost layer and is undone first.
TEST(PdfFilters, EveryFilterAndChainGivesTheSamePixels) {
    constexpr int w = 16, h = 40;  // enough bytes for the LZW clear codes to matter
    const std::string pixels = Ramp(w * h);
    const struct {
        const char* name;
        std::string filter;
        std::string data;
    } cases[] = {
        {"none", "", pixels},
        {"Flate", "/Filter /FlateDecode", Flate(pixels)},
        {"Flate PNG Up", "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 16 >>", Flate(PngUp(pixels, w))},
        {"Flate TIFF", "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns 16 >>",
         Flate(TiffPredict(pixels, w, 1))},
        {"LZW", "/Filter /LZWDecode", Lzw(pixels)},
        {"LZW PNG Up", "/Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 16 >>", Lzw(PngUp(pixels, w))},
        {"RunLength", "/Filter /RunLengthDecode", RunLength(pixels)},
        {"ASCIIHex", "/Filter /ASCIIHexDecode", AsciiHex(pixels)},
        {"ASCII85", "/Filter /ASCII85Decode", Ascii85(pixels)},
        {"ASCII85 Flate", "/Filter [/ASCII85Decode /FlateDecode]", Ascii85(Flate(pixels))},
        {"ASCIIHex RunLength", "/Filter [/ASCIIHexDecode /RunLengthDecode]", AsciiHex(RunLength(pixels))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded page(OnePage(w, h, "/ColorSpace /DeviceGray /BitsPerComponent 8 " + c.filter, c.data));
        // A fatal check, because the lines below use the bitmap. It leaves the whole test, so the
        // cases after a failing one do not run.
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_PixelType(page.dib), kPixelGray);
        EXPECT_EQ(DIB_Depth(page.dib), 8);
        // Steps through rows 0, 13, 26 and 39, which takes in both the first and the last row.
        for (int y = 0; y < h; y += 13) {
            const std::vector<std::uint8_t> row = RowBytes(page.dib, y, w);
            EXPECT_EQ(std::string(row.begin(), row.end()), pixels.substr(y * w, w)) << "row " << y;
        }
    }
}

// Filter parameters, and the numbers in them, may be indirect objects.
TEST(PdfFilters, IndirectDecodeParmsAreFollowed) {
    constexpr int w = 16, h = 8;
    const std::string pixels = Ramp(w * h);
    // A flat colour is enough here: the JPEG case checks that the stream decodes at all, not its
    // pixels.
    std::vector<std::uint8_t> rgb(w * h * 3, 0x80);
    const std::string jpeg = EncodeJpeg(rgb, w, h, JpegKind::kRgb);
    const struct {
        const char* name;
        std::string dict;
        std::string data;
        int depth;
    } cases[] = {
        {"Flate PNG Up", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode", Flate(PngUp(pixels, w)),
         8},
        {"Flate PNG Up before DCT", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter [/FlateDecode /DCTDecode]",
         Flate(PngUp(jpeg, static_cast<int>(jpeg.size()))), 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        QPDFObjectHandle image = b.stream(ImageDict(w, h, c.dict), c.data);
        QPDFObjectHandle parms = QPDFObjectHandle::newDictionary();
        // The number is an indirect object inside a dictionary that is made indirect as well, so
        // the reader has two references to resolve before it knows the predictor.
        parms.replaceKey("/Predictor", b.pdf().makeIndirectObject(QPDFObjectHandle::newInteger(12)));
        // The JPEG was predicted as a single row as long as the whole file, so its /Columns is the
        // JPEG's size in bytes and has nothing to do with the image width of 16.
        const int columns = c.depth == 8 ? w : static_cast<int>(jpeg.size());
        parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(columns));
        QPDFObjectHandle indirect = b.pdf().makeIndirectObject(parms);
        // With an array of filters the parameters are an array too, matched by position: entry 0
        // belongs to Flate and entry 1, left null, to DCT. The handle refers to the stream's own
        // dictionary, so changing it changes the stream.
        image.getDict().replaceKey("/DecodeParms", c.depth == 8 ? indirect : QPDFObjectHandle::parse("[null null]"));
        if (c.depth != 8)
            image.getDict().getKey("/DecodeParms").setArrayItem(0, indirect);
        // The page is added after the parameters are in place, and the file is written last, so
        // the written image carries them.
        b.addImagePage(image);
        Loaded page(b.write());
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Depth(page.dib), c.depth);
        if (c.depth == 8) {
            // With the Up predictor each row is stored as a difference from the one above, so the
            // last row comes out right when the sums have been carried through all the rows before
            // it.
            const std::vector<std::uint8_t> last = RowBytes(page.dib, h - 1, w);
            EXPECT_EQ(std::string(last.begin(), last.end()), pixels.substr((h - 1) * w, w));
        }
    }
}

// Fixes how samples are laid out in a bitmap. Grey of 2 or 4 bits is spread over the full 8-bit
// range: the 4-bit sample 5 becomes 5 * 17 = 0x55, and the 2-bit samples 0, 1, 2, 3 in 1b become
// 00 55 aa ff. RGB is stored blue first, CMYK keeps its order, and palette indexes take a byte
// each.
TEST(PdfColourSpaces, SamplesBecomeBitmapPixels) {
    const std::string separation = "[/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>]";
    const struct {
        const char* name;
        // In the Indexed case with highest index 2, the sample 07 lies past the palette and is
        // expected as 02, the last entry. The separation cases expect 255 minus the tint, so 0x40
        // becomes 0xbf and no ink is white.
        std::string dict;  // colour space, bits and /Decode
        // Samples are packed without gaps: four 4-bit RGB pixels take 4 * 3 * 4 = 48 bits, or 6
        // bytes, so the second pixel begins in the middle of a byte.
        std::string data;  // four pixels of one row
        int type, depth;
        // PDF stores 16-bit samples high byte first and the bitmap low byte first, so grey 1234 is
        // expected as 34 12. For RGB both swaps apply: ffff 0000 1234 turns into 3412 0000 ffff.
        std::string row;  // expected row bytes
    } cases[] = {
        {"gray 8", "/ColorSpace /DeviceGray /BitsPerComponent 8", Hex("00 40 80 ff"), kPixelGray, 8,
         Hex("00 40 80 ff")},
        {"gray 4", "/ColorSpace /DeviceGray /BitsPerComponent 4", Hex("0f 5a"), kPixelGray, 8, Hex("00 ff 55 aa")},
        {"gray 2", "/ColorSpace /DeviceGray /BitsPerComponent 2", Hex("1b"), kPixelGray, 8, Hex("00 55 aa ff")},
        {"gray 16", "/ColorSpace /DeviceGray /BitsPerComponent 16", Hex("0000 1234 abcd ffff"), kPixelGray, 16,
         Hex("0000 3412 cdab ffff")},
        {"gray decode reversed", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", Hex("00 40 80 ff"),
         kPixelGray, 8, Hex("ff bf 7f 00")},
        {"CalGray", "/ColorSpace [/CalGray << /WhitePoint [0.95 1 1.09] >>] /BitsPerComponent 8", Hex("01 02 03 04"),
         kPixelGray, 8, Hex("01 02 03 04")},
        {"rgb 8", "/ColorSpace /DeviceRGB /BitsPerComponent 8", Hex("ff0000 00ff00 0000ff 102030"), kPixelRgb, 24,
         Hex("0000ff 00ff00 ff0000 302010")},
        {"rgb 16", "/ColorSpace /DeviceRGB /BitsPerComponent 16",
         Hex("ffff 0000 1234  0000 0000 0000  0000 0000 0000  0102 0304 0506"), kPixelRgb, 48,
         Hex("3412 0000 ffff  0000 0000 0000  0000 0000 0000  0605 0403 0201")},
        {"rgb 4", "/ColorSpace /DeviceRGB /BitsPerComponent 4", Hex("f0 00 f0 00 00 00"), kPixelRgb, 24,
         Hex("0000ff 00ff00 000000 000000")},
        {"CalRGB", "/ColorSpace [/CalRGB << /WhitePoint [0.95 1 1.09] >>] /BitsPerComponent 8",
         Hex("010203 040506 070809 0a0b0c"), kPixelRgb, 24, Hex("030201 060504 090807 0c0b0a")},
        {"cmyk 8", "/ColorSpace /DeviceCMYK /BitsPerComponent 8", Hex("00112233 44556677 8899aabb ccddeeff"),
         kPixelCmyk, 32, Hex("00112233 44556677 8899aabb ccddeeff")},
        {"Indexed rgb string", "/ColorSpace [/Indexed /DeviceRGB 2 <ff0000 00ff00 0000ff>] /BitsPerComponent 8",
         Hex("00 01 02 07"), kPixelPalette, 8, Hex("00 01 02 02")},
        {"Indexed 2-bit", "/ColorSpace [/Indexed /DeviceRGB 3 <000000 ff0000 00ff00 0000ff>] /BitsPerComponent 2",
         Hex("e4"), kPixelPalette, 8, Hex("03 02 01 00")},
        {"Separation", "/ColorSpace " + separation + " /BitsPerComponent 8", Hex("00 40 80 ff"), kPixelGray, 8,
         Hex("ff bf 7f 00")},
        {"DeviceN one colorant",
         "/ColorSpace [/DeviceN [/Black] /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>] /BitsPerComponent 8",
         Hex("00 ff 00 ff"), kPixelGray, 8, Hex("ff 00 ff 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded page(OnePage(4, 1, c.dict, c.data));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_PixelType(page.dib), c.type);
        EXPECT_EQ(DIB_Depth(page.dib), c.depth);
        // The length comes from the expected bytes, so whatever pads the bitmap's row is left out
        // of the comparison.
        const std::vector<std::uint8_t> row = RowBytes(page.dib, 0, static_cast<int>(c.row.size()));
        EXPECT_EQ(std::string(row.begin(), row.end()), c.row);
    }
}

// The number of components in /N decides the pixel type, and without /N the /Alternate space does.
TEST(PdfColourSpaces, IccBasedByComponentsOrAlternate) {
    const struct {
        std::string profileDict;
        int type;
    } cases[] = {
        {"<< /N 1 >>", kPixelGray},
        {"<< /N 3 >>", kPixelRgb},
        {"<< /N 4 >>", kPixelCmyk},
        {"<< /Alternate /DeviceRGB >>", kPixelRgb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profileDict);
        PdfBuilder b;
        // The stream's content is the word "profile" and no real ICC data, so these loads succeed
        // only if the reader goes by the dictionary and does not insist on a valid profile.
        QPDFObjectHandle profile = b.stream(c.profileDict, "profile");
        // Eight bytes cover two pixels of four components. The grey case needs 2 of them and the
        // RGB cases 6, so surplus data after the last row must not be an error.
        QPDFObjectHandle image = b.stream(ImageDict(2, 1, "/BitsPerComponent 8"), std::string(8, '\x40'));
        // The array is parsed without its profile, which is appended as a handle because a stream
        // has to be referred to as an indirect object.
        QPDFObjectHandle space = QPDFObjectHandle::parse("[/ICCBased]");
        space.appendItem(profile);
        image.getDict().replaceKey("/ColorSpace", space);
        b.addImagePage(image);
        Loaded page(b.write());
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_PixelType(page.dib), c.type);
    }
}

// The palette may come as a stream instead of a string, and here it is compressed as well, so the
// reader has to run the filters on the lookup before it takes colours from it.
TEST(PdfColourSpaces, IndexedPaletteFromStreamLookup) {
    PdfBuilder b;
    QPDFObjectHandle lookup = b.stream("<< /Filter /FlateDecode >>", Flate(Hex("102030 405060")));
    QPDFObjectHandle space = QPDFObjectHandle::parse("[/Indexed /DeviceRGB 1]");
    space.appendItem(lookup);
    // At one bit per pixel 0x40 is 01 followed by padding, so the two pixels are index 0 and index
    // 1.
    QPDFObjectHandle image = b.stream(ImageDict(2, 1, "/BitsPerComponent 1"), Hex("40"));
    image.getDict().replaceKey("/ColorSpace", space);
    b.addImagePage(image);
    Loaded page(b.write());
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    ASSERT_EQ(DIB_PixelType(page.dib), kPixelPalette);
    EXPECT_EQ(RowBytes(page.dib, 0, 2), (std::vector<std::uint8_t>{0, 1}));
    // Declared after `page`, so it is destroyed first and the block is unlocked before the bitmap
    // is freed. It stays locked while `table` points into it.
    platform::LockedBlock lock(page.dib);
    const DibRgbQuad* table = DIB_ColorTable(page.dib);
    ASSERT_NE(table, nullptr);
    // The colours differ in each channel, so red and blue taken in the wrong order would be seen:
    // entry 0 is 10 20 30 and entry 1 is 40 50 60.
    EXPECT_EQ(table[0].red, 0x10);
    EXPECT_EQ(table[0].blue, 0x30);
    EXPECT_EQ(table[1].green, 0x50);
}

TEST(PdfColourSpaces, OneBitGreyAndStencilMasksAreBlackAndWhite) {
    // Pixels 1010 0000: what is black depends on the kind of image and on /Decode.
    const struct {
        const char* name;
        std::string dict;
        // Whether a sample of 1 comes out black. In grey a 1 is white; in a stencil a 0 is what
        // gets painted, so a 1 stays white as well; in a separation a 1 is full ink. /Decode [1 0]
        // turns the first two round.
        bool firstBlack;
    } cases[] = {
        {"grey", "/ColorSpace /DeviceGray /BitsPerComponent 1", false},
        {"grey reversed", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", true},
        {"stencil", "/ImageMask true", false},
        {"stencil reversed", "/ImageMask true /Decode [1 0]", true},
        {"separation",
         "/ColorSpace [/Separation /Black /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>] "
         "/BitsPerComponent 1",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded page(OnePage(8, 2, c.dict, Hex("a0 a0")));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Depth(page.dib), 1);
        // The samples at x = 0 to 3 are 1, 0, 1, 0, so the even pixels must have the colour named
        // by `firstBlack` and the odd ones the other. Looking at the second row also checks the
        // step from one row to the next.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(IsBlack(page.dib, x, 1), (x % 2 == 0) == c.firstBlack) << "pixel " << x;
    }
}

// Covers who undoes which inversion. /Decode [1 0] turns grey 0x60 into 0xff - 0x60 = 0x9f. The
// Adobe CMYK data is stored inverted: a reversing /Decode brings the encoded colour back, and
// without it the inverted values stay, so 0x10 is expected as 0xef.
TEST(PdfDct, JpegImagesDecodeWithTheirInversions) {
    constexpr int w = 16, h = 16;
    const struct {
        const char* name;
        JpegKind kind;
        int components;
        std::string dict;
        std::vector<std::uint8_t> pixel;  // the encoded colour
        int type;
        // Given in bitmap order, so the RGB case lists blue first although the colour was encoded
        // red first.
        std::vector<std::uint8_t> expected;  // first pixel's bytes in the bitmap
    } cases[] = {
        {"grey", JpegKind::kGray, 1, "/ColorSpace /DeviceGray", {0x60}, kPixelGray, {0x60}},
        {"grey reversed", JpegKind::kGray, 1, "/ColorSpace /DeviceGray /Decode [1 0]", {0x60}, kPixelGray, {0x9f}},
        {"rgb", JpegKind::kRgb, 3, "/ColorSpace /DeviceRGB", {0xc0, 0x40, 0x20}, kPixelRgb, {0x20, 0x40, 0xc0}},
        {"Adobe cmyk with Decode",
         JpegKind::kCmykInverted,
         4,
         "/ColorSpace /DeviceCMYK /Decode [1 0 1 0 1 0 1 0]",
         {0x10, 0x80, 0xe0, 0x30},
         kPixelCmyk,
         {0x10, 0x80, 0xe0, 0x30}},
        {"Adobe cmyk without Decode",
         JpegKind::kCmykInverted,
         4,
         "/ColorSpace /DeviceCMYK",
         {0x10, 0x80, 0xe0, 0x30},
         kPixelCmyk,
         {0xef, 0x7f, 0x1f, 0xcf}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> pixels;
        // One colour over the whole image leaves no edges for the lossy coding to blur, which
        // keeps the decoded values close to the encoded ones.
        for (int i = 0; i < w * h; ++i)
            pixels.insert(pixels.end(), c.pixel.begin(), c.pixel.end());
        const std::string jpeg = EncodeJpeg(pixels, w, h, c.kind);
        // Each JPEG is tried alone and again inside a Flate layer, where the reader has to undo
        // the outer filter before it has a JPEG at all. The pixels must be the same.
        for (bool flateFirst : {false, true}) {
            const std::string filter = flateFirst ? "/Filter [/FlateDecode /DCTDecode]" : "/Filter /DCTDecode";
            Loaded page(OnePage(w, h, "/BitsPerComponent 8 " + c.dict + " " + filter, flateFirst ? Flate(jpeg) : jpeg));
            ASSERT_NE(page.dib, nullptr) << page.error.text;
            EXPECT_EQ(DIB_PixelType(page.dib), c.type);
            const std::vector<std::uint8_t> got = RowBytes(page.dib, h / 2, static_cast<int>(c.expected.size()));
            // JPEG does not return exact values, so each byte may be off by up to 4. That is still
            // far less than the distance between a value and its inverse in these cases.
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i], c.expected[i], 4) << "byte " << i;
        }
    }
}

TEST(PdfCcitt, FaxDataOfEveryKindDecodes) {
    constexpr int w = 40, h = 12;
    // Rows are padded to whole bytes: (40 + 7) / 8 = 5 bytes a row, 60 in all.
    std::vector<std::uint8_t> rows((w + 7) / 8 * h, 0);  // 1 = black
    // A chequered pattern of cells 5 pixels wide and 3 high. The highest bit is the leftmost
    // pixel, so x = 5, the first black one in row 0, sets 0x80 >> 5 = 0x04 in byte 0. Cells of 5
    // do not line up with bytes, so a slip in the bit position spoils the picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x / 5 + y / 3) % 2)
                rows[y * ((w + 7) / 8) + x / 8] |= 0x80 >> (x % 8);
    const struct {
        const char* name;
        FaxKind kind;
        // The parameters have to agree with how `kind` encodes the data: a negative /K is Group 4,
        // zero is one-dimensional, and a positive one is mixed. Without /Columns the PDF default
        // would be 1728, yet the same picture is expected, so the row length has to come from the
        // image's width.
        std::string parms;
        // /BlackIs1 reverses the samples and /Decode [1 0] reverses them again, so that case must
        // show the same picture as the others.
        std::string extra;
    } cases[] = {
        {"Group 4", FaxKind::kGroup4, "/K -1 /Columns 40", ""},
        {"Group 3 1-D", FaxKind::kGroup3OneD, "/K 0 /Columns 40", ""},
        {"Group 3 2-D", FaxKind::kGroup3TwoD, "/K 4 /Columns 40 /Rows 12", ""},
        {"Modified Huffman byte-aligned", FaxKind::kModifiedHuffman, "/K 0 /Columns 40 /EncodedByteAlign true", ""},
        {"BlackIs1 with Decode", FaxKind::kGroup4, "/K -1 /Columns 40 /BlackIs1 true", "/Decode [1 0]"},
        {"no Columns given", FaxKind::kGroup4, "/K -1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = EncodeFax(rows, w, h, c.kind);
        Loaded page(OnePage(w, h,
                            "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << " +
                                c.parms + " >> " + c.extra,
                            data));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        ASSERT_EQ(DIB_Depth(page.dib), 1);
        // Wrong pixels are counted and checked once, so a broken decoder gives one failure and not
        // up to 480.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += IsBlack(page.dib, x, y) != (((x / 5 + y / 3) % 2) == 1);
        EXPECT_EQ(wrong, 0);
    }
}

// A fax page is decoded into its bitmap directly; turning it, or a palette over its
// samples, must see the same pixels.
TEST(PdfCcitt, FaxPagesTurnAndTakeAPalette) {
    // A width of 12 leaves 4 bits of padding in each 2-byte row, so a turn that took the padding
    // for pixels would give the wrong size or colour.
    constexpr int w = 12, h = 5;
    std::vector<std::uint8_t> rows((w + 7) / 8 * h, 0);
    rows[0] = 0x80;  // only the top left pixel black
    const std::string fax = EncodeFax(rows, w, h, FaxKind::kGroup4);
    const std::string parms = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 12 >>";

    Loaded turned(OnePage(w, h, "/ColorSpace /DeviceGray /BitsPerComponent 1 " + parms, fax, "/Rotate 90"));
    ASSERT_NE(turned.dib, nullptr) << turned.error.text;
    // A clockwise quarter turn swaps the sides and moves the pixel (0, 0) to (h - 1, 0), which is
    // (4, 0) here.
    ASSERT_EQ(DIB_Width(turned.dib), h);
    ASSERT_EQ(DIB_Height(turned.dib), w);
    EXPECT_TRUE(IsBlack(turned.dib, h - 1, 0));
    EXPECT_FALSE(IsBlack(turned.dib, 0, 0));
    EXPECT_FALSE(IsBlack(turned.dib, h - 1, w - 1));

    // Sample 0 is black in the fax data's convention: index 0 of the palette.
    Loaded indexed(
        OnePage(w, h, "/ColorSpace [/Indexed /DeviceRGB 1 <ff0000 0000ff>] /BitsPerComponent 1 " + parms, fax));
    ASSERT_NE(indexed.dib, nullptr) << indexed.error.text;
    EXPECT_EQ(DIB_PixelType(indexed.dib), kPixelPalette);
    // One-bit indexes are widened to a byte for each pixel in a palette bitmap, so three bytes are
    // three pixels: the black one as index 0 and two white ones as index 1.
    EXPECT_EQ(RowBytes(indexed.dib, 0, 3), (std::vector<std::uint8_t>{0, 1, 1}));
    EXPECT_EQ(RowBytes(indexed.dib, h - 1, 1), (std::vector<std::uint8_t>{1}));
}

// A mask has neither a colour space nor a bit depth in its dictionary. Black fax pixels decode to
// samples of 0, which are the ones a stencil paints, so they must stay black.
TEST(PdfCcitt, StencilMaskWithFaxData) {
    std::vector<std::uint8_t> rows(2 * 8, 0);
    rows[0] = 0xff;  // first row's first eight pixels black
    const std::string data = EncodeFax(rows, 16, 8, FaxKind::kGroup4);
    Loaded page(OnePage(16, 8, "/ImageMask true /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 >>", data));
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    // One pixel inside the black run, one to the right of it and one in the row below, so both a
    // shifted row and a reversed image would be noticed.
    EXPECT_TRUE(IsBlack(page.dib, 3, 0));
    EXPECT_FALSE(IsBlack(page.dib, 12, 0));
    EXPECT_FALSE(IsBlack(page.dib, 3, 1));
}

// A 3 x 2 RGB image whose pixels are numbered 1..6, row by row.
std::string NumberedImage(const std::string& page) {
    // The three channels of a pixel all hold its number, so the order of the colours plays no part
    // and the first byte of a pixel identifies it.
    std::string data;
    for (int i = 1; i <= 6; ++i)
        data += std::string(3, static_cast<char>(i));
    return OnePage(3, 2, "/ColorSpace /DeviceRGB /BitsPerComponent 8", data, page);
}

// The source rows are 1 2 3 and 4 5 6. Turned by 90 degrees, the left column read from the bottom
// up becomes the top row, 4 1. Angles are taken modulo 360, so -90 acts as 270 and 450 as 90,
// while 45 is no multiple of 90 and leaves the page as it is.
TEST(PdfRotate, PageRotationTurnsTheBitmapClockwise) {
    const struct {
        const char* rotate;
        int width, height;
        std::vector<int> topRow;  // pixel numbers along the top row
    } cases[] = {
        {"", 3, 2, {1, 2, 3}},         {"/Rotate 0", 3, 2, {1, 2, 3}},
        {"/Rotate 90", 2, 3, {4, 1}},  {"/Rotate 180", 3, 2, {6, 5, 4}},
        {"/Rotate 270", 2, 3, {3, 6}}, {"/Rotate -90", 2, 3, {3, 6}},
        {"/Rotate 450", 2, 3, {4, 1}}, {"/Rotate 45", 3, 2, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotate);
        Loaded page(NumberedImage(c.rotate));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Width(page.dib), c.width);
        EXPECT_EQ(DIB_Height(page.dib), c.height);
        // Pixels take 3 bytes in the row, so pixel x begins at byte x * 3.
        const std::vector<std::uint8_t> row = RowBytes(page.dib, 0, c.width * 3);
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(row[x * 3], c.topRow[x]) << "pixel " << x;
    }
}

TEST(PdfRotate, OneBitPagesTurnToo) {
    // 10 x 3, only pixel (0, 0) black; after a quarter turn it is at the top right.
    Loaded page(OnePage(10, 3, "/ColorSpace /DeviceGray /BitsPerComponent 1", Hex("7f c0 ff c0 ff c0"), "/Rotate 90"));
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    // Ten pixels take two bytes, the last six bits being padding: 7f c0 is one 0 followed by nine
    // 1s. The turned rows are 3 pixels wide and need a single byte each, so the row length changes
    // with the turn.
    ASSERT_EQ(DIB_Width(page.dib), 3);
    ASSERT_EQ(DIB_Height(page.dib), 10);
    EXPECT_TRUE(IsBlack(page.dib, 2, 0));
    EXPECT_FALSE(IsBlack(page.dib, 0, 0));
    // The bottom right corner was the last pixel of the first source row, which is white.
    EXPECT_FALSE(IsBlack(page.dib, 2, 9));
}

// Resolution is pixels * 72 / points drawn: 300 pixels across 144 points give 150 dpi. Nested
// matrices multiply, so 36 points inside a scale of 2 are 72. With no drawing to go by, the image
// is taken to fill the media box, and 1275 * 72 / 612 is 150.
TEST(PdfResolution, FromTheDrawnSizeOrTheMediaBox) {
    const std::string gray = "/ColorSpace /DeviceGray /BitsPerComponent 8";
    const struct {
        const char* name;
        int w, h;
        std::string content;
        std::string page;
        // Values for the bitmap as it is returned, after any turn. On the rotated page 300 pixels
        // over 144 points are 150 dpi and 150 over 36 are 300; the quarter turn then swaps the
        // two. For the image drawn sideways, the lengths of the matrix's columns of effect count:
        // 144 and 72 points, 100 dpi both ways.
        double xDpi, yDpi;
    } cases[] = {
        {"drawn size", 300, 150, "q 144 0 0 72 0 0 cm /Im0 Do Q", "", 150, 150},
        {"nested cm", 100, 100, "q 2 0 0 2 0 0 cm q 36 0 0 72 10 10 cm /Im0 Do Q Q", "", 100, 50},
        {"drawn turned", 200, 100, "q 0 144 -72 0 72 0 cm /Im0 Do Q", "", 100, 100},
        {"rotated page", 300, 150, "q 144 0 0 36 0 0 cm /Im0 Do Q", "/Rotate 90", 300, 150},
        {"resources only", 1275, 1650, "", "", 150, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        // The pixels are plain filler, since this test looks at nothing but the resolution.
        QPDFObjectHandle image = b.stream(ImageDict(c.w, c.h, gray), std::string(c.w * c.h, '\x80'));
        b.addPage("<< " + c.page + " >>", c.content, {image});
        Loaded page(b.write());
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_DOUBLE_EQ(DIB_XResolution(page.dib), c.xDpi);
        EXPECT_DOUBLE_EQ(DIB_YResolution(page.dib), c.yDpi);
    }
}

// The search has to follow what the page paints and resolve each name in the resources of the form
// that uses it, not simply take an image found in the page's resources.
TEST(PdfPages, ImageInsideFormXObjectsIsFound) {
    PdfBuilder b;
    QPDFObjectHandle other =
        b.stream(ImageDict(4, 4, "/ColorSpace /DeviceGray /BitsPerComponent 8"), std::string(16, 'a'));
    QPDFObjectHandle image =
        b.stream(ImageDict(100, 100, "/ColorSpace /DeviceGray /BitsPerComponent 8"), std::string(100 * 100, 'z'));
    QPDFObjectHandle inner =
        b.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>", "q 72 0 0 72 0 0 cm /Im Do Q");
    // The inner form gets resources of its own, so /Im is known there and nowhere else.
    QPDFObjectHandle innerResources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    innerResources.getKey("/XObject").replaceKey("/Im", image);
    inner.getDict().replaceKey("/Resources", innerResources);
    QPDFObjectHandle outer =
        b.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 0 0] >>", "/Inner Do");
    QPDFObjectHandle outerResources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    outerResources.getKey("/XObject").replaceKey("/Inner", inner);
    // The form is listed in its own resources. Combined with the content set below, it would be
    // entered without end unless the search notices a form it is already inside.
    outerResources.getKey("/XObject").replaceKey("/Self", outer);
    outer.getDict().replaceKey("/Resources", outerResources);
    // The page paints a form that paints itself first (a loop), then the inner form; the
    // other image, first by name in the resources, is never painted.
    outer.replaceStreamData("/Self Do /Inner Do", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    // The names are matched to the objects by position, so /Aa is the unpainted image and /Fm the
    // outer form. The path drawn first must be passed over.
    b.addPage("<< >>", "0 0 m 10 10 l S /Fm Do", {other, outer}, {"/Aa", "/Fm"});
    Loaded page(b.write());
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    EXPECT_EQ(DIB_Width(page.dib), 100);
    // Both scales count: the form's /Matrix of 2 times the 72 points of the inner drawing makes
    // 144 points, and 100 * 72 / 144 is 50.
    EXPECT_DOUBLE_EQ(DIB_XResolution(page.dib), 50);
    EXPECT_EQ(RowBytes(page.dib, 0, 1)[0], 'z');
}

TEST(PdfPages, FormsPaintingEachOtherManyTimesDoNotMultiplyTheWork) {
    // Twelve forms, each painting the next one two hundred times: followed naively, that
    // is 200^11 form visits. The page holds no image at all.
    PdfBuilder b;
    std::string paintNext;
    for (int i = 0; i < 200; ++i)
        paintNext += "/Next Do\n";
    QPDFObjectHandle next;
    // Built from the innermost form outwards, because a form can refer to the next one once that
    // exists. Level 0 has no content and no /Next, so the chain ends there.
    for (int level = 0; level < 12; ++level) {
        QPDFObjectHandle form = b.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] >>", level ? paintNext : "");
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
        if (level)
            resources.getKey("/XObject").replaceKey("/Next", next);
        form.getDict().replaceKey("/Resources", resources);
        next = form;
    }
    // The page paints the outermost form, the last one built.
    b.addPage("<< >>", "/Fm Do", {next}, {"/Fm"});
    Loaded page(b.write());
    // The outcome is the same as for a page of vector drawing. A search that visited each painting
    // separately would not come back in any useful time, so a hanging test is how such a
    // regression shows itself.
    EXPECT_EQ(page.dib, nullptr);
    EXPECT_EQ(page.error.code, kErrPdfUnsupported);
}

TEST(PdfPages, CountAndPickPagesWithInheritedAttributes) {
    PdfBuilder b;
    // Each page has a width of its own, which tells which page was loaded. The third is sized for
    // round numbers: 425 * 72 / 306 and 550 * 72 / 396 are both 100.
    const int widths[] = {2, 3, 425}, heights[] = {1, 1, 550};
    for (int i = 0; i < 3; ++i) {
        QPDFObjectHandle image =
            b.stream(ImageDict(widths[i], heights[i], "/ColorSpace /DeviceGray /BitsPerComponent 8"),
                     std::string(widths[i] * heights[i], static_cast<char>('a' + i)));
        b.addImagePage(image);
    }
    // Move page 3's rotation, media box and resources up to an intermediate /Pages node.
    QPDFObjectHandle root = b.pdf().getRoot().getKey("/Pages");
    QPDFObjectHandle kids = root.getKey("/Kids");
    QPDFObjectHandle third = kids.getArrayItem(2);
    // The new node takes the page's place among the root's kids. Its /Count is 1 for its one page,
    // and the root's count stays correct because it counts pages and not nodes.
    QPDFObjectHandle middle = b.pdf().makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Pages /Count 1 /Rotate 90 /MediaBox [0 0 306 396] >>"));
    middle.replaceKey("/Resources", third.getKey("/Resources"));
    middle.replaceKey("/Kids", QPDFObjectHandle::newArray({third}));
    // The links have to be right in both directions: the kids lead down to the page, and the
    // parents lead from the page up to the attributes it inherits.
    middle.replaceKey("/Parent", root);
    // The page must not keep entries of its own, since they would take precedence over the
    // inherited ones and the test would pass without any inheritance.
    third.removeKey("/Resources");
    third.removeKey("/MediaBox");
    third.replaceKey("/Parent", middle);
    third.replaceKey("/Contents", b.pdf().newStream(""));  // found through the resources only
    kids.setArrayItem(2, middle);
    const std::string file = b.write();
    // The written file is read again to make sure the writer left the rotation on the intermediate
    // node. Had it been copied into the page, the checks below would prove nothing about
    // inheritance.
    QPDF written;
    written.processMemoryFile("written", file.data(), file.size());
    ASSERT_FALSE(QPDFPageDocumentHelper(written).getAllPages()[2].getObjectHandle().hasKey("/Rotate"));

    ReaderError error;
    EXPECT_EQ(CountBothWays(file, error), 3);
    Loaded second(file, 1);
    ASSERT_NE(second.dib, nullptr) << second.error.text;
    EXPECT_EQ(DIB_Width(second.dib), 3);
    Loaded last(file, 2);
    ASSERT_NE(last.dib, nullptr) << last.error.text;
    EXPECT_EQ(DIB_Width(last.dib), 550);  // turned by the inherited /Rotate
    EXPECT_EQ(DIB_Height(last.dib), 425);
    EXPECT_DOUBLE_EQ(DIB_XResolution(last.dib), 100);  // over the inherited MediaBox
    EXPECT_DOUBLE_EQ(DIB_YResolution(last.dib), 100);
    // Valid indexes are 0 to 2. Asking for a page past the end gives the general failure code and
    // not one of the PDF codes.
    Loaded beyond(file, 3);
    EXPECT_EQ(beyond.dib, nullptr);
    EXPECT_EQ(beyond.error.code, kErrFailure);
}

TEST(PdfPages, ObjectStreamsAndIncrementalUpdates) {
    PdfBuilder b;
    QPDFObjectHandle image = b.stream(ImageDict(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8"), "ab");
    b.addImagePage(image);
    PdfWriteOptions options;
    // Objects are packed into compressed streams, so they cannot be found by offset in a plain
    // table and the reader has to look inside those streams.
    options.objectStreams = true;
    const std::string packed = b.write(options);
    Loaded fromPacked(packed);
    ASSERT_NE(fromPacked.dib, nullptr) << fromPacked.error.text;

    // An update appended to the plain file replaces the image with a wider one.
    std::string file = b.write();
    // The file is parsed again because the update needs the object numbers as they stand in the
    // written bytes, which need not be the ones the builder used.
    QPDF original;
    original.processMemoryFile("original", file.data(), file.size());
    const int id = QPDFPageDocumentHelper(original).getAllPages()[0].getImages()["/Im0"].getObjectID();
    const std::string root = original.getTrailer().getKey("/Root").unparse();
    // /Size has to be one more than the highest object number. The update reuses an existing
    // number, so the value does not grow.
    const std::string size = std::to_string(original.getObjectCount() + 1);
    const std::size_t startxref = file.rfind("startxref");
    // Skips the nine letters of "startxref" and the newline, then takes the digits up to the end
    // of that line. This is the offset of the old table, which /Prev needs so that the objects not
    // replaced can still be found.
    const std::string previous = file.substr(startxref + 10, file.find('\n', startxref + 10) - startxref - 10);
    // Taken before anything is appended, so it is the position at which the new object begins.
    const std::size_t offset = file.size();
    // Same object number and generation 0, so this definition takes the place of the old image and
    // the page's reference to it needs no change.
    file += std::to_string(id) + " 0 obj\n" + ImageDict(3, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Length 3") +
            "\nstream\nxyz\nendstream\nendobj\n";
    const std::size_t xref = file.size();
    char entry[32];
    // A table entry has to be exactly 20 bytes long: ten digits, a space, five digits, a space,
    // the letter n, and a two-character line end, here a space and a newline.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    file += "xref\n" + std::to_string(id) + " 1\n" + entry + "trailer\n<< /Size " + size + " /Root " + root +
            " /Prev " + previous + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    Loaded updated(file);
    ASSERT_NE(updated.dib, nullptr) << updated.error.text;
    // The old image was 2 pixels wide, so a width of 3 shows that the newest version of the object
    // was used.
    EXPECT_EQ(DIB_Width(updated.dib), 3);
    EXPECT_EQ(RowBytes(updated.dib, 0, 3)[2], 'z');
}

// PNG-predicted rows with the Sub filter, whose step is a whole pixel of `pixelBytes`.
std::string PngSub(const std::string& data, int rowBytes, int pixelBytes) {
    std::string out;
    for (std::size_t row = 0; row * rowBytes < data.size(); ++row) {
        // Each predicted row starts with a byte naming its filter, and 1 is Sub.
        out.push_back(1);
        for (int i = 0; i < rowBytes; ++i) {
            const std::size_t at = row * rowBytes + i;
            // The first pixel of a row has no neighbour on the left, so its bytes are stored
            // unchanged. For 16-bit grey, the row 12 80 37 8b becomes 12 80 25 0b: each high byte
            // is set against the high byte before it and each low byte against the low one.
            const int left = i >= pixelBytes ? static_cast<std::uint8_t>(data[at - pixelBytes]) : 0;
            // Differences below zero wrap modulo 256 in the cast, which is what the decoder's
            // addition undoes.
            out.push_back(static_cast<char>(static_cast<std::uint8_t>(data[at]) - left));
        }
    }
    return out;
}

// 16-bit images with a PNG predictor, as writers give them: /Columns and bits given, one
// column for a one-pixel-wide image, or parameters left out, which are the image's own.
TEST(PdfImages, SixteenBitFlateWithPngPredictor) {
    const struct {
        const char* name;
        int width;
        // The PDF defaults for missing entries are 1 column and 8 bits. Applied to an image 4
        // wide, they would look for the filter bytes in the wrong places, so these cases pin down
        // that the image's own width and depth are used.
        std::string parms;
        int predictedColumns = 0;  // the rows the predictor ran over, when not the image's
    } cases[] = {
        {"columns of the width", 4, "/Predictor 11 /Colors 1 /BitsPerComponent 16 /Columns 4"},
        {"one column", 1, "/Predictor 11 /Colors 1 /BitsPerComponent 16 /Columns 1"},
        {"one column of a wide image", 4, "/Predictor 11 /Colors 1 /BitsPerComponent 16 /Columns 1", 1},
        {"no columns, one wide", 1, "/Predictor 11 /Colors 1 /BitsPerComponent 16"},
        {"no columns, four wide", 4, "/Predictor 11 /Colors 1 /BitsPerComponent 16"},
        {"no bits given", 4, "/Predictor 11 /Columns 4"},
        {"predictor alone", 4, "/Predictor 11"},
    };
    constexpr int h = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string pixels;
        // Samples are written high byte first. The two bytes grow by different steps, 37 and 11,
        // so swapped bytes or a shifted sample do not match by chance.
        for (int i = 0; i < c.width * h; ++i) {
            pixels.push_back(static_cast<char>(0x12 + 37 * i));
            pixels.push_back(static_cast<char>(0x80 + 11 * i));
        }
        Loaded page(OnePage(
            c.width, h,
            "/ColorSpace /DeviceGray /BitsPerComponent 16 /Filter /FlateDecode /DecodeParms << " + c.parms + " >>",
            Flate(PngSub(pixels, 2 * (c.predictedColumns ? c.predictedColumns : c.width), 2))));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Depth(page.dib), 16);
        for (int y = 0; y < h; ++y) {
            const std::vector<std::uint8_t> row = RowBytes(page.dib, y, 2 * c.width);
            for (int x = 0; x < c.width; ++x) {
                // The bitmap holds the low byte first, so the sample's high byte is found at the
                // odd position.
                EXPECT_EQ(row[2 * x + 1], static_cast<std::uint8_t>(pixels[2 * (y * c.width + x)])) << x << "," << y;
                EXPECT_EQ(row[2 * x], static_cast<std::uint8_t>(pixels[2 * (y * c.width + x) + 1])) << x << "," << y;
            }
        }
    }
}

// Pages whose image is written inline in their content, as small scanners write them.
TEST(PdfImages, InlineImagesWhenThePagePaintsNoImageObject) {
    // Raw bytes for a 4 x 2 image. In the content they follow ID and a single space, so from there
    // on they must be taken as data and not as operators.
    const std::string grey = Hex("00 40 80 ff 10 20 30 40");
    const struct {
        const char* name;
        std::string content;
        bool namedSpace;  // the page's resources name the colour space /Sp
        int type;
        std::string row0, row1;
    } cases[] = {
        {"grey, abbreviated keys", "q 144 0 0 72 0 0 cm BI /W 4 /H 2 /BPC 8 /CS /G ID " + grey + " EI Q", false,
         kPixelGray, Hex("00 40 80 ff"), Hex("10 20 30 40")},
        {"RGB in hex, abbreviated filter",
         "q 72 0 0 72 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID ff000000ff000000ff102030> EI Q", false, kPixelRgb,
         Hex("0000ff 00ff00"), Hex("ff0000 302010")},
        {"full names, Flate",
         "BI /Width 4 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /FlateDecode ID " + Flate(grey) +
             "\nEI",
         false, kPixelGray, Hex("00 40 80 ff"), Hex("10 20 30 40")},
        {"colour space from the resources", "BI /W 2 /H 2 /BPC 8 /CS /Sp ID " + Hex("00 01 01 00") + " EI", true,
         kPixelPalette, Hex("00 01"), Hex("01 00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        // No image objects are passed, so an image in the content stream is the only one the page
        // has.
        QPDFObjectHandle page = b.addPage("<< >>", c.content, {});
        if (c.namedSpace) {
            QPDFObjectHandle spaces = QPDFObjectHandle::newDictionary();
            // In its content the image names the space /Sp, and the name leads to an indirect
            // object in the page's resources. Both steps have to be followed to arrive at the
            // palette.
            spaces.replaceKey(
                "/Sp", b.pdf().makeIndirectObject(QPDFObjectHandle::parse("[/Indexed /DeviceRGB 1 <ff0000 0000ff>]")));
            page.getKey("/Resources").replaceKey("/ColorSpace", spaces);
        }
        Loaded loaded(b.write());
        ASSERT_NE(loaded.dib, nullptr) << loaded.error.text;
        EXPECT_EQ(DIB_PixelType(loaded.dib), c.type);
        std::vector<std::uint8_t> row = RowBytes(loaded.dib, 0, static_cast<int>(c.row0.size()));
        EXPECT_EQ(std::string(row.begin(), row.end()), c.row0);
        row = RowBytes(loaded.dib, 1, static_cast<int>(c.row1.size()));
        EXPECT_EQ(std::string(row.begin(), row.end()), c.row1);
    }
}

TEST(PdfImages, AnInlineLogoNeverDisplacesThePagesScan) {
    // A single grey pixel drawn 10 points wide, against a scan that covers 612 x 792 points.
    const std::string logo = "q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x7f EI Q";
    // Trying both orders rules out a reader that simply keeps the first image painted or the last
    // one.
    for (const bool logoFirst : {true, false}) {
        SCOPED_TRACE(logoFirst ? "logo first" : "logo after the scan");
        PdfBuilder b;
        QPDFObjectHandle scan = b.stream(ImageDict(3, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8"), "abc");
        const std::string paint = "q 612 0 0 792 0 0 cm /Im0 Do Q";
        b.addPage("<< >>", logoFirst ? logo + "\n" + paint : paint + "\n" + logo, {scan});
        Loaded page(b.write());
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Width(page.dib), 3);
        const std::vector<std::uint8_t> row = RowBytes(page.dib, 0, 3);
        EXPECT_EQ(std::string(row.begin(), row.end()), "abc");
    }
}

TEST(PdfErrors, WhatCannotBeReadIsRefusedWithItsCode) {
    const std::string gray = "/ColorSpace /DeviceGray /BitsPerComponent 8";
    // Built ahead of the table because it takes more than one expression; the cases then need just
    // its bytes.
    PdfBuilder vector;
    vector.addPage("<< >>", "0 0 m 100 100 l S", {});
    // The oversized cases hold a single byte of data and still expect "too large", so the size has
    // to be checked before the data. At 2 bits 40000 x 40000 is 400 MB, but 1.6 GB once widened to
    // 8. The case of 2147483647 squared times 6 bytes is about 2.8e19, above the 1.8e19 that 64
    // bits can hold, so a plain product would wrap to a smaller number.
    const struct {
        const char* name;
        std::string file;
        int code;
        // A part of the message and not the whole of it, so the wording around it may change.
        std::string text;
    } cases[] = {
        {"page of vector drawing", vector.write(), kErrPdfUnsupported, "no image on page 1"},
        {"JBIG2", OnePage(8, 8, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", "xx"),
         kErrPdfUnsupported, "JBIG2Decode"},
        {"JPX", OnePage(8, 8, "/Filter /JPXDecode", "xx"), kErrPdfUnsupported, "JPXDecode"},
        {"Lab", OnePage(1, 1, "/ColorSpace [/Lab << /WhitePoint [1 1 1] >>] /BitsPerComponent 8", "abc"),
         kErrPdfUnsupported, "Lab"},
        {"huge image", OnePage(100000, 100000, gray, "x"), kErrReadingFile, "too large"},
        {"huge once widened to 8 bits", OnePage(40000, 40000, "/ColorSpace /DeviceGray /BitsPerComponent 2", "x"),
         kErrReadingFile, "too large"},
        {"size that wraps 64 bits", OnePage(2147483647, 2147483647, "/ColorSpace /DeviceRGB /BitsPerComponent 16", "x"),
         kErrReadingFile, "too large"},
        {"short data", OnePage(8, 8, gray, "abc"), kErrPdfCompression, "ends early"},
        {"bad Flate", OnePage(8, 8, gray + " /Filter /FlateDecode", "not deflated at all"), kErrPdfCompression,
         "cannot be decoded"},
        {"bad JPEG", OnePage(8, 8, gray + " /Filter /DCTDecode", "\xff\xd8\xff junk"), kErrPdfCompression, "JPEG"},
        {"five bits", OnePage(8, 8, "/ColorSpace /DeviceGray /BitsPerComponent 5", std::string(64, 'a')),
         kErrPdfInvalid, "bits per component"},
        {"not a PDF inside", "%PDF-1.4\nnothing here at all\n", kErrPdfInvalid, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor has already compared code and text between the two paths, so each
        // refusal is checked for the file as well.
        Loaded page(c.file);
        EXPECT_EQ(page.dib, nullptr);
        EXPECT_EQ(page.error.code, c.code) << page.error.text;
        EXPECT_NE(page.error.text.find(c.text), std::string::npos) << page.error.text;
    }
}

// The reader has no way to be given a password, so a file opens when the empty user password
// unlocks it and is refused with the password error otherwise. Counting must refuse in the same
// way as loading.
TEST(PdfErrors, EncryptedFilesOpenOnlyWithAnEmptyUserPassword) {
    const struct {
        const char* name;
        PdfWriteOptions::Encryption encryption;
        const char* user;
        bool opens;
    } cases[] = {
        {"AES-256 empty user password", PdfWriteOptions::Encryption::kR6, "", true},
        {"AES-128 empty user password", PdfWriteOptions::Encryption::kR4, "", true},
        {"AES-256 user password", PdfWriteOptions::Encryption::kR6, "user", false},
        {"AES-128 user password", PdfWriteOptions::Encryption::kR4, "user", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b;
        b.addImagePage(b.stream(ImageDict(4, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode"),
                                Flate("wxyz")));
        PdfWriteOptions options;
        options.encryption = c.encryption;
        options.userPassword = c.user;
        const std::string file = b.write(options);
        ReaderError countError;
        // A count that fails is reported as -1, which keeps it apart from any real number of
        // pages.
        EXPECT_EQ(CountBothWays(file, countError), c.opens ? 1 : -1);
        Loaded page(file);
        if (c.opens) {
            ASSERT_NE(page.dib, nullptr) << page.error.text;
            EXPECT_EQ(RowBytes(page.dib, 0, 4), (std::vector<std::uint8_t>{'w', 'x', 'y', 'z'}));
        } else {
            EXPECT_EQ(page.dib, nullptr);
            EXPECT_EQ(page.error.code, kErrPdfPassword);
            EXPECT_EQ(countError.code, kErrPdfPassword);
            // The message must not contain the password. As the password here is the word "user",
            // a message that merely says "user password" would fail this check too.
            EXPECT_EQ(page.error.text.find("user"), std::string::npos);
        }
    }
}

// Three pages that lead through different decoders: fax data, a turned palette page behind Flate
// with a predictor, and a JPEG. The tests that use it rely on there being three pages.
std::string SampleFile() {
    PdfBuilder b;
    // Four bytes a row for 32 rows, in vertical stripes of four white and four black pixels.
    std::vector<std::uint8_t> rows(4 * 32, 0x0f);
    b.addImagePage(b.stream(ImageDict(32, 32,
                                      "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                                      "/DecodeParms << /K -1 /Columns 32 >>"),
                            EncodeFax(rows, 32, 32, FaxKind::kGroup4)));
    b.addImagePage(b.stream(ImageDict(16, 16,
                                      "/ColorSpace [/Indexed /DeviceRGB 1 <000000ffffff>] /BitsPerComponent 8 "
                                      "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 16 >>"),
                            Flate(PngUp(std::string(256, '\1'), 16))),
                   "/Rotate 90");
    std::vector<std::uint8_t> rgb(16 * 16 * 3, 0x80);
    b.addImagePage(b.stream(ImageDict(16, 16, "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode"),
                            EncodeJpeg(rgb, 16, 16, JpegKind::kRgb)));
    return b.write();
}

TEST(PdfErrors, BrokenCrossReferenceTableIsRepaired) {
    std::string file = SampleFile();
    // Every offset in the table points somewhere wrong.
    const std::size_t table = file.rfind("xref");
    for (std::size_t at = file.find(" 00000 n", table); at != std::string::npos; at = file.find(" 00000 n", at + 1))
        file[at - 3] = file[at - 3] == '9' ? '0' : static_cast<char>(file[at - 3] + 1);
    ReaderError error;
    EXPECT_EQ(CountBothWays(file, error), 3) << error.text;
    for (int p = 0; p < 3; ++p) {
        Loaded page(file, p);
        EXPECT_NE(page.dib, nullptr) << "page " << p << ": " << page.error.text;
    }
}

// Whatever a damaged copy gives, it is a bitmap or a recorded PDF error, never a crash.
void ExpectCleanOutcome(const std::string& file) {
    ReaderError countError;
    const int pages = CountBothWays(file, countError);
    // A count of 0 is acceptable only with an error recorded.
    EXPECT_TRUE(pages > 0 || countError.code != 0);
    // Page 0 is tried even when counting failed, because loading must cope with the same damage by
    // itself. At most four pages are loaded, so a damaged count cannot make the test run on and
    // on.
    for (int p = 0; p < std::max(pages, 1) && p < 4; ++p) {
        Loaded page(file, p);
        if (!page.dib) {
            // A missing bitmap has to come with both a code and a text; failing without a word is
            // not allowed.
            EXPECT_NE(page.error.code, 0);
            EXPECT_FALSE(page.error.text.empty());
        }
    }
}

TEST(PdfErrors, TruncatedAndCorruptCopiesFailCleanly) {
    const std::string file = SampleFile();
    // The cuts go from the bare start of the header, through the middle of the objects, to the
    // last bytes, where little more than the end of the trailer is lost.
    for (std::size_t keep :
         {std::size_t{5}, std::size_t{100}, file.size() / 3, file.size() / 2, file.size() - 200, file.size() - 10}) {
        SCOPED_TRACE(keep);
        ExpectCleanOutcome(file.substr(0, keep));
    }
    // A fixed seed, so the copies are the same in each run and a failing round can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 150; ++round) {
        std::string copy = file;
        // Overwrites 1 to 8 whole bytes, depending on the round. Each round starts from a fresh
        // copy, so damage does not pile up.
        for (int flips = 0; flips < 1 + round % 8; ++flips)
            copy[random() % copy.size()] = static_cast<char>(random());
        ExpectCleanOutcome(copy);
    }
}

// A file cut short after it was opened reads as the shorter file does: the reader reads
// the descriptor and never maps it, so the missing tail cannot fault.
TEST(PdfErrors, FileShortenedAfterOpeningReadsAsTheShorterFile) {
    const std::string file = SampleFile();
    for (std::size_t keep : {std::size_t{0}, std::size_t{100}, file.size() / 2, file.size() - 200}) {
        SCOPED_TRACE(keep);
        // A file in memory with no entry in any directory, so the reader has nothing but the
        // descriptor to go by.
        const int fd = memfd_create("cut.pdf", MFD_CLOEXEC);
        // Writing leaves the descriptor's position at the end of the file, so the reader must not
        // start from wherever the position happens to be.
        ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
        const OpenFile open{fd, "test.pdf"};
        ReaderError whole;
        // Counted while the file is still whole, which shows that the descriptor gave a good file
        // before it was cut.
        EXPECT_EQ(kPdfReader.countPagesInFile(open, whole), 3) << whole.text;
        ASSERT_EQ(ftruncate(fd, static_cast<off_t>(keep)), 0);
        // All three pages are asked for although the shorter file may have fewer; a page that is
        // gone has to fail in the same way on both sides.
        for (int p = 0; p < 3; ++p) {
            ReaderError fromFile, fromBytes;
            const UniqueDib dib(kPdfReader.loadPageFromFile(open, p, fromFile));
            // The expected outcome is whatever the same shortened bytes give from memory, so the
            // test needs no list of what survives each cut.
            const UniqueDib expected(LoadPage(file.substr(0, keep), p, fromBytes));
            EXPECT_TRUE(SameBitmap(dib.get(), expected.get()));
            ExpectSameError(fromBytes, fromFile);
            EXPECT_TRUE(dib || fromFile.code != 0);
        }
        close(fd);
    }
}

// Another program cutting and rewriting the file while pages load (a scanner writing into
// the folder): every load gives the page or a recorded error, never a fault.
TEST(PdfPages, LoadingWhileAnotherProgramRewritesTheFile) {
    std::mt19937 random(99);
    // Random pixels hardly compress, so the file stays at about 256 KB and a load takes long
    // enough to overlap with the writer's changes.
    std::string noise(512 * 512, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    PdfBuilder b;
    b.addImagePage(b.stream(ImageDict(512, 512, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode"),
                            Flate(noise)));
    const std::string file = b.write();
    // The process id in the name keeps test programs running at the same time from using each
    // other's file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tamblin-rewritten-" + std::to_string(getpid()) + ".pdf")).string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the thread starts.
    std::ofstream(path, std::ios::binary) << file;

    std::atomic<bool> stop{false};
    // The thread works on `path`, `file` and `stop` by reference, so it has to be joined before
    // any of them goes out of scope.
    std::thread writer([&] {
        // Opened without truncating, so the file changes in place under the same path and a reader
        // that has it open sees the changes.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        // Short half of the time, whole the other half.
        while (fd >= 0 && !stop) {
            if (ftruncate(fd, static_cast<off_t>(file.size() / 3)) != 0)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            // Written at offset 0 whatever was written before, so each pass restores the full file
            // from its first byte.
            if (pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        if (fd >= 0)
            close(fd);
    });
    for (int round = 0; round < 50; ++round) {
        // Cleared before each call, so a code found afterwards belongs to that call and not to an
        // earlier round.
        ClearError();
        const int pages = PagesInFile(path.c_str());
        // The checks in this loop are non-fatal for a reason: a fatal one would return past the
        // join below, and destroying a thread that is still joinable ends the program.
        EXPECT_TRUE(pages == 1 || CurrentErrorState()->code != 0);
        ClearError();
        const UniqueDib dib(LoadPageA(path.c_str(), 0));
        EXPECT_TRUE(dib || CurrentErrorState()->code != 0);
    }
    // Stop first, then join, and remove the file last, when the writer has closed its descriptor.
    stop = true;
    writer.join();
    ClearError();
    std::filesystem::remove(path);
}

TEST(PdfPages, TheToolkitEntryPointsReadPdfFiles) {
    PdfBuilder b;
    b.addImagePage(b.stream(ImageDict(4, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8"), "abcd"));
    // A second page without an image: it counts as a page but cannot be loaded.
    b.addPage("<< >>", "0 0 m 100 100 l S", {});
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tamblin-pdf-" + std::to_string(getpid()) + ".pdf")).string();
    std::ofstream(path, std::ios::binary) << b.write();

    EXPECT_EQ(PagesInFile(path.c_str()), 2);
    const UniqueDib dib(LoadPageA(path.c_str(), 0));
    EXPECT_NE(dib.get(), nullptr);
    ClearError();
    // The error state is cleared just before, so the code and text checked next come from this
    // call.
    EXPECT_EQ(LoadPageA(path.c_str(), 1), nullptr);
    EXPECT_EQ(CurrentErrorState()->code, kErrPdfUnsupported);
    // The reader's own text stands in brackets after the general message for the code. Index 1 is
    // reported as page 2, because messages count pages from 1.
    EXPECT_STREQ(CurrentErrorState()->text, "Cannot read PDF: Unsupported feature (no image on page 2)");
    ClearError();
    std::filesystem::remove(path);
}

}  // namespace

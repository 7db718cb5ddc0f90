// tiff_test.cpp — the TIFF reader over fixtures written by libtiff.
#include <tiffio.h>

#include <algorithm>
#include <cstring>

#include "platform/memory.h"
#include <cmath>
#include <cstdio>
#include <functional>

#include "tests/toolkit/readers/reader_test_support.h"
#include "toolkit/error_state.h"

using fixtures::Bytes;
using fixtures::Image;
using fixtures::Palette;
using fixtures::Rgb8;
using fixtures::TiffPage;

namespace {

// Writes TIFF pages with known samples, decodes them through Decoded and compares depth, type,
// pixels, resolution or error text. Variants lists layouts and compressions with the bitmap each
// should give, and Expected turns a page's own samples into colours. Sample kinds outside the
// fixture writer's range go through RawSampleTiff, which hands packed bytes straight to libtiff.
// The later tests also compare one decoded page with another and patch bytes of finished files to
// provoke errors.
constexpr int kWidth = 45, kHeight = 27;  // odd sizes: partial bytes, strips and tiles

// The products wrap modulo 256: entry 10 has red 370 - 256 = 114, green 145 and blue 1010 - 768 =
// 242.
Palette TestPalette(int entries) {
    Palette palette;
    for (int i = 0; i < entries; ++i)
        palette.push_back({std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 101)});
    return palette;
}

TiffPage Page(Image image, std::uint16_t photometric, std::uint16_t compression = COMPRESSION_NONE) {
    TiffPage page;
    page.image = std::move(image);
    page.photometric = photometric;
    page.compression = compression;
    return page;
}

// What a pixel of the page should look like, from its own samples.
Rgb8 Expected(const TiffPage& page, int x, int y) {
    const Image& image = page.image;
    // Palette samples are indices, not levels, so this returns before any scaling.
    if (page.photometric == PHOTOMETRIC_PALETTE)
        return page.palette[image.at(x, y)];
    Rgb8 rgb = ImageRgb(image, x, y);
    // Inverts after scaling to 8 bits: a 4-bit sample of 3 scales to 51 and shows as 204. Red
    // alone will do, as the pixel is grey.
    if (page.photometric == PHOTOMETRIC_MINISWHITE)
        rgb = Gray8(255 - rgb.r);
    // Replaces the rounded value from ImageRgb, which can be one level higher: sample 255 rounds
    // to 1 there, but its high byte is 0.
    if (image.bits == 16 && image.channels == 1)
        rgb = Gray8(image.at(x, y) >> 8);  // the bitmap's high byte
    if (image.bits == 16 && image.channels == 3)
        rgb = {std::uint8_t(image.at(x, y, 0) >> 8), std::uint8_t(image.at(x, y, 1) >> 8),
               std::uint8_t(image.at(x, y, 2) >> 8)};
    return rgb;
}

// One page to write and the bitmap it should become; tolerance is the difference allowed per
// channel, with 0 asking for an exact match.
struct Variant {
    const char* name;
    TiffPage page;
    int depth;
    int pixelType;
    int tolerance = 0;
};

std::vector<Variant> Variants() {
    std::vector<Variant> v;
    // Takes the page by value, so a page kept in a variable can be passed here and then serve as
    // the start of the next variant, as separate does.
    auto add = [&](const char* name, TiffPage page, int depth, int type, int tolerance = 0) {
        v.push_back({name, std::move(page), depth, type, tolerance});
    };
    const Image bits1 = fixtures::NoiseImage(kWidth, kHeight, 1, 1);
    add("1-bit min-is-black, none", Page(bits1, PHOTOMETRIC_MINISBLACK), 1, kPixelBlackWhite);
    add("1-bit min-is-white, PackBits", Page(bits1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS), 1, kPixelBlackWhite);
    add("CCITT RLE", Page(bits1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTRLE), 1, kPixelBlackWhite);
    add("Group 3 1D", Page(bits1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3), 1, kPixelBlackWhite);
    TiffPage g32d = Page(bits1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX3);
    // Group 3 data is one-dimensional unless this option is set, so without it the variant would
    // repeat the one above.
    g32d.group3Options = GROUP3OPT_2DENCODING;
    add("Group 3 2D", g32d, 1, kPixelBlackWhite);
    add("Group 4", Page(bits1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4), 1, kPixelBlackWhite);
    TiffPage reversed = Page(bits1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
    // Only the order of bits within the stored bytes changes; the pixels expected stay the same.
    reversed.fillOrder = FILLORDER_LSB2MSB;
    add("Group 4, lowest bit first", reversed, 1, kPixelBlackWhite);
    TiffPage reversedRaw = Page(bits1, PHOTOMETRIC_MINISBLACK);
    reversedRaw.fillOrder = FILLORDER_LSB2MSB;
    add("uncompressed, lowest bit first", reversedRaw, 1, kPixelBlackWhite);

    // Two-bit grey is expected widened to 8 bits, with the levels 0, 85, 170 and 255.
    add("2-bit grey", Page(fixtures::NoiseImage(kWidth, kHeight, 1, 2), PHOTOMETRIC_MINISBLACK), 8, kPixelGray);
    add("4-bit grey, LZW", Page(fixtures::NoiseImage(kWidth, kHeight, 1, 4), PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW),
        4, kPixelGray);
    add("4-bit min-is-white", Page(fixtures::NoiseImage(kWidth, kHeight, 1, 4), PHOTOMETRIC_MINISWHITE), 4, kPixelGray);
    const Image gray8 = fixtures::NoiseImage(kWidth, kHeight, 1, 8);
    TiffPage lzwPredictor = Page(gray8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW);
    // Predictor 2 stores each sample as its difference from the one to its left, which the reading
    // side has to add up again.
    lzwPredictor.predictor = 2;
    // The 27 rows make seven strips, the last with 3 rows, so a short final strip is covered too.
    lzwPredictor.rowsPerStrip = 4;
    add("8-bit grey, LZW with predictor, strips of 4", lzwPredictor, 8, kPixelGray);
    add("8-bit min-is-white, Deflate", Page(gray8, PHOTOMETRIC_MINISWHITE, COMPRESSION_ADOBE_DEFLATE), 8, kPixelGray);
    TiffPage gray16 = Page(fixtures::NoiseImage(kWidth, kHeight, 1, 16), PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW);
    gray16.predictor = 2;
    add("16-bit grey, LZW with predictor", gray16, 16, kPixelGray);
    TiffPage grayAlpha = Page(fixtures::NoiseImage(kWidth, kHeight, 2, 8), PHOTOMETRIC_MINISBLACK);
    // Marks the second channel as alpha not yet multiplied into the grey. Composing it over white
    // may round differently by one level, hence the tolerance below.
    grayAlpha.extraSample = EXTRASAMPLE_UNASSALPHA;
    add("8-bit grey with alpha", grayAlpha, 8, kPixelGray, 1);
    TiffPage tiledGray = Page(gray8, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS);
    // The 45 x 27 page takes 3 x 2 tiles. The last column uses 13 of its 16 pixels and the last
    // row 11 of 16; the rest is padding that must not reach the bitmap.
    tiledGray.tileSize = 16;
    add("8-bit grey in 16 x 16 tiles", tiledGray, 8, kPixelGray);

    for (int bits : {1, 2, 4, 8}) {
        TiffPage palette = Page(fixtures::NoiseImage(kWidth, kHeight, 1, bits), PHOTOMETRIC_PALETTE);
        palette.palette = TestPalette(1 << bits);
        // Indexed by bit depth, so the slots for depths outside the loop are just fillers. Variant
        // keeps only the pointer, which stays valid because string literals last for the whole
        // run.
        static const char* names[] = {"", "palette 1-bit", "palette 2-bit", "", "palette 4-bit", "", "",
                                      "", "palette 8-bit"};
        // Two-bit indices are expected in a 4-bit bitmap, unlike the PNG reader's 8.
        add(names[bits], palette, bits == 2 ? 4 : bits, kPixelPalette);
    }

    const Image rgb8 = fixtures::NoiseImage(kWidth, kHeight, 3, 8);
    add("RGB 8, contiguous", Page(rgb8, PHOTOMETRIC_RGB, COMPRESSION_LZW), 24, kPixelRgb);
    TiffPage separate = Page(rgb8, PHOTOMETRIC_RGB, COMPRESSION_PACKBITS);
    // Red, green and blue are stored apart, so the reader has to interleave them into 24-bit
    // pixels.
    separate.planar = PLANARCONFIG_SEPARATE;
    add("RGB 8, separate planes", separate, 24, kPixelRgb);
    TiffPage separateTiles = separate;
    // Two tiles cover each plane, so the page has six, and both the plane and the position must be
    // right for each.
    separateTiles.tileSize = 32;
    add("RGB 8, separate planes in tiles", separateTiles, 24, kPixelRgb);
    add("RGB 16", Page(fixtures::NoiseImage(kWidth, kHeight, 3, 16), PHOTOMETRIC_RGB), 48, kPixelRgb, 1);
    TiffPage rgba = Page(fixtures::NoiseImage(kWidth, kHeight, 4, 8), PHOTOMETRIC_RGB);
    rgba.extraSample = EXTRASAMPLE_UNASSALPHA;
    add("RGBA, alpha over white", rgba, 24, kPixelRgb, 1);
    // A row holds 135 samples of 4 bits, or 67.5 bytes, so it ends with half a byte of padding
    // before the next row starts.
    TiffPage rgb4 = Page(fixtures::NoiseImage(kWidth, kHeight, 3, 4), PHOTOMETRIC_RGB);
    add("RGB 4 bits", rgb4, 24, kPixelRgb, 1);
    TiffPage rgb2 = Page(fixtures::NoiseImage(kWidth, kHeight, 3, 2), PHOTOMETRIC_RGB);
    add("RGB 2 bits", rgb2, 24, kPixelRgb, 1);

    // Smooth content suits JPEG, which would blur noise far beyond any useful tolerance. The
    // limits of 10 and 6 allow for the loss that remains.
    TiffPage jpegRgb = Page(fixtures::SmoothImage(kWidth, kHeight, 3, 8), PHOTOMETRIC_RGB, COMPRESSION_JPEG);
    jpegRgb.jpegYCbCr = true;
    // Strips of JPEG data need a height that is a multiple of the coding block's, and 16 fits with
    // or without vertical subsampling. The second strip has the remaining 11 rows.
    jpegRgb.rowsPerStrip = 16;
    add("JPEG YCbCr", jpegRgb, 24, kPixelRgb, 10);
    TiffPage jpegGray = Page(fixtures::SmoothImage(kWidth, kHeight, 1, 8), PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG);
    jpegGray.rowsPerStrip = 16;
    add("JPEG grey", jpegGray, 8, kPixelGray, 6);
    // The test checks only page count, depth and type for this one and skips its colours, so the
    // tolerance given here has no effect.
    TiffPage ycbcrRaw = Page(fixtures::SmoothImage(kWidth, kHeight, 3, 8), PHOTOMETRIC_YCBCR);
    add("uncompressed YCbCr, through RGBA", ycbcrRaw, 24, kPixelRgb, 0);
    return v;
}

TEST(TiffReader, ReadsEveryVariantInItsNaturalType) {
    for (const Variant& v : Variants()) {
        SCOPED_TRACE(v.name);
        Bytes tiff;
        try {
            tiff = fixtures::WriteTiff({v.page});
        } catch (const std::exception& e) {
            // A page that cannot be written counts as a failure, yet the remaining variants still
            // run.
            ADD_FAILURE() << e.what();
            continue;
        }
        Decoded page(tiff);
        // A page that fails to load ends the whole test here, whereas the expectations after it
        // let the loop go on.
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(page.pages, 1);
        EXPECT_EQ(DIB_Depth(page.dib), v.depth);
        EXPECT_EQ(DIB_PixelType(page.dib), v.pixelType);
        if (v.page.photometric == PHOTOMETRIC_YCBCR && v.page.compression == COMPRESSION_NONE)
            continue;  // libtiff writes the RGB samples as given: no colour check
        EXPECT_TRUE(MatchesImage(
            page.dib, kWidth, kHeight, [&](int x, int y) { return Expected(v.page, x, y); }, v.tolerance));
    }
}

// Colour samples multiplied by their alpha, as files with associated alpha store them.
Image Premultiplied(Image image) {
    // Alpha is the last channel, so the number of colour channels is also its index.
    const int colours = image.channels - 1, max = image.maxValue();
    // Alpha itself is left as it was. The division truncates: 200 at alpha 128 becomes 25600 / 255
    // = 100. The product is unsigned because 65535 x 65535 fits in 32 bits only without a sign.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < colours; ++c)
                image.at(x, y, c) =
                    std::uint16_t(std::uint32_t(image.at(x, y, c)) * image.at(x, y, colours) / std::uint32_t(max));
    return image;
}

// Transparent pixels show the paper, white, whether the alpha is associated or not.
TEST(TiffReader, AlphaIsLaidOnWhite) {
    const struct {
        const char* name;
        int channels, bits;
        std::uint16_t extra;
    } cases[] = {
        {"grey, associated", 2, 8, EXTRASAMPLE_ASSOCALPHA},
        {"RGB, associated", 4, 8, EXTRASAMPLE_ASSOCALPHA},
        {"RGB 16, associated", 4, 16, EXTRASAMPLE_ASSOCALPHA},
        {"RGB 16, unassociated", 4, 16, EXTRASAMPLE_UNASSALPHA},
        {"grey 16, unassociated", 2, 16, EXTRASAMPLE_UNASSALPHA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Image noise = fixtures::NoiseImage(kWidth, kHeight, c.channels, c.bits);
        const bool associated = c.extra == EXTRASAMPLE_ASSOCALPHA;
        // The file gets the premultiplied samples while the check below uses the original noise,
        // so a reader that applied associated alpha a second time would come out too dark.
        TiffPage page = Page(associated ? Premultiplied(noise) : noise,
                             c.channels == 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB, COMPRESSION_LZW);
        page.extraSample = c.extra;
        Decoded decoded(fixtures::WriteTiff({page}));
        ASSERT_NE(decoded.dib, nullptr) << decoded.error.text;
        // Over white, both forms come to the unassociated colour composed with its alpha.
        EXPECT_TRUE(MatchesImage(
            decoded.dib, kWidth, kHeight, [&](int x, int y) { return ImageRgb(noise, x, y); }, 2));
    }
}

// A one-strip TIFF of samples libtiff takes as given (in host order for whole bytes),
// written through a scratch file: the fixture writer knows only 1 to 16-bit integers.
Bytes RawSampleTiff(int width, int height, int spp, int bits, std::uint16_t format, std::uint16_t photometric,
                    const std::vector<std::uint8_t>& samples, double minValue = 0, double maxValue = 0) {
    const std::string path = fixtures::TempPath("raw-samples.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return {};
    // The layout fields come before the data because libtiff refuses to change them once writing
    // has begun.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Makes the whole page a single strip, which is why one write to strip 0 is enough.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // With the default 0 and 0 the range tags are left out, so the reader has to assume a range of
    // its own.
    if (maxValue > minValue) {
        // These values pass through a variable argument list from which libtiff takes a double, so
        // the parameters must keep that type.
        TIFFSetField(tif, TIFFTAG_SMINSAMPLEVALUE, minValue);
        TIFFSetField(tif, TIFFTAG_SMAXSAMPLEVALUE, maxValue);
    }
    // libtiff takes a non-const buffer and may alter it while encoding, so it gets a copy of the
    // caller's samples.
    std::vector<std::uint8_t> strip = samples;
    TIFFWriteEncodedStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
    // Closing writes the directory, so the file can be read back only after this.
    TIFFClose(tif);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Bytes bytes;
    // A failed open gives no bytes, as f is tested first. The int type keeps EOF apart from the
    // byte 255.
    for (int c; f && (c = std::fgetc(f)) != EOF;)
        bytes.push_back(std::uint8_t(c));
    if (f)
        std::fclose(f);
    std::remove(path.c_str());
    return bytes;
}

// Adds the value's bytes as they lie in memory, so the type of the argument sets the sample width.
// Callers cast to the exact type their bit depth needs.
template <typename T>
void Append(std::vector<std::uint8_t>& out, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// A level from 0 to 255 for each sample, which every form below stores exactly.
int Level(int x, int y, int c) { return (x * 29 + y * 71 + c * 113) % 256; }

// Samples of depths and kinds a bitmap cannot hold come out scaled to 8 bits.
TEST(TiffReader, WideAndUnusualSamplesAreScaledToEightBits) {
    constexpr int w = 11, h = 5;
    using Sample = std::function<void(std::vector<std::uint8_t>&, int level)>;
    const struct {
        const char* name;
        int spp, bits;
        std::uint16_t format;
        // Appends one sample standing for a level from 0 to 255 in the case's own format. The
        // unsigned 32-bit form repeats the byte, so 200 becomes 0xC8C8C8C8, exactly 200/255 of the
        // maximum. The signed forms use only the range from 0 to the positive maximum.
        Sample put;
        // Equal values mean no range tags. Only the float case with levels up to 255 sets them,
        // since the other float cases keep within 0 to 1.
        double minValue, maxValue;
    } cases[] = {
        {"32-bit unsigned grey", 1, 32, SAMPLEFORMAT_UINT,
         [](auto& o, int v) { Append(o, std::uint32_t(v) * 0x01010101u); }, 0, 0},
        {"24-bit unsigned RGB", 3, 24, SAMPLEFORMAT_UINT,
         [](auto& o, int v) {
             // Three equal bytes read the same in either byte order, so this width needs no host
             // type.
             for (int i = 0; i < 3; ++i)
                 o.push_back(std::uint8_t(v));
         },
         0, 0},
        {"32-bit signed grey", 1, 32, SAMPLEFORMAT_INT,
         [](auto& o, int v) { Append(o, std::int32_t(std::int64_t(v) * 2147483647 / 255)); }, 0, 0},
        {"16-bit signed RGB", 3, 16, SAMPLEFORMAT_INT, [](auto& o, int v) { Append(o, std::int16_t(v * 32767 / 255)); },
         0, 0},
        {"float grey, 0 to 1", 1, 32, SAMPLEFORMAT_IEEEFP, [](auto& o, int v) { Append(o, float(v) / 255.0f); }, 0, 0},
        {"float RGB, 0 to 255 by the range tags", 3, 32, SAMPLEFORMAT_IEEEFP,
         [](auto& o, int v) { Append(o, float(v)); }, 0, 255},
        {"double grey", 1, 64, SAMPLEFORMAT_IEEEFP, [](auto& o, int v) { Append(o, double(v) / 255.0); }, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> samples;
        // Rows, then pixels, then channels: the order of a contiguous strip, which RawSampleTiff
        // declares.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int s = 0; s < c.spp; ++s)
                    c.put(samples, Level(x, y, s));
        Decoded page(RawSampleTiff(w, h, c.spp, c.bits, c.format, c.spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB,
                                   samples, c.minValue, c.maxValue));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        // The bitmap depth follows the number of samples and not their width.
        EXPECT_EQ(DIB_Depth(page.dib), c.spp == 1 ? 8 : 24);
        EXPECT_TRUE(MatchesImage(
            page.dib, w, h,
            [&](int x, int y) {
                if (c.spp == 1)
                    return Gray8(Level(x, y, 0));
                return Rgb8{std::uint8_t(Level(x, y, 0)), std::uint8_t(Level(x, y, 1)), std::uint8_t(Level(x, y, 2))};
            },
            1));
    }
}

TEST(TiffReader, TwelveBitSamplesAreScaledToEightBits) {
    constexpr int w = 7, h = 3;
    for (int spp : {1, 3}) {
        SCOPED_TRACE(spp);
        std::vector<std::uint8_t> samples;
        std::uint32_t bits = 0;
        int pending = 0;
        auto value12 = [](int x, int y, int c) { return (x * 587 + y * 1301 + c * 911) % 4096; };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < spp; ++c) {
                    // Packs the highest bits first. From an empty state 0xABC gives the byte 0xAB
                    // and leaves 4 bits pending; the next value makes 16, so two bytes come out
                    // and nothing is left. Older bits higher in the word are dropped by the byte
                    // cast.
                    bits = bits << 12 | std::uint32_t(value12(x, y, c));
                    for (pending += 12; pending >= 8; pending -= 8)
                        samples.push_back(std::uint8_t(bits >> (pending - 8)));
                }
            // A grey row has 7 x 12 = 84 bits and is padded to 11 bytes; an RGB row has 252 and is
            // padded to 32.
            if (pending)  // rows start on a byte
                samples.push_back(std::uint8_t(bits << (8 - pending)));
            // Resetting the count is enough, as later shifts move the old bits above those still
            // to be read.
            pending = 0;
        }
        Decoded page(RawSampleTiff(w, h, spp, 12, SAMPLEFORMAT_UINT,
                                   spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB, samples));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        // Rounds against the 12-bit maximum: the sample 587 gives (149685 + 2047) / 4095 = 37.
        auto level = [&](int x, int y, int c) { return std::uint8_t((value12(x, y, c) * 255 + 2047) / 4095); };
        EXPECT_TRUE(MatchesImage(
            page.dib, w, h,
            [&](int x, int y) {
                return spp == 1 ? Gray8(level(x, y, 0)) : Rgb8{level(x, y, 0), level(x, y, 1), level(x, y, 2)};
            },
            1));
    }
}

// L*a*b* pages to sRGB: white, black, a neutral grey and sRGB's pure red (under D50).
TEST(TiffReader, LabPagesBecomeRgb) {
    const struct {
        double l, a, b;
        Rgb8 rgb;
    } colours[] = {{100, 0, 0, {255, 255, 255}},
                   {0, 0, 0, {0, 0, 0}},
                   {50, 0, 0, {119, 119, 119}},
                   {54.29, 80.81, 69.89, {255, 0, 0}}};
    const struct {
        const char* name;
        std::uint16_t photometric;
        int bits;
    } forms[] = {{"ICC 8-bit", PHOTOMETRIC_ICCLAB, 8},
                 {"ICC 16-bit", PHOTOMETRIC_ICCLAB, 16},
                 {"CIE 16-bit", PHOTOMETRIC_CIELAB, 16},
                 {"CIE 8-bit", PHOTOMETRIC_CIELAB, 8}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        std::vector<std::uint8_t> samples;
        for (const auto& c : colours) {
            // Spreads lightness over the full unsigned range: 50 becomes 127.5, stored as 128, in
            // 8 bits and 32768 in 16.
            const double lightness = c.l / 100.0 * (f.bits == 8 ? 255 : 65535);
            if (f.bits == 8) {
                samples.push_back(std::uint8_t(std::lround(lightness)));
                // The ICC form shifts a and b up by 128, while the CIE form stores them signed,
                // with the mask giving the two's complement byte. A neutral 0 is therefore 128 in
                // one and 0 in the other.
                for (double ab : {c.a, c.b})
                    samples.push_back(
                        std::uint8_t(std::lround(f.photometric == PHOTOMETRIC_ICCLAB ? ab + 128 : ab) & 0xFF));
            } else {
                Append(samples, std::uint16_t(std::lround(lightness)));
                // Same scheme with 256 steps to a unit: a = 80.81 becomes 20687 in the CIE form
                // and 53455 in the ICC form.
                for (double ab : {c.a, c.b})
                    Append(samples, std::uint16_t(
                                        std::lround(f.photometric == PHOTOMETRIC_ICCLAB ? ab * 256 + 32768 : ab * 256) &
                                        0xFFFF));
            }
        }
        // The page is one row with a pixel for each colour, so x indexes the table directly. The
        // tolerance of 4 leaves room for the coarse steps of the 8-bit forms.
        Decoded page(RawSampleTiff(4, 1, 3, f.bits, SAMPLEFORMAT_UINT, f.photometric, samples));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_TRUE(MatchesImage(
            page.dib, 4, 1, [&](int x, int) { return colours[x].rgb; }, 4));
    }
}

TEST(TiffReader, SixteenBitSamplesStayExact) {
    const Image gray = fixtures::NoiseImage(kWidth, kHeight, 1, 16);
    const Image rgb = fixtures::NoiseImage(kWidth, kHeight, 3, 16);
    Decoded grayPage(fixtures::WriteTiff({Page(gray, PHOTOMETRIC_MINISBLACK)}));
    Decoded rgbPage(fixtures::WriteTiff({Page(rgb, PHOTOMETRIC_RGB)}));
    ASSERT_NE(grayPage.dib, nullptr);
    ASSERT_NE(rgbPage.dib, nullptr);
    // Takes a spread of pixels rather than all. Exact equality would fail if the samples had been
    // reduced to 8 bits on the way.
    for (int y = 0; y < kHeight; y += 5)
        for (int x = 0; x < kWidth; x += 3) {
            EXPECT_EQ(fixtures::Sample16(grayPage.dib, x, y, 0), gray.at(x, y));
            EXPECT_EQ(fixtures::Sample16(rgbPage.dib, x, y, 0), rgb.at(x, y, 2));  // blue first
            EXPECT_EQ(fixtures::Sample16(rgbPage.dib, x, y, 2), rgb.at(x, y, 0));
        }
}

TEST(TiffReader, CmykAndCmyKeepTheirInks) {
    for (int channels : {4, 3}) {
        SCOPED_TRACE(channels == 4 ? "CMYK" : "CMY");
        const Image inks = fixtures::NoiseImage(kWidth, kHeight, channels, 8);
        Decoded page(fixtures::WriteTiff({Page(inks, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW)}));
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_PixelType(page.dib), channels == 4 ? kPixelCmyk : kPixelCmy);
        // Declared after page, so it is destroyed before page frees the bitmap.
        platform::LockedBlock lock(page.dib);
        // Counting gives one failure per page instead of one per sample. The inks are compared in
        // file order, without the blue-first swap of RGB bitmaps.
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int k = 0; k < channels; ++k)
                    wrong += DIB_RowPointer(page.dib, y)[channels * x + k] != inks.at(x, y, k);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(TiffReader, OldStyleJpeg) {
    const Image image = fixtures::SmoothImage(64, 48, 3, 8);
    fixtures::JpegOptions options;
    options.quality = 95;
    // The size is passed beside the JPEG bytes and has to agree with the image encoded in them.
    const Bytes tiff = fixtures::WriteOldJpegTiff(fixtures::WriteJpeg(image, options), 64, 48);
    Decoded page(tiff);
    ASSERT_NE(page.dib, nullptr) << page.error.text;
    EXPECT_EQ(DIB_Depth(page.dib), 24);
    EXPECT_TRUE(MatchesImage(
        page.dib, 64, 48, [&](int x, int y) { return ImageRgb(image, x, y); }, 12));
}

// Each orientation must show stored pixel (sx, sy) where the tag puts it; the reference is
// the same page read with orientation 1. YCbCr takes the RGBA road, RGB the natural one.
TEST(TiffReader, OrientationTagTurnsThePage) {
    // Unequal sides make a missed exchange of width and height show up as a size error.
    const int w = 5, h = 3;
    for (std::uint16_t photometric : {PHOTOMETRIC_RGB, PHOTOMETRIC_YCBCR}) {
        SCOPED_TRACE(photometric == PHOTOMETRIC_RGB ? "natural" : "through RGBA");
        TiffPage page = Page(fixtures::NoiseImage(w, h, 3, 8), photometric);
        // The two resolutions differ as well, so a turn that swaps the axes but not the
        // resolutions is caught.
        page.xResolution = 300;
        page.yResolution = 150;
        Decoded reference(fixtures::WriteTiff({page}));
        ASSERT_NE(reference.dib, nullptr) << reference.error.text;
        for (int orientation = 2; orientation <= 8; ++orientation) {
            SCOPED_TRACE(orientation);
            // The stored samples stay the same, so any change in the result comes from the tag
            // alone.
            page.orientation = std::uint16_t(orientation);
            Decoded turned(fixtures::WriteTiff({page}));
            ASSERT_NE(turned.dib, nullptr) << turned.error.text;
            const bool transposed = orientation >= 5;
            EXPECT_EQ(DIB_XResolution(turned.dib), transposed ? 150 : 300);
            EXPECT_TRUE(MatchesImage(turned.dib, transposed ? h : w, transposed ? w : h, [&](int dx, int dy) {
                int sx = dx, sy = dy;
                // Finds the stored pixel behind a shown one. For orientation 6, shown (0, 0) is
                // stored (0, 2): the bottom left corner comes to the top left in a quarter turn
                // clockwise.
                switch (orientation) {
                case 2:
                    sx = w - 1 - dx;
                    break;
                case 3:
                    sx = w - 1 - dx;
                    sy = h - 1 - dy;
                    break;
                case 4:
                    sy = h - 1 - dy;
                    break;
                case 5:
                    // A mirror along the main diagonal: the coordinates simply change places.
                    sx = dy;
                    sy = dx;
                    break;
                case 6:
                    sx = dy;
                    sy = h - 1 - dx;
                    break;
                case 7:
                    // A mirror along the other diagonal: shown (0, 0) is stored (4, 2).
                    sx = w - 1 - dy;
                    sy = h - 1 - dx;
                    break;
                case 8:
                    // A quarter turn anticlockwise: shown (0, 0) is stored (4, 0), the top right
                    // corner.
                    sx = w - 1 - dy;
                    sy = dx;
                    break;
                }
                // Reading from the decoded reference instead of the noise allows an exact match
                // for YCbCr too, with no colour conversion in the test.
                return fixtures::PixelRgb(reference.dib, sx, sy);
            }));
        }
    }
}

TEST(TiffReader, ResolutionInInchesCentimetresOrNone) {
    const struct {
        std::uint16_t unit;
        float x, y;
        // Expected in dots per inch: 118.11 per centimetre x 2.54 is 299.9994, within the 0.01
        // allowed. Without a unit the numbers give no physical size, so 0 is expected.
        double wantX, wantY;
    } cases[] = {
        {RESUNIT_INCH, 300, 200, 300, 200},
        {RESUNIT_CENTIMETER, 118.11f, 118.11f, 300, 300},
        {RESUNIT_NONE, 300, 300, 0, 0},
        {RESUNIT_INCH, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        TiffPage page = Page(fixtures::NoiseImage(8, 8, 1, 1), PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4);
        page.resolutionUnit = c.unit;
        page.xResolution = c.x;
        page.yResolution = c.y;
        Decoded decoded(fixtures::WriteTiff({page}));
        ASSERT_NE(decoded.dib, nullptr);
        EXPECT_NEAR(DIB_XResolution(decoded.dib), c.wantX, 0.01) << "unit " << c.unit;
        EXPECT_NEAR(DIB_YResolution(decoded.dib), c.wantY, 0.01) << "unit " << c.unit;
    }
}

TEST(TiffReader, EveryPageOfAMultiPageFile) {
    // The pages differ in size, depth and compression, so loading the wrong one cannot pass.
    std::vector<TiffPage> pages = {
        Page(fixtures::NoiseImage(30, 20, 1, 1), PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4),
        Page(fixtures::NoiseImage(17, 11, 1, 8), PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW),
        Page(fixtures::NoiseImage(9, 40, 3, 8), PHOTOMETRIC_RGB),
    };
    const Bytes tiff = fixtures::WriteTiff(pages);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Decoded page(tiff, i);
        EXPECT_EQ(page.pages, 3);
        // No assertion is needed before this, as MatchesImage reports a null bitmap as a failure.
        EXPECT_TRUE(MatchesImage(page.dib, pages[std::size_t(i)].image.width, pages[std::size_t(i)].image.height,
                                 [&](int x, int y) { return Expected(pages[std::size_t(i)], x, y); }));
    }
    // Pages count from 0, so 3 is the first index past the end.
    Decoded beyond(tiff, 3, "three.tif");
    EXPECT_EQ(beyond.dib, nullptr);
    EXPECT_EQ(beyond.error.code, kErrReadingFile);
    EXPECT_EQ(beyond.error.text, "three.tif: there is no page 3 (pages 0 to 2)");
}

TEST(TiffReader, LibtiffErrorsBecomeCode41WithItsMessage) {
    const Bytes good =
        fixtures::WriteTiff({Page(fixtures::NoiseImage(40, 40, 1, 8), PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW)});
    Bytes badDirectory = good;
    // Bytes 4 to 7 hold the directory offset, lowest byte first, so it becomes at least 16777215.
    // The byte-order mark and version before it stay intact.
    badDirectory[4] = badDirectory[5] = badDirectory[6] = 0xFF;  // first IFD far past the end
    Bytes badStrip = good;
    // Starts after the 8-byte header, so the directory can still be found and the failure comes
    // from decoding.
    for (std::size_t i = 8; i < 40; ++i)
        badStrip[i] = 0xFF;  // LZW codes past the table
    // The byte-order mark is right but the version is not. Expecting the TIFF error code means
    // such a file must still go to the TIFF reader.
    Bytes notTiff = {'I', 'I', 'x', 'y', 0, 0, 0, 0};
    for (const Bytes* bytes : {&badDirectory, &badStrip, &notTiff}) {
        Decoded page(*bytes, 0, "bad.tif");
        EXPECT_EQ(page.dib, nullptr);
        EXPECT_EQ(page.error.code, kErrTiff);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(page.error.text.rfind("bad.tif: ", 0), 0u) << page.error.text;
        // The prefix has 9 characters, so at least 4 more must follow it.
        EXPECT_GT(page.error.text.size(), 12u) << page.error.text;
    }
}

TEST(TiffReader, HugeClaimedSizeFailsBeforeAllocating) {
    TiffPage page = Page(fixtures::NoiseImage(8, 8, 1, 8), PHOTOMETRIC_MINISBLACK);
    Bytes tiff = fixtures::WriteTiff({page});
    // Patch ImageWidth (256) and ImageLength (257) to 60000.
    const std::uint32_t ifd = tiff[4] | tiff[5] << 8 | tiff[6] << 16 | std::uint32_t(tiff[7]) << 24;
    // The directory begins with a 2-byte count of its entries.
    const int entries = tiff[ifd] | tiff[ifd + 1] << 8;
    for (int entry = 0; entry < entries; ++entry) {
        // Each entry takes 12 bytes: tag 2, type 2, count 4 and value 4, which puts the value at
        // offset 8.
        std::uint8_t* e = tiff.data() + ifd + 2 + 12 * entry;
        const int tag = e[0] | e[1] << 8;
        if (tag != 256 && tag != 257)
            continue;
        // Clearing all four bytes makes the patch work for a 16-bit or a 32-bit value. 60000 is
        // 0xEA60, so 0x60 goes first and 0xEA second.
        std::memset(e + 8, 0, 4);
        e[8] = 60000 & 0xFF;
        e[9] = 60000 >> 8;
    }
    Decoded decoded(tiff);
    EXPECT_EQ(decoded.dib, nullptr);
    // At 8 bits the claimed page needs 3.6 billion bytes against a limit of 1073741824. This code,
    // not the TIFF one, shows that the size was refused before libtiff met the missing data.
    EXPECT_EQ(decoded.error.code, kErrReadingFile);
    EXPECT_NE(decoded.error.text.find("larger than 1 GiB"), std::string::npos) << decoded.error.text;
}

}  // namespace

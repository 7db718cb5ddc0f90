// bomb_test.cpp — tiny files that claim enormous pages. Each reader refuses them with 45 from
// the declared size alone: the load runs in a child process whose address space is capped
// well below the claimed page, so a reader that allocated (or decoded) first would fail
// with another code or die. Under AddressSanitizer the cap is left off, as the sanitizer
// reserves terabytes of shadow memory; the code is still checked there.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "reader_test_support.h"
#include "tests/fixtures/pdf_writer.h"
#include "toolkit/error_state.h"

namespace {

using fixtures::Bytes;

constexpr std::uint32_t kClaimedSide = 100000;
constexpr std::uint16_t kGifLargestSide = 65535;
constexpr std::size_t kHeadroomBytes = std::size_t{512} << 20;
constexpr int kLoadedAPage = 200;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCapAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCapAddressSpace = false;
#else
constexpr bool kCapAddressSpace = true;
#endif
#else
constexpr bool kCapAddressSpace = true;
#endif

void PutBE32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}
void PutLE32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

Bytes PngBomb() {
    Bytes png = fixtures::WritePng(fixtures::BlankImage(1, 1, 1, 8));
    constexpr std::size_t kIhdrType = 12, kIhdrData = 16, kIhdrCrc = 29;
    PutBE32(png, kIhdrData, kClaimedSide);
    PutBE32(png, kIhdrData + 4, kClaimedSide);
    PutBE32(png, kIhdrCrc, std::uint32_t(crc32(0, png.data() + kIhdrType, 17)));
    return png;
}

// A chunk before the image data whose length claims 1.7 GB of a 68-byte file (found by the
// PNG fuzz target: libpng allocated the chunk whole before reading it). `tail` bytes of the
// chunk follow its length and type; the file ends there.
Bytes PngChunkBomb(std::size_t tail = 4) {
    Bytes png = fixtures::WritePng(fixtures::BlankImage(5, 4, 4, 16));
    constexpr std::size_t kFirstChunkAfterHeader = 33;
    png.resize(kFirstChunkAfterHeader);
    const Bytes chunk = {0x69, 0x43, 0x43, 0x50, 'i', 'T', 'X', 't', 0x82, 0, 0, 0};
    png.insert(png.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(8 + tail));
    return png;
}

Bytes BmpBomb() {
    fixtures::BmpOptions options;
    options.depth = 24;
    Bytes bmp = fixtures::WriteBmp(fixtures::BlankImage(1, 1, 3, 8), options);
    constexpr std::size_t kWidth = 18, kHeight = 22;
    PutLE32(bmp, kWidth, kClaimedSide);
    PutLE32(bmp, kHeight, kClaimedSide);
    return bmp;
}

Bytes GifBomb() {
    fixtures::GifOptions options;
    options.palette = {{0, 0, 0}, {255, 255, 255}};
    options.screenWidth = options.screenHeight = kGifLargestSide;
    return fixtures::WriteGif(fixtures::BlankImage(1, 1, 1, 1), options);
}

const std::string kMegabyteOfZeros(std::size_t{1} << 20, '\0');

// A grey TIFF of one Deflate strip holding `data`.
Bytes GreyDeflateTiff(std::uint32_t width, std::uint32_t height, const std::string& data) {
    const std::string strip = Flate(data);
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    constexpr std::uint32_t kHeaderBytes = 8;
    const Entry entries[] = {{256, kLong, width}, {257, kLong, height}, {258, kShort, 8},
                             {259, kShort, 8},    {262, kShort, 1},     {273, kLong, kHeaderBytes},
                             {277, kShort, 1},    {278, kLong, height}, {279, kLong, std::uint32_t(strip.size())}};
    const std::string head("II\x2a\0\0\0\0\0", kHeaderBytes);
    Bytes tiff(head.begin(), head.end());
    tiff.reserve(kHeaderBytes + strip.size() + 1 + 2 + std::size(entries) * 12 + 4);
    tiff.insert(tiff.end(), strip.begin(), strip.end());
    if (tiff.size() % 2)
        tiff.push_back(0);
    const auto ifd = std::uint32_t(tiff.size());
    PutLE32(tiff, 4, ifd);
    auto put16 = [&](std::uint16_t v) {
        tiff.push_back(std::uint8_t(v));
        tiff.push_back(std::uint8_t(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(std::uint16_t(v));
        put16(std::uint16_t(v >> 16));
    };
    put16(std::uint16_t(std::size(entries)));
    for (const Entry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        put32(e.value);
    }
    put32(0);
    return tiff;
}

// The claimed pages hold a megabyte of zeros: a thousandth of what they claim.
Bytes TiffBomb() { return GreyDeflateTiff(kClaimedSide, kClaimedSide, kMegabyteOfZeros); }

Bytes GreyFlatePdf(std::uint32_t width, std::uint32_t height, const std::string& data) {
    PdfBuilder builder;
    const std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                             std::to_string(height) +
                             " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>";
    builder.addImagePage(builder.stream(dict, Flate(data)));
    const std::string file = builder.write();
    return Bytes(file.begin(), file.end());
}

Bytes PdfBomb() { return GreyFlatePdf(kClaimedSide, kClaimedSide, kMegabyteOfZeros); }

// The code a load ends with in a child whose address space is capped; kLoadedAPage when
// it gave a page, a signal's number above 128 when it died.
int LoadInCappedChild(const Bytes& bytes) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (kCapAddressSpace) {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + kHeadroomBytes;
            const rlimit limit{cap, cap};
            setrlimit(RLIMIT_AS, &limit);
        }
        const Decoded page(bytes);
        _exit(page.dib ? kLoadedAPage : page.error.code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ReaderBombs, HugeClaimedPagesAreRefusedFromTheirSizeBeforeAnyAllocation) {
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"PNG", PngBomb()}, {"PNG chunk", PngChunkBomb()}, {"BMP", BmpBomb()},
        {"GIF", GifBomb()}, {"TIFF", TiffBomb()},          {"PDF", PdfBomb()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.file.size(), std::size_t{64} << 10);
        EXPECT_EQ(LoadInCappedChild(c.file), kErrReadingFile);
    }
}

// A blank page compresses near a thousandfold (zlib's limit); it is judged by the size it declares,
// which is within the limits, and loads.
TEST(ReaderBombs, BlankPagesThatCompressNearAThousandfoldLoad) {
    constexpr std::uint32_t kSide = 5000;
    const std::string blank(std::size_t{kSide} * kSide, '\xff');
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {{"TIFF", GreyDeflateTiff(kSide, kSide, blank)}, {"PDF", GreyFlatePdf(kSide, kSide, blank)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.file.size() * 500, blank.size());
        const Decoded page(c.file);
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_EQ(DIB_Width(page.dib), int(kSide));
        EXPECT_EQ(fixtures::PixelRgb(page.dib, kSide - 1, kSide - 1), Gray8(255));
    }
}

// The chunk's claim is judged against the file before libpng allocates anything for it (a
// capped address space alone cannot tell: libpng's failed allocation is an error too).
// The second finding: the file ends before the chunk's CRC could even begin.
TEST(ReaderBombs, PngChunkLongerThanTheFileIsRefusedUnread) {
    for (std::size_t tail : {4u, 1u, 0u}) {
        SCOPED_TRACE(tail);
        const Decoded page(PngChunkBomb(tail));
        EXPECT_EQ(page.dib, nullptr);
        EXPECT_EQ(page.error.code, kErrReadingFile);
        EXPECT_NE(page.error.text.find("chunk runs past the end of the file"), std::string::npos) << page.error.text;
    }
}

// A small page whose compressed data decodes to far more than the page: the page comes out
// at its declared size, from the data's first rows.
TEST(ReaderBombs, DataDecodingPastTheDeclaredSizeStopsThere) {
    constexpr std::uint32_t kSide = 4;
    std::string data(std::size_t{1} << 20, '\x80');
    data.replace(0, kSide * kSide, kSide * kSide, '\x10');
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {{"TIFF", GreyDeflateTiff(kSide, kSide, data)}, {"PDF", GreyFlatePdf(kSide, kSide, data)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded page(c.file);
        ASSERT_NE(page.dib, nullptr) << page.error.text;
        EXPECT_TRUE(MatchesImage(page.dib, kSide, kSide, [](int, int) { return Gray8(0x10); }));
    }
}

}  // namespace

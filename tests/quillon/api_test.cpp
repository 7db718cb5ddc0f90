// The five calls of libquillon: statuses, version, the exact copy, releasing, the result
// text and its truncation, pages on two threads at once, and the property listing.
#include <cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/quillon.h"
#include "tests/fixtures/page_maker.h"

namespace {

// Calls the library's C interface with generated pages and checks the status, the output record
// and the JSON result text. Most tests go through process(), which makes the input record from a
// pages::Image and fills an Output that releases its image by itself; tests of unusual arguments
// call Quillon_ProcessPage directly and release by hand. Result text is parsed with cJSON, and
// each parsed tree has to be deleted by the test. The setting lines below switch three options off
// and must leave the pixels unchanged.
constexpr const char* kBridgeLines =
    "_LoadSetting_<PropertyName=\"intelligent_contrast_enabled\" Value=\"0\"/>\r\n"
    "_LoadSetting_<PropertyName=\"intelligent_brightness_enabled\" Value=\"0\"/>\r\n"
    "_LoadSetting_<PropertyName=\"CBinarize.Do_Adv_Clarity.Bool\" Value=\"0\"/>\r\n";

// Owns the image that the library allocates. The record starts zeroed, so the destructor may
// release it even when the call failed or was never made.
struct Output {
    QuillonImage image{};
    char result[2048] = {};
    int status = 0;
    ~Output() { Quillon_ReleaseImage(&image); }
};

// A resultSize below 2048 makes the library see a smaller buffer than there is; a larger one would
// let it write past Output::result. The input record is a local and has to last only for the call.
int process(const char* ops, pages::Image& in, Output& out, int resultSize = 2048) {
    QuillonImage record = in.record();
    out.status = Quillon_ProcessPage(ops, out.result, resultSize, &record, &out.image, 0, 0, 0, 0, 0, 0);
    return out.status;
}

// Compares raw bytes, so pointers and any padding in the record must be zero too.
bool isZeroed(const QuillonImage& r) {
    const QuillonImage zero{};
    return std::memcmp(&r, &zero, sizeof r) == 0;
}

// Gives null for text that is not valid JSON; otherwise the caller owns the tree and must pass it
// to cJSON_Delete.
cJSON* parse(const char* text) { return cJSON_Parse(text); }

// Renders dark text (40) on light paper (225) as an 8-bit grey page, then derives the other depths
// from it: 24 bits by tinting, 1 bit by a threshold at 128. Any other depth asked for returns the
// grey page.
pages::Image textPage(int bpp) {
    pages::Scene scene = pages::blankScene(160, 120);
    pages::addText(scene, 10, 10, 150, 110, 16, 2, 7);
    pages::Image grey = pages::render(
        scene, [](int, int) { return 225.0; }, [](int, int) { return 40.0; }, 4, 1);
    if (bpp == 24)
        return pages::toColour(grey, 0.8, 0.95, 1.0);
    if (bpp == 1) {
        pages::Image bw(grey.width, grey.height, 1);
        // Pixels are packed from the highest bit down, and a set bit means light: x = 10 falls in
        // byte 10 >> 3 = 1 with mask 0x80 >> 2 = 0x20.
        for (int y = 0; y < grey.height; ++y)
            for (int x = 0; x < grey.width; ++x)
                if (grey.grey(x, y) > 128)
                    bw.row(y)[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        return bw;
    }
    return grey;
}

TEST(QuillonRecords, LayoutIsTheInterfaceOne) {
    EXPECT_EQ(sizeof(QuillonInit), 136u);
    EXPECT_EQ(offsetof(QuillonImage, rows), 8u);
    // Callers compiled separately find fields by offset, so a reordered or resized field would
    // break them without a compile error.
    EXPECT_EQ(offsetof(QuillonImage, yDpi) - offsetof(QuillonImage, height), 24u);
}

TEST(QuillonInit, AcceptsOnlyTheRightSize) {
    QuillonInit block{};
    block.size = sizeof block;
    EXPECT_EQ(Quillon_Init(block), 0);
    EXPECT_EQ(Quillon_Init(block), 0) << "may be called again";
    // Any size other than that of the structure is refused with a negative status, smaller ones
    // and zero included.
    block.size = 44;
    EXPECT_LT(Quillon_Init(block), 0);
    block.size = 0;
    EXPECT_LT(Quillon_Init(block), 0);
}

TEST(QuillonGetVersion, WritesAndCutsTheVersion) {
    char text[16];
    EXPECT_EQ(Quillon_GetVersion(text, sizeof text), 5);
    EXPECT_STREQ(text, "1.0.0");
    // The return value counts characters without the terminator: a buffer of 3 holds "1." and
    // returns 2, and a buffer of 1 has room for the terminator alone and returns 0.
    EXPECT_EQ(Quillon_GetVersion(text, 3), 2);
    EXPECT_STREQ(text, "1.");
    EXPECT_EQ(Quillon_GetVersion(text, 1), 0);
    EXPECT_STREQ(text, "");
    EXPECT_LT(Quillon_GetVersion(nullptr, 16), 0);
    EXPECT_LT(Quillon_GetVersion(text, 0), 0);
    EXPECT_LT(Quillon_GetVersion(text, -5), 0);
}

TEST(QuillonProcessPage, StatusesForBadCalls) {
    // Static, so that a lambda without captures can use it; only such lambdas convert to the plain
    // function pointer in the table.
    static unsigned char* nullRow[4] = {nullptr, nullptr, nullptr, nullptr};
    const struct {
        const char* what;
        // Gets a valid record of a 40x30 grey page and breaks it in the way the case names.
        void (*spoil)(QuillonImage&);
        int status;
    } cases[] = {
        {"depth 4", [](QuillonImage& r) { r.bpp = 4; }, QUILLON_ERR_DEPTH},
        {"depth 32",
         [](QuillonImage& r) {
             r.bpp = 32;
             r.samplesPerPixel = 4;
         },
         QUILLON_ERR_DEPTH},
        {"negative dpi", [](QuillonImage& r) { r.xDpi = -1; }, QUILLON_ERR_DPI},
        {"dpi above 100000", [](QuillonImage& r) { r.yDpi = 100001; }, QUILLON_ERR_DPI},
        {"zero width", [](QuillonImage& r) { r.width = 0; }, QUILLON_ERR_SIZE},
        {"negative height", [](QuillonImage& r) { r.height = -3; }, QUILLON_ERR_SIZE},
        {"width above a million", [](QuillonImage& r) { r.width = 1000001; }, QUILLON_ERR_SIZE},
        {"more than 2^31 pixels",
         [](QuillonImage& r) {
             // The width is exactly at its limit, but 1000000 * 3000 = 3,000,000,000 exceeds 2^31
             // = 2,147,483,648. The row length still fits a 40-pixel page, so the size status has
             // to win over the row status.
             r.width = 1000000;
             r.height = 3000;
         },
         QUILLON_ERR_SIZE},
        {"short rows", [](QuillonImage& r) { r.bytesPerRow = r.width - 1; }, QUILLON_ERR_ROWS},
        {"null rows", [](QuillonImage& r) { r.rows = nullptr; }, QUILLON_ERR_ROWS},
        {"a null row",
         [](QuillonImage& r) {
             r.rows = nullRow;
             // Matches the four entries of nullRow, so a walk over the rows stays inside the
             // array.
             r.height = 4;
         },
         QUILLON_ERR_ROWS},
        {"3 samples on grey", [](QuillonImage& r) { r.samplesPerPixel = 3; }, QUILLON_ERR_SAMPLES},
        {"1 sample on colour",
         [](QuillonImage& r) {
             r.bpp = 24;
             // Three times the row length is enough for 24-bit pixels, which leaves the sample
             // count as the only thing wrong.
             r.bytesPerRow *= 3;
         },
         QUILLON_ERR_SAMPLES},
    };
    pages::Image page(40, 30, 8);
    page.fill(200);
    for (const auto& c : cases) {
        QuillonImage in = page.record();
        c.spoil(in);
        QuillonImage out;
        // Filled with a non-zero pattern, so a zeroed record afterwards proves that the failing
        // call cleared it.
        std::memset(&out, 0x5a, sizeof out);
        char result[256];
        EXPECT_EQ(Quillon_ProcessPage("", result, sizeof result, &in, &out, 0, 0, 0, 0, 0, 0), c.status) << c.what;
        EXPECT_TRUE(isZeroed(out)) << c.what;
        cJSON* json = parse(result);
        // A failing call may leave the text empty; if it writes anything, that must parse.
        // cJSON_Delete accepts the null that an empty text gives.
        EXPECT_TRUE(result[0] == '\0' || json) << c.what << ": " << result;
        cJSON_Delete(json);
    }
}

TEST(QuillonProcessPage, StatusesForNullRecordsAndSmallResults) {
    pages::Image page(20, 10, 8);
    QuillonImage in = page.record();
    QuillonImage out{};
    char result[64];
    EXPECT_EQ(Quillon_ProcessPage("", result, sizeof result, nullptr, &out, 0, 0, 0, 0, 0, 0), QUILLON_ERR_NULL_RECORD);
    EXPECT_EQ(Quillon_ProcessPage("", result, sizeof result, &in, nullptr, 0, 0, 0, 0, 0, 0), QUILLON_ERR_NULL_RECORD);
    // The shortest result is "{}" with its terminator, 3 bytes, so all of these sizes are refused.
    for (int size : {-1, 0, 1, 2}) {
        std::memset(result, 'x', sizeof result);
        EXPECT_EQ(Quillon_ProcessPage("", result, size, &in, &out, 0, 0, 0, 0, 0, 0), QUILLON_ERR_RESULT_SIZE) << size;
        EXPECT_TRUE(isZeroed(out));
        // Sizes -1 and 0 offer no byte to write to, so the empty string is expected only from size
        // 1 on.
        if (size >= 1) {
            EXPECT_EQ(result[0], '\0');
        }
    }
    EXPECT_EQ(Quillon_ProcessPage("", nullptr, 100, &in, &out, 0, 0, 0, 0, 0, 0), QUILLON_ERR_RESULT_SIZE);
    EXPECT_EQ(Quillon_ProcessPage("", result, 3, &in, &out, 0, 0, 0, 0, 0, 0), QUILLON_OK);
    EXPECT_STREQ(result, "{}");
    Quillon_ReleaseImage(&out);
}

TEST(QuillonProcessPage, ResampleOnAPageWithoutResolutionIsADpiError) {
    pages::Image page(20, 10, 8, 0);
    Output out;
    EXPECT_EQ(process("resample.dpi=200", page, out), QUILLON_ERR_DPI);
    EXPECT_TRUE(isZeroed(out.image));
    // The same operation on a page of equal size but with a resolution succeeds, which pins the
    // error above on the missing dpi.
    pages::Image withDpi(20, 10, 8, 300);
    Output ok;
    EXPECT_EQ(process("resample.dpi=200", withDpi, ok), QUILLON_OK);
}

TEST(QuillonProcessPage, WithoutOperationsTheOutputIsAnExactCopy) {
    for (int bpp : {1, 8, 24}) {
        pages::Image page = textPage(bpp);
        page.dpi = 240;
        Output out;
        ASSERT_EQ(process(bpp == 1 ? "" : kBridgeLines, page, out), QUILLON_OK) << bpp;
        EXPECT_EQ(out.image.width, page.width);
        EXPECT_EQ(out.image.height, page.height);
        EXPECT_EQ(out.image.bpp, bpp);
        EXPECT_EQ(out.image.xDpi, 240);
        EXPECT_EQ(out.image.yDpi, 240);
        EXPECT_EQ(out.image.bytesPerRow % 4, 0);
        // Output rows are padded to a multiple of 4 bytes, so only the bytes that hold pixels are
        // compared. The sum rounds up: 10 pixels of 1 bit use (10 + 7) / 8 = 2 bytes.
        const int used = (page.width * bpp + 7) / 8;
        for (int y = 0; y < page.height; ++y)
            ASSERT_EQ(std::memcmp(out.image.rows[y], page.row(y), used), 0) << bpp << " row " << y;
    }
}

TEST(QuillonProcessPage, ReadsRowsThroughTheirAddressesWithAnyPadding) {
    pages::Image page = textPage(8);
    // Bottom-up rows with 7 bytes of padding each, as a bitmap in memory might have them.
    const int pitch = page.width + 7;
    std::vector<std::uint8_t> store(static_cast<std::size_t>(pitch) * page.height, 0xee);
    std::vector<unsigned char*> rows(page.height);
    for (int y = 0; y < page.height; ++y) {
        // Row 0 lies last in memory: with 3 rows, y = 0 starts at 2 * pitch and y = 2 at 0. Code
        // that stepped forward from rows[0] by bytesPerRow, instead of reading rows[y], would
        // leave the buffer.
        rows[y] = store.data() + static_cast<std::size_t>(page.height - 1 - y) * pitch;
        std::memcpy(rows[y], page.row(y), page.width);
    }
    QuillonImage in = page.record();
    in.rows = rows.data();
    in.bytesPerRow = pitch;
    QuillonImage out{};
    char result[512];
    ASSERT_EQ(Quillon_ProcessPage(kBridgeLines, result, sizeof result, &in, &out, 0, 0, 0, 0, 0, 0), 0);
    for (int y = 0; y < page.height; ++y)
        ASSERT_EQ(std::memcmp(out.rows[y], page.row(y), page.width), 0) << y;
    Quillon_ReleaseImage(&out);
}

TEST(QuillonReleaseImage, SafeOnAZeroedRecordAndTwice) {
    QuillonImage zero{};
    Quillon_ReleaseImage(&zero);
    EXPECT_TRUE(isZeroed(zero));
    Quillon_ReleaseImage(nullptr);
    pages::Image page = textPage(24);
    QuillonImage in = page.record(), out{};
    char result[512];
    ASSERT_EQ(Quillon_ProcessPage("", result, sizeof result, &in, &out, 0, 0, 0, 0, 0, 0), 0);
    Quillon_ReleaseImage(&out);
    EXPECT_TRUE(isZeroed(out));
    // The first release zeroed the record, so the second one finds nothing to free and must leave
    // it zeroed.
    Quillon_ReleaseImage(&out);
    EXPECT_TRUE(isZeroed(out));
}

TEST(QuillonResult, ReportsOutputBlankPageEngineAndWarnings) {
    pages::Image page = textPage(8);
    Output out;
    // The text mixes a valid setting, an unknown property and a value out of range. The last two
    // must not fail the call; they come back as warnings in the order they were written.
    ASSERT_EQ(process("output=bw desk=1 brightness=400", page, out), 0);
    cJSON* root = parse(out.result);
    ASSERT_TRUE(root) << out.result;
    cJSON* side = cJSON_GetObjectItemCaseSensitive(root, "Front Side");
    ASSERT_TRUE(side);
    cJSON* output = cJSON_GetObjectItemCaseSensitive(side, "Output");
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(output, "Bpp")->valueint, 1);
    EXPECT_EQ(cJSON_GetObjectItemCaseSensitive(output, "Width")->valueint, page.width);
    cJSON* blank = cJSON_GetObjectItemCaseSensitive(side, "Blank Page");
    EXPECT_TRUE(cJSON_IsFalse(cJSON_GetObjectItemCaseSensitive(blank, "Page is Blank")));
    cJSON* warnings = cJSON_GetObjectItemCaseSensitive(side, "Warnings");
    ASSERT_EQ(cJSON_GetArraySize(warnings), 2);
    EXPECT_STREQ(cJSON_GetArrayItem(warnings, 0)->valuestring, "unknown property 'desk'");
    EXPECT_STREQ(cJSON_GetArrayItem(warnings, 1)->valuestring, "brightness: 400 is outside -100..100");
    cJSON* engine = cJSON_GetObjectItemCaseSensitive(root, "Engine");
    EXPECT_STREQ(cJSON_GetObjectItemCaseSensitive(engine, "Version")->valuestring, "1.0.0");
    EXPECT_TRUE(cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(engine, "Milliseconds")));
    // This member marks a shortened result, so it must be absent when everything fitted.
    EXPECT_FALSE(cJSON_HasObjectItem(root, "Truncated"));
    cJSON_Delete(root);
}

TEST(QuillonResult, AlwaysFitsAndStaysValidJson) {
    // Forty warnings of 27 or 28 characters, with quotes and commas, come to about 1,230 bytes of
    // JSON. With the other members the full result is expected to exceed the largest size tried,
    // 1397.
    std::string ops;
    for (int i = 0; i < 40; ++i)
        ops += "unknown" + std::to_string(i) + "=1 ";
    pages::Image page = textPage(8);
    for (int size = 3; size <= 1400; size += 17) {
        Output out;
        ASSERT_EQ(process(ops.c_str(), page, out, size), 0) << size;
        // Strictly less, because the terminator has to fit in the given size as well.
        ASSERT_LT(std::strlen(out.result), static_cast<std::size_t>(size));
        cJSON* root = parse(out.result);
        ASSERT_TRUE(root) << size << ": " << out.result;
        // Very small buffers cannot hold the named members (size 3 only has room for "{}"), so
        // there only valid JSON is required.
        if (size > 100) {
            EXPECT_TRUE(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(root, "Truncated"))) << out.result;
            cJSON* side = cJSON_GetObjectItemCaseSensitive(root, "Front Side");
            EXPECT_TRUE(cJSON_HasObjectItem(side, "Blank Page")) << out.result;
            // Warnings go from the end: what is kept is the first ones, in order.
            cJSON* warnings = cJSON_GetObjectItemCaseSensitive(side, "Warnings");
            // If all the warnings were dropped, cJSON_GetArraySize gives 0 for the missing array
            // and the loop is skipped.
            for (int i = 0; i < cJSON_GetArraySize(warnings); ++i)
                EXPECT_EQ(cJSON_GetArrayItem(warnings, i)->valuestring,
                          "unknown property 'unknown" + std::to_string(i) + "'");
        }
        cJSON_Delete(root);
    }
}

// Gives an empty string both for a missing member and for one that is not a string, so one
// emptiness check at the caller covers both.
std::string member(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) ? item->valuestring : "";
}

TEST(QuillonGetProperties, WritesTheListOrTellsTheSizeItNeeds) {
    // When the buffer is too small the call returns the needed size negated, terminator included;
    // on success it returns the length without it. A need of 500 bytes would thus show as -500
    // first and 499 afterwards.
    const int needed = -Quillon_GetProperties(nullptr, 0);
    ASSERT_GT(needed, 2);
    std::vector<char> text(needed, 'x');
    EXPECT_EQ(Quillon_GetProperties(text.data(), needed), needed - 1);
    EXPECT_EQ(std::strlen(text.data()), static_cast<std::size_t>(needed - 1));
    EXPECT_EQ(text[0], '[');

    std::vector<char> short_(needed - 1, 'x');
    EXPECT_EQ(Quillon_GetProperties(short_.data(), needed - 1), -needed) << "no room for the terminator";
    // A buffer one byte short gets an empty string, not a cut list that would no longer parse.
    EXPECT_EQ(short_[0], '\0');
    char one = 'x';
    EXPECT_EQ(Quillon_GetProperties(&one, 1), -needed);
    EXPECT_EQ(one, '\0');
    EXPECT_EQ(Quillon_GetProperties(nullptr, needed), -needed);
    EXPECT_EQ(Quillon_GetProperties(&one, -5), -needed);
}

// What the listing offers, typed into the operation text, is taken without a warning.
TEST(QuillonGetProperties, EveryDefaultAndChoiceListedIsTaken) {
    const int needed = -Quillon_GetProperties(nullptr, 0);
    ASSERT_GT(needed, 2);
    std::vector<char> text(needed);
    ASSERT_GT(Quillon_GetProperties(text.data(), needed), 0);
    cJSON* list = parse(text.data());
    ASSERT_TRUE(cJSON_IsArray(list)) << text.data();

    std::string defaults, choices;
    std::vector<std::string> names;
    const cJSON* row = nullptr;
    cJSON_ArrayForEach(row, list) {
        const std::string name = member(row, "name"), kind = member(row, "kind");
        names.push_back(name);
        EXPECT_TRUE(kind == "bool" || kind == "number" || kind == "choice") << name;
        EXPECT_FALSE(member(row, "range").empty()) << name;
        EXPECT_FALSE(member(row, "help").empty()) << name;
        const cJSON* offered = cJSON_GetObjectItemCaseSensitive(row, "choices");
        ASSERT_TRUE(cJSON_IsArray(offered)) << name;
        // The array must be present for every kind, but have entries exactly when the kind is
        // "choice".
        EXPECT_EQ(cJSON_GetArraySize(offered) > 0, kind == "choice") << name;
        // Starts true for the other kinds, which have no choices to match; a choice property must
        // list its own default.
        bool defaultOffered = kind != "choice";
        const cJSON* choice = nullptr;
        cJSON_ArrayForEach(choice, offered) {
            // All choices go into one text, so the same property appears several times in a row,
            // and the repeats must not cause a warning either.
            choices += name + "=" + choice->valuestring + "\r\n";
            defaultOffered = defaultOffered || member(row, "default") == choice->valuestring;
        }
        EXPECT_TRUE(defaultOffered) << name;
        defaults += name + "=" + member(row, "default") + "\r\n";
    }
    // The names and both texts are copies in std::string, so the tree can go before they are used.
    cJSON_Delete(list);
    for (const char* bridgeReads : {"intelligent_contrast_enabled", "intelligent_brightness_enabled",
                                    "CBinarize.Do_Adv_Clarity.Bool", "output", "brightness"})
        EXPECT_NE(std::find(names.begin(), names.end(), bridgeReads), names.end()) << bridgeReads;

    pages::Image page = textPage(8);
    for (const std::string& ops : {defaults, choices}) {
        Output out;
        ASSERT_EQ(process(ops.c_str(), page, out), 0) << ops;
        cJSON* root = parse(out.result);
        ASSERT_TRUE(root) << out.result;
        // The member is left out when there are no warnings, so its absence is the check.
        EXPECT_FALSE(cJSON_HasObjectItem(cJSON_GetObjectItemCaseSensitive(root, "Front Side"), "Warnings"))
            << out.result;
        cJSON_Delete(root);
    }
}

TEST(QuillonProcessPage, TwoThreadsGiveWhatOneGivesInTurn) {
    pages::Image a = textPage(8), b = textPage(24);
    const char* opsA = "output=bw sharpen=40";
    const char* opsB = "output=bw CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=sauvola despeckle=20";
    // Single-threaded runs made first give the reference that the threaded runs must match.
    Output seqA, seqB;
    ASSERT_EQ(process(opsA, a, seqA), 0);
    ASSERT_EQ(process(opsB, b, seqB), 0);
    const pages::Image expectA = pages::fromRecord(seqA.image), expectB = pages::fromRecord(seqB.image);
    bool sameA = true, sameB = true;
    // Each thread has its own page, its own Output per round and its own flag, and the flags are
    // read only after the joins, so no lock is needed. Once a round differs, the && skips the
    // remaining calls.
    std::thread ta([&] {
        for (int i = 0; i < 8; ++i) {
            Output o;
            sameA = sameA && process(opsA, a, o) == 0 && pages::fromRecord(o.image).data == expectA.data;
        }
    });
    std::thread tb([&] {
        for (int i = 0; i < 8; ++i) {
            Output o;
            sameB = sameB && process(opsB, b, o) == 0 && pages::fromRecord(o.image).data == expectB.data;
        }
    });
    ta.join();
    tb.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

}  // namespace

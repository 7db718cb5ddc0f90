// The result text: members, rounding, and dropping from the end when it does not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quillon/result_writer.h"

namespace {

// The buffer is filled with 'x' so that the terminator strlen finds must have been written by
// writeResult and is not a leftover zero. The size counts that terminator, so the text has to be
// shorter than it.
std::string write(const quillon::Result& r, int size) {
    std::vector<char> text(size, 'x');
    quillon::writeResult(r, text.data(), size);
    EXPECT_LT(std::strlen(text.data()), static_cast<std::size_t>(size));
    return text.data();
}

quillon::Result fullResult() {
    quillon::Result r;
    // The numbers have more digits than the output keeps: 4.2149 becomes 4.21, -1.3549 becomes
    // -1.35, 8.2049 becomes 8.2 with no trailing zero, and 11.6 ms becomes 12.
    r.blank = quillon::BlankPage{false, 4.2149};
    r.barcodes.push_back({"PATCHT", "", 120, 80, 410, 1900});
    // The quote in the value has to come out escaped. Being last, this barcode is also the first
    // of the two to be dropped.
    r.barcodes.push_back({"CODE128", "A\"1", 1, 2, 3, 4});
    r.skew = quillon::Skew{-1.3549, 12.5, true};
    r.orientation = quillon::Orientation{90, 8.2049, true};
    r.crop = quillon::Box{40, 52, 2400, 3400};
    r.output = quillon::OutputInfo{2400, 3400, 1};
    // Removing the second warning frees more room than the truncation mark takes, so a text one
    // byte too long can still keep the first warning.
    r.warnings = {"unknown property 'desk'", "second: a warning longer than the truncation mark"};
    r.milliseconds = 11.6;
    return r;
}

TEST(ResultWriter, WritesEveryMemberCompactly) {
    EXPECT_EQ(write(fullResult(), 2048),
              "{\"Front Side\":{\"Blank Page\":{\"Page is Blank\":false,\"Content\":4.21},"
              "\"Barcodes\":{\"Barcode\":[{\"Type\":\"PATCHT\",\"Value\":\"\",\"Left\":120,\"Top\":80,"
              "\"Width\":410,\"Height\":1900},{\"Type\":\"CODE128\",\"Value\":\"A\\\"1\",\"Left\":1,"
              "\"Top\":2,\"Width\":3,\"Height\":4}]},"
              "\"Skew\":{\"Angle\":-1.35,\"Confidence\":12.5,\"Corrected\":true},"
              "\"Orientation\":{\"Turn\":90,\"Confidence\":8.2,\"Corrected\":true},"
              "\"Crop\":{\"Left\":40,\"Top\":52,\"Width\":2400,\"Height\":3400},"
              "\"Output\":{\"Width\":2400,\"Height\":3400,\"Bpp\":1},"
              "\"Warnings\":[\"unknown property 'desk'\",\"second: a warning longer than the truncation mark\"]},"
              "\"Engine\":{\"Version\":\"1.0.0\",\"Milliseconds\":12}}");
}

// Unset members and empty lists leave no key behind, while the Engine part is written even with
// zero milliseconds.
TEST(ResultWriter, LeavesOutWhatDoesNotApply) {
    quillon::Result r;
    r.output = quillon::OutputInfo{10, 20, 8};
    EXPECT_EQ(write(r, 256),
              "{\"Front Side\":{\"Output\":{\"Width\":10,\"Height\":20,\"Bpp\":8}},"
              "\"Engine\":{\"Version\":\"1.0.0\",\"Milliseconds\":0}}");
}

TEST(ResultWriter, DropsWarningsFirstThenBarcodes) {
    const quillon::Result r = fullResult();
    const std::string full = write(r, 2048);
    // One byte more than the text length leaves room for the terminator.
    EXPECT_EQ(write(r, static_cast<int>(full.size()) + 1), full) << "an exact fit is not cut";
    bool sawOneWarning = false, sawOneBarcode = false;
    // Tries each size from the three bytes of "{}" with its terminator up to one byte short of a
    // full fit.
    for (int size = 3; size <= static_cast<int>(full.size()); ++size) {
        const std::string text = write(r, size);
        const bool truncated = text.find("\"Truncated\":true") != std::string::npos;
        EXPECT_TRUE(truncated || text == "{}") << size << ": " << text;
        const bool first = text.find("unknown property 'desk'") != std::string::npos;
        const bool second = text.find("second:") != std::string::npos;
        const bool patch = text.find("PATCHT") != std::string::npos;
        const bool code = text.find("CODE128") != std::string::npos;
        EXPECT_FALSE(second) << size;
        // Reads as an implication: if a warning is still there, both barcodes must be too.
        EXPECT_TRUE(!first || (patch && code)) << "warnings go before barcodes: " << text;
        EXPECT_TRUE(!code || patch) << "barcodes go from the end: " << text;
        // From 100 bytes up the blank page answer has to survive, whatever else was dropped.
        if (size >= 100) {
            EXPECT_NE(text.find("\"Page is Blank\":false"), std::string::npos) << size << ": " << text;
        }
        // These flags show that the half-dropped states really occurred; without them the
        // implications above could hold with nothing to test.
        sawOneWarning = sawOneWarning || first;
        sawOneBarcode = sawOneBarcode || (patch && !code);
    }
    EXPECT_TRUE(sawOneWarning);
    EXPECT_TRUE(sawOneBarcode);
    EXPECT_EQ(write(r, 3), "{}");
}

TEST(ResultWriter, FailureTextNamesTheStatus) {
    char text[128];
    quillon::writeFailure(-4, text, sizeof text);
    EXPECT_STREQ(text, "{\"Engine\":{\"Version\":\"1.0.0\",\"Status\":-4}}");
    // The failure text is 42 characters long and is not shortened: if it does not fit, the buffer
    // gets an empty string.
    quillon::writeFailure(-4, text, 10);
    EXPECT_STREQ(text, "");
}

}  // namespace

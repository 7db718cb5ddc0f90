// result_reading_test.cpp — the patch code and blank-page findings from result texts.
#include <string>

#include "bridge/result_reading.h"
#include "bridge_fixtures.h"

namespace {

// The list goes in as raw JSON without its brackets, so a case can hold several entries or entries
// of the wrong kind.
std::string Barcodes(const std::string& list) { return "{\"Front Side\":{\"Barcodes\":{\"Barcode\":[" + list + "]}}}"; }

// The value is raw JSON, which keeps true, 1 and the string "true" apart.
std::string Blank(const std::string& value) {
    return "{\"Front Side\":{\"Blank Page\":{\"Page is Blank\":" + value + "}}}";
}

// Keys match in any case, but values do not: "patch4" gives no code. An entry without a Type is
// passed over, while a bare string ahead of PATCH2 or a Type that is just PATCH leaves the code at
// 0. Of two keys that differ only in case, the first counts.
TEST(ResultReadingTest, FindingsFromResultTexts) {
    const struct {
        std::string text;
        // Text after the first complete JSON value is ignored, but an empty text or a missing
        // brace makes the call return false.
        bool parsed;
        // 1 only for the JSON value true; 1 and "true" both give 0.
        unsigned char blank;
        // The character after PATCH, so PATCH2 gives '2' and not the number 2; 0 means no patch
        // code.
        unsigned char patch;
    } cases[] = {
        {Barcodes("{\"Type\":\"PATCH2\"}"), true, 0, '2'},
        {Barcodes("{\"Value\":\"x\"},{\"Type\":\"PATCHT\"}"), true, 0, 'T'},
        {Barcodes("{\"Type\":\"CODE128\"},{\"Type\":\"PATCH3\"},{\"Type\":\"PATCH4\"}"), true, 0, '3'},
        {Barcodes("{\"Type\":\"PATCH\"},{\"Type\":\"PATCH2\"}"), true, 0, 0},
        {Barcodes("\"PATCH1\",{\"Type\":\"PATCH2\"}"), true, 0, 0},
        {Barcodes("{\"Type\":7},[],{\"Type\":\"PATCH6\"}"), true, 0, 0},
        {Barcodes("{\"Type\":\"patch4\"}"), true, 0, 0},
        {"{\"front side\":{\"BARCODES\":{\"barcode\":[{\"tYPE\":\"PATCH6\"}]}}}", true, 0, '6'},
        {"{\"Front Side\":{\"Barcodes\":[{\"Barcode\":[{\"Type\":\"PATCH1\"}]}]}}", true, 0, 0},
        {"{\"Front Side\":{\"Barcodes\":{\"Barcode\":{\"Type\":\"PATCH1\"}}}}", true, 0, 0},
        {Blank("true"), true, 1, 0},
        {Blank("false"), true, 0, 0},
        {Blank("1"), true, 0, 0},
        {Blank("\"true\""), true, 0, 0},
        {"{\"FRONT SIDE\":{\"blank page\":{\"PAGE IS BLANK\":true}}}", true, 1, 0},
        {"{\"Front Side\":{\"Blank Page\":{\"Page is Blank\":false,\"page is blank\":true}}}", true, 0, 0},
        {"{\"Front Side\":{\"Blank Page\":true}}", true, 0, 0},
        {" \r\n\t" + Blank("true"), true, 1, 0},
        {Blank("true") + " and then some text", true, 1, 0},
        {"{\"Front Side\":[" + Blank("true") + "]}", true, 0, 0},
        {"[" + Blank("true") + "]", true, 0, 0},
        {"{\"Front Side\":{\"Blank Page\":{\"Page is Blank\":true},"
         "\"Barcodes\":{\"Barcode\":[{\"Type\":\"PATCH1\"}]}}}",
         true, 1, '1'},
        {"", false, 0, 0},
        {"Front Side", false, 0, 0},
        {"{\"Front Side\":{\"Blank Page\":{\"Page is Blank\":true}}", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each case, so a finding from the row before cannot carry over.
        unsigned char blank = 0;
        unsigned char patch = 0;
        EXPECT_EQ(quill::ReadEngineResult(c.text.c_str(), &blank, &patch), c.parsed);
        EXPECT_EQ(blank, c.blank);
        EXPECT_EQ(patch, c.patch);
    }
}

TEST(ResultReadingTest, FindingsAreTraced) {
    const struct {
        std::string text;
        // Looked for anywhere in the trace, so other lines may stand around it.
        const char* line;
    } cases[] = {
        {Barcodes("{\"Type\":\"PATCHT\"}"), "PatchCode: T\n"},
        {Blank("true"), "bPageWasBlank: true\n"},
        {Blank("\"yes\""), "bPageWasBlank: false\n"},
        {"{", "**JSON parse failed"},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that a line traced by an earlier one cannot satisfy the
        // search.
        TraceCapture trace;
        unsigned char blank = 0;
        unsigned char patch = 0;
        // The return value and findings are left unchecked here; the table above covers them, and
        // this test is about the trace.
        quill::ReadEngineResult(c.text.c_str(), &blank, &patch);
        EXPECT_NE(trace.text().find(c.line), std::string::npos) << c.text;
    }
}

}  // namespace

// page_findings_test.cpp — the findings line and the code boxes read from result texts.
#include <gtest/gtest.h>

#include "viewer/page_findings.h"

namespace {

// Feeds result texts to ReadPageFindings and checks the findings it returns, along with the
// wording FindingsLine and CodeLabel make of them. The line joins its parts in a fixed order
// (skew, blank page, turn, codes, truncation) and leaves out those the result lacks. Text that is
// empty, cut short or not an object gives an empty line rather than an error, and a null pointer
// gives findings whose read flag is false.
TEST(PageFindings, LineSaysWhatTheResultFound) {
    // Angles are rounded to two decimals, so -1.348 becomes -1.35, and -0.001 becomes 0.00 without
    // a minus sign. A turn of 0 that was not corrected reads as undecided.
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"{\"Front Side\":{\"Skew\":{\"Angle\":-1.348,\"Confidence\":12.5,\"Corrected\":true}}}",
         "Skew -1.35\u00B0 corrected"},
        {"{\"Front Side\":{\"Skew\":{\"Angle\":-0.001,\"Corrected\":false}}}", "Skew 0.00\u00B0 not corrected"},
        {"{\"Front Side\":{\"Blank Page\":{\"Page is Blank\":true,\"Content\":0.05}}}", "Blank, content 0.05 %"},
        {"{\"Front Side\":{\"Orientation\":{\"Turn\":90,\"Confidence\":8.2,\"Corrected\":true}}}", "Turn 90\u00B0"},
        {"{\"Front Side\":{\"Orientation\":{\"Turn\":0,\"Corrected\":false}}}", "Turn undecided"},
        {"{\"Front Side\":{\"Barcodes\":{\"Barcode\":[{\"Type\":\"QRCODE\",\"Value\":\"A-1\"}]}}}",
         "Code: QRCODE \u201CA-1\u201D"},
        {"{\"Front "
         "Side\":{\"Barcodes\":{\"Barcode\":[{\"Type\":\"PATCH2\"},{\"Type\":\"PATCHT\"},{\"Type\":\"PATCH1\"},"
         "{\"Type\":\"PATCH3\"},{\"Type\":\"\"}]}}}",
         "Codes: PATCH2, PATCHT, PATCH1 and 1 more"},
        {"{\"Front Side\":{\"Warnings\":[\"x\"]},\"Truncated\":true}", "Truncated"},
        // Member names in any case, as the bridge reads them; a member of the wrong kind is absent.
        {"{\"front side\":{\"blank page\":{\"page is blank\":false,\"content\":4.213},\"skew\":7}}",
         "Not blank, content 4.21 %"},
        {"{\"Front Side\":{\"Skew\":{\"Angle\":2,\"Corrected\":true},\"Blank Page\":{\"Page is Blank\":false,"
         "\"Content\":3},\"Orientation\":{\"Turn\":180,\"Corrected\":true},\"Barcodes\":{\"Barcode\":[{\"Type\":"
         "\"PATCHT\"}]}},\"Truncated\":true}",
         "Skew 2.00\u00B0 corrected  \u00B7  Not blank, content 3.00 %  \u00B7  Turn 180\u00B0  \u00B7  Code: PATCHT"
         "  \u00B7  Truncated"},
        {"{}", ""},
        {"", ""},
        {"{\"Front Side\":", ""},
        {"[1,2]", ""},
    };
    // The line names at most three codes and counts the rest. In the case with five entries, the
    // one with an empty type is dropped, three are named and PATCH3 becomes "and 1 more".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindingsLine(ReadPageFindings(c.text)), c.line);
    }
    EXPECT_FALSE(ReadPageFindings(nullptr).read);
}

TEST(PageFindings, CodesKeepTheirBoxesAndWarningsTheirOrder) {
    // Both lists mix good and bad members: the second code has its left edge as a string and no
    // other edges, and a number stands between two warnings.
    const PageFindings findings = ReadPageFindings(
        "{\"Front Side\":{\"Barcodes\":{\"Barcode\":[{\"Type\":\"PATCHT\",\"Value\":\"\",\"Left\":120,\"Top\":80,"
        "\"Width\":410,\"Height\":1900},{\"Type\":\"CODE128\",\"Value\":\"42\",\"Left\":\"7\"}]},"
        "\"Warnings\":[\"unknown property 'desk'\",3,\"brightness: 400 is outside -100..100\"]}}");
    ASSERT_TRUE(findings.read);
    // Fatal on failure, because the lines below index both codes.
    ASSERT_EQ(findings.codes.size(), 2u);
    const CodeFinding& patch = findings.codes[0];
    EXPECT_EQ(patch.type, "PATCHT");
    // An empty value leaves the label as the bare type, with no quotation marks.
    EXPECT_EQ(CodeLabel(patch), "PATCHT");
    EXPECT_EQ(patch.left, 120);
    EXPECT_EQ(patch.top, 80);
    EXPECT_EQ(patch.width, 410);
    EXPECT_EQ(patch.height, 1900);
    EXPECT_EQ(CodeLabel(findings.codes[1]), "CODE128 \u201C42\u201D");
    EXPECT_EQ(findings.codes[1].left, 0) << "a box edge that is not a number";
    // The number is skipped, not turned into text, and the warnings around it keep their order.
    EXPECT_EQ(findings.warnings,
              (std::vector<std::string>{"unknown property 'desk'", "brightness: 400 is outside -100..100"}));
    EXPECT_FALSE(findings.truncated);
}

}  // namespace

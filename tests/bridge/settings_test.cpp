// settings_test.cpp — the held settings line, the operation text sent to the engine, and
// the out-of-memory roads of Quill_LoadSettings and Quill_Process.
#include <cstring>
#include <string>

#include "bridge/operation_text.h"
#include "bridge/quill.h"
#include "bridge_fixtures.h"
#include "platform/memory.h"

namespace {

// Sent ahead of the settings for the 4, 8 and 24-bit pages tested here, but not for 1-bit pages.
const std::string kPropertyLines =
    "_LoadSetting_<PropertyName=\"intelligent_contrast_enabled\" Value=\"0\"/>\r\n"
    "_LoadSetting_<PropertyName=\"intelligent_brightness_enabled\" Value=\"0\"/>\r\n"
    "_LoadSetting_<PropertyName=\"CBinarize.Do_Adv_Clarity.Bool\" Value=\"0\"/>\r\n";

// Depth 24 gives RGB and 1 gives black and white; the others used here, 4 and 8, fall through to
// gray.
HDIB Page(int depth) {
    const DibFormat format{depth == 24 ? kPixelRgb : depth == 1 ? kPixelBlackWhite : kPixelGray, depth};
    return MakeDib(format, 9, 3, [](int x, int y) { return std::uint8_t(x * 7 + y); });
}

using SettingsTest = BridgeTest;

// Only spaces count as blanks: a leading tab stays, and so do trailing spaces. Null is held as an
// empty string, not as null.
TEST_F(SettingsTest, HeldLineDropsLeadingBlanksOnly) {
    const struct {
        const char* line;
        const char* held;
    } cases[] = {
        {nullptr, ""}, {"   ", ""}, {"  <a/>", "<a/>"}, {"\t<a/>", "\t<a/>"}, {"  output=bw  ", "output=bw  "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Quill_LoadSettings(c.line), 1);
        // HeldSettings is null after a failed store, so this is checked before the text is
        // compared.
        ASSERT_NE(quill::HeldSettings(), nullptr);
        EXPECT_STREQ(quill::HeldSettings(), c.held) << (c.line ? c.line : "(null)");
    }
}

// The trace keeps the two blanks that the held line loses.
TEST_F(SettingsTest, TraceShowsTheLineAsGiven) {
    TraceCapture trace;
    Quill_LoadSettings("  <a/>");
    EXPECT_NE(trace.text().find("Quill_LoadSettings('  <a/>')\n"), std::string::npos);
}

// The keyword is added only when the held line starts with '<'. "\t<a/>" starts with a tab and
// "rotate=90 <a/>  " with a letter, so both go through as they are. A line that is not empty gets
// a line end; an empty one adds nothing.
TEST_F(SettingsTest, OperationTextForDepthAndLine) {
    const struct {
        const char* line;
        int depth;
        std::string ops;
    } cases[] = {
        {"", 24, kPropertyLines},
        {"   ", 8, kPropertyLines},
        {"", 1, ""},
        {"output=bw", 1, "output=bw\r\n"},
        {"  <PropertyName=\"rotate\" Value=\"90\"/>", 24,
         kPropertyLines + "_LoadSetting_<PropertyName=\"rotate\" Value=\"90\"/>\r\n"},
        {"\t<a/>", 8, kPropertyLines + "\t<a/>\r\n"},
        {"rotate=90 <a/>  ", 4, kPropertyLines + "rotate=90 <a/>  \r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " at depth " + std::to_string(c.depth));
        // Starts the call count at zero again, so that each case can expect exactly one engine
        // call.
        test_engine::Reset();
        Quill_LoadSettings(c.line);
        HDIB dib = Page(c.depth);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(Quill_Process(&dib), 1);
        EXPECT_EQ(test_engine::Calls().process, 1);
        EXPECT_EQ(test_engine::Calls().ops, c.ops);
        DIB_Free(dib);
    }
}

// The size is 8000 plus the length of the line: "abc" gives 8003, and three blanks, held as an
// empty line, give 8000. Null counts as empty.
TEST_F(SettingsTest, ThreePropertyLinesAre216BytesInABufferOf8000) {
    EXPECT_EQ(kPropertyLines.size(), 216u);
    EXPECT_EQ(quill::OperationTextSize(nullptr), 8000u);
    Quill_LoadSettings("   ");
    EXPECT_EQ(quill::OperationTextSize(quill::HeldSettings()), 8000u);
    Quill_LoadSettings("abc");
    EXPECT_EQ(quill::OperationTextSize(quill::HeldSettings()), 8003u);

    std::string buffer(quill::OperationTextSize(nullptr), '\0');
    quill::WriteOperationText(buffer.data(), 24, nullptr);
    EXPECT_EQ(std::strlen(buffer.c_str()), 216u);
    EXPECT_EQ(buffer.c_str(), kPropertyLines);
}

// The line has 5001 characters, so the size is 13001 and the text comes to 216 + 13 + 5001 + 2 =
// 5232. The 13 is the length of "_LoadSetting_" and the 2 is the line end.
TEST_F(SettingsTest, LongestFixedPartsStillFitTheBuffer) {
    const std::string line = "<" + std::string(5000, 'x');
    std::string buffer(quill::OperationTextSize(line.c_str()) + 1, '#');
    // Clears all but the extra last byte. That one keeps its '#', which would change if the text
    // were written past the size asked for.
    std::memset(buffer.data(), 0, buffer.size() - 1);
    quill::WriteOperationText(buffer.data(), 24, line.c_str());
    EXPECT_EQ(std::strlen(buffer.c_str()), 216u + 13 + line.size() + 2);
    EXPECT_EQ(buffer.back(), '#');
}

TEST_F(SettingsTest, VeryLongLineReachesTheEngineWholeWhileItsTraceLineIsCut) {
    const std::string line = "sharpen=" + std::string(20000, '5');
    TraceCapture trace;
    Quill_LoadSettings(line.c_str());
    HDIB dib = Page(1);
    EXPECT_EQ(Quill_Process(&dib), 1);
    EXPECT_EQ(test_engine::Calls().ops, line + "\r\n");

    const std::string log = trace.text();
    // Quill_LoadSettings traces the same settings earlier, so the search includes "Quill ops=" to
    // find the right line.
    const std::size_t start = log.find("Quill ops='sharpen=555");
    ASSERT_NE(start, std::string::npos);
    // The cut line loses its line end, so the next trace line follows straight on.
    const std::size_t next = log.find("Quillon_ProcessPage => ", start);
    ASSERT_NE(next, std::string::npos);
    // Uncut, the line would take 11 + 20008 + 2 + 2 = 20023 characters: its opening, the settings,
    // their line end, and the closing quote with its newline.
    EXPECT_EQ(next - start, 8191u);
    EXPECT_EQ(log.find(line), std::string::npos);
    DIB_Free(dib);
}

TEST_F(SettingsTest, SettingsThatCannotBeStoredAreDropped) {
    Quill_LoadSettings("rotate=90");
    // Makes the next allocation fail. The calls further down succeed again without a reset.
    quill::FailAllocationAfter(0);
    EXPECT_EQ(Quill_LoadSettings("rotate=180"), 0);
    // The old "rotate=90" is gone as well, so a page is not run with settings the caller meant to
    // replace.
    EXPECT_EQ(quill::HeldSettings(), nullptr);
    EXPECT_EQ(ErrorCode(), kErrNoMemory);
    EXPECT_EQ(ErrorText(), "Not enough memory or internal error while processing: Quill_LoadSettings");

    ClearError();
    HDIB dib = Page(1);
    EXPECT_EQ(Quill_Process(&dib), 1);
    // With no settings held, a 1-bit page has an empty operation text, and the engine is still
    // called.
    EXPECT_EQ(test_engine::Calls().ops, "");
    EXPECT_EQ(Quill_LoadSettings("rotate=270"), 1);
    EXPECT_STREQ(quill::HeldSettings(), "rotate=270");
    DIB_Free(dib);
}

TEST_F(SettingsTest, NoMemoryForTheOperationTextSkipsTheEngine) {
    Quill_LoadSettings("");
    // Comes before the failure is armed, so that the failure hits the operation text and not the
    // storing of the line.
    HDIB dib = Page(24);
    HDIB before = dib;
    quill::FailAllocationAfter(0);
    EXPECT_EQ(Quill_Process(&dib), 0);
    EXPECT_EQ(ErrorCode(), kErrNoMemory);
    EXPECT_EQ(ErrorText(), "Not enough memory or internal error while processing: Quill_Process");
    // The caller keeps its page under the same handle and still has to free it.
    EXPECT_EQ(dib, before);
    EXPECT_EQ(test_engine::Calls().process, 0);
    // The engine has handed out no output, so there is nothing to release.
    EXPECT_EQ(test_engine::Calls().release, 0);
    DIB_Free(dib);
}

TEST_F(SettingsTest, ProcessTracesHandleAndTime) {
    Quill_LoadSettings("");
    HDIB dib = Page(8);
    TraceCapture trace;
    EXPECT_EQ(Quill_Process(&dib), 1);
    const std::string log = trace.text();
    // The handle and the time differ from run to run, so only the fixed parts around them are
    // looked for.
    EXPECT_NE(log.find("Quill_Process(0x"), std::string::npos);
    EXPECT_NE(log.find("Quill ops='_LoadSetting_"), std::string::npos);
    EXPECT_NE(log.find("Quill processing took ["), std::string::npos);
    EXPECT_NE(log.find("ms]\n"), std::string::npos);
    DIB_Free(dib);
}

TEST_F(SettingsTest, NullHandleFailsWithoutCallingTheEngine) {
    Quill_LoadSettings("");
    HDIB dib = nullptr;
    EXPECT_EQ(Quill_Process(&dib), 0);
    EXPECT_EQ(ErrorCode(), kErrNoMemory);
    // The code is the same as for a failed allocation, but the text ends in "Quillon" instead of
    // "Quill_Process", which tells the two apart.
    EXPECT_EQ(ErrorText(), "Not enough memory or internal error while processing: Quillon");
    EXPECT_EQ(dib, nullptr);
    EXPECT_EQ(test_engine::Calls().process, 0);
}

}  // namespace

// engine_answers_test.cpp — what programs above the bridge read of the engine through it:
// the result text of the last page, and the property table.
#include <string>

#include "bridge/properties.h"
#include "bridge/quill.h"
#include "bridge_fixtures.h"

namespace {

// A page of 8 by 2 grey pixels. At 8 bits the callback's byte index is also the pixel's column.
HDIB GreyPage() {
    return MakeDib(DibFormat{kPixelGray, 8}, 8, 2, [](int x, int y) { return std::uint8_t(x + y); });
}

using ResultTextTest = BridgeTest;

// One bitmap goes through two calls, the second with a failing status, and each call must replace
// the earlier text. The third call has no page and must clear the text instead of leaving the
// second one readable.
TEST_F(ResultTextTest, IsTheLastPagesTextOrEmptyWhenTheEngineWasNotReached) {
    const std::string first = "{\"Front Side\":{\"Warnings\":[\"unknown property 'desk'\"]}}";
    test_engine::Script().result = first;
    HDIB dib = GreyPage();
    EXPECT_EQ(Quill_Process(&dib), 1);
    EXPECT_EQ(std::string(Quill_GetResultText()), first);

    // A failing engine still says what it can.
    test_engine::Script().status = QUILLON_ERR_DPI;
    test_engine::Script().result = "{\"Engine\":{\"Status\":-3}}";
    EXPECT_EQ(Quill_Process(&dib), 0);
    EXPECT_EQ(std::string(Quill_GetResultText()), "{\"Engine\":{\"Status\":-3}}");

    // No page: the engine is not called and the earlier text is gone.
    HDIB none = nullptr;
    EXPECT_EQ(Quill_Process(&none), 0);
    // Still 2 after three calls, so the one without a page never got as far as the engine.
    EXPECT_EQ(test_engine::Calls().process, 2);
    EXPECT_EQ(std::string(Quill_GetResultText()), "");
    DIB_Free(dib);
}

// The scripted text is 100 characters longer than the buffer and has no terminator. The last byte
// must become the terminator, which leaves one character less than the buffer size to read.
TEST_F(ResultTextTest, TextOfAFullBufferIsCutToItsSize) {
    test_engine::Script().result = std::string(kQuillResultTextSize + 100, 'x');
    test_engine::Script().resultUnterminated = true;
    HDIB dib = GreyPage();
    Quill_Process(&dib);
    EXPECT_EQ(std::string(Quill_GetResultText()).size(), std::size_t(kQuillResultTextSize - 1));
    DIB_Free(dib);
}

using PropertiesTest = BridgeTest;

// Two entries cover both shapes: a bool with an empty choices list and a choice with three. The
// string "keep, gray, bw" in range is passed on as text, while choices is read from its own JSON
// array.
TEST_F(PropertiesTest, EntriesComeAsTheEngineListsThem) {
    test_engine::Script().properties =
        "[{\"name\":\"deskew\",\"kind\":\"bool\",\"range\":\"0/1\",\"choices\":[],\"default\":\"0\","
        "\"help\":\"straighten\"},"
        "{\"name\":\"output\",\"kind\":\"choice\",\"range\":\"keep, gray, bw\","
        "\"choices\":[\"keep\",\"gray\",\"bw\"],\"default\":\"keep\",\"help\":\"kind of page\"}]";
    const std::vector<quill::PropertyInfo> table = quill::EngineProperties();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].name, "deskew");
    EXPECT_EQ(table[0].kind, "bool");
    EXPECT_EQ(table[0].range, "0/1");
    EXPECT_TRUE(table[0].choices.empty());
    EXPECT_EQ(table[0].defaultValue, "0");
    EXPECT_EQ(table[0].help, "straighten");
    EXPECT_EQ(table[1].name, "output");
    EXPECT_EQ(table[1].choices, (std::vector<std::string>{"keep", "gray", "bw"}));
    EXPECT_EQ(table[1].defaultValue, "keep");
    EXPECT_EQ(test_engine::Calls().getProperties, 2) << "once for the size, once for the text";
}

// Whatever goes wrong, the caller gets an empty table and no fault or exception passes through.
// Within a good list, bad elements are dropped one by one and the rest is kept.
TEST_F(PropertiesTest, AnEngineThatCannotSayGivesNoEntries) {
    const struct {
        const char* name;
        // An optional keeps two cases apart: no value makes the call fail, while an empty string
        // is a call that succeeds with nothing to parse.
        std::optional<std::string> text;
        test_engine::Fault fault;
        std::size_t entries;
    } cases[] = {
        {"call fails", std::nullopt, test_engine::Fault::None, 0},
        {"call faults", "[]", test_engine::Fault::NullWrite, 0},
        {"call throws", "[]", test_engine::Fault::Throw, 0},
        {"empty text", "", test_engine::Fault::None, 0},
        {"not JSON", "[{\"name\":", test_engine::Fault::None, 0},
        {"not a list", "{\"name\":\"deskew\",\"kind\":\"bool\"}", test_engine::Fault::None, 0},
        {"entries without name or kind are skipped",
         "[{\"kind\":\"bool\"},{\"name\":\"invert\"},7,{\"name\":\"invert\",\"kind\":\"bool\"}]",
         test_engine::Fault::None, 1},
    };
    // In the last case the four elements lack a name, lack a kind, are no object, and are
    // complete, in that order, so one entry remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is shared state. Without the reset, a fault or counter from the previous case
        // would carry over into this one.
        test_engine::Reset();
        test_engine::Script().properties = c.text;
        test_engine::Script().propertiesFault = c.fault;
        EXPECT_EQ(quill::EngineProperties().size(), c.entries);
    }
}

}  // namespace

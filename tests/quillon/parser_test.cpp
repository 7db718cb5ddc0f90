// The operation language: element and shorthand forms, quoting, entities, the property
// rows' kinds and ranges, and half-typed input that warns and goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillon/parser.h"
#include "quillon/settings.h"

namespace {

using quillon::Settings;

struct Parsed {
    Settings settings;
    std::vector<std::string> warnings;
};

Parsed parse(const std::string& text) {
    // Starts from a fresh copy of the defaults, so a case does not see the settings of another and
    // an unused property keeps its default.
    Parsed p{quillon::defaultSettings(), {}};
    quillon::parseOperations(text, p.settings, p.warnings);
    return p;
}

// An empty list gives an empty string, so a whole list of warnings, or none, can be compared in
// one check.
std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines)
        all += (all.empty() ? "" : " | ") + l;
    return all;
}

TEST(Parser, DefaultsComeFromTheTable) {
    // Other tests lean on some of these values, such as output starting as Keep and blankDetect as
    // on. A default changed in the table has to be changed here too.
    const Settings& d = quillon::defaultSettings();
    EXPECT_TRUE(d.intelligentContrast);
    EXPECT_TRUE(d.intelligentBrightness);
    EXPECT_TRUE(d.advancedClarity);
    EXPECT_EQ(d.output, quillon::OutputKind::Keep);
    EXPECT_EQ(d.gamma, 1.0);
    EXPECT_EQ(d.binarizeThreshold, 128.0);
    EXPECT_EQ(d.binarizeK, 0.3);
    EXPECT_EQ(d.deskewMaxAngle, 10.0);
    EXPECT_EQ(d.blankThreshold, 0.3);
    EXPECT_TRUE(d.blankDetect);
    EXPECT_TRUE(d.patchDetect);
    EXPECT_FALSE(d.barcodeDetect);
}

TEST(Parser, ReadsGoodLines) {
    const struct {
        const char* text;
        // A pointer to a double member of Settings, so this table takes numbers; booleans and
        // choices are covered by the next test.
        double Settings::*field;
        double expected;
    } cases[] = {
        {"brightness=20", &Settings::brightness, 20},
        {"BRIGHTNESS=-20.5", &Settings::brightness, -20.5},
        {"brightness=+7", &Settings::brightness, 7},
        {"brightness=.5", &Settings::brightness, 0.5},
        {"_LoadSetting_<PropertyName=\"contrast\" Value=\"30\"/>", &Settings::contrast, 30},
        {"<Value='30' propertyname='contrast'/>", &Settings::contrast, 30},
        {"_LoadSetting_<PropertyName=\"gamma\" Value=\"2\">", &Settings::gamma, 2},
        {"_loadsetting_ < PropertyName = \"gamma\"  Value = \"0.5\" />", &Settings::gamma, 0.5},
        {"_LoadSetting_<PropertyName=\"gamma\" Value=\"2\"/><PropertyName=\"gamma\" Value=\"3\"/>", &Settings::gamma,
         3},
        {"sharpen=10;sharpen=20\tsharpen=30", &Settings::sharpen, 30},
        {"sharpen=\"40\"", &Settings::sharpen, 40},
        {"binarize.window=0", &Settings::binarizeWindow, 0},
        {"binarize.window=1001", &Settings::binarizeWindow, 1001},
        {"binarize.k=0.01", &Settings::binarizeK, 0.01},
        {"deskew.max_angle=45", &Settings::deskewMaxAngle, 45},
        {"resample.dpi=2400", &Settings::resampleDpi, 2400},
        {"blank.threshold=1e1", &Settings::blankThreshold, 10},
        {"despeckle=5\r\n\r\n\n despeckle=6 \r\n", &Settings::despeckle, 6},
    };
    // Where a property is repeated the last value wins, across spaces, tabs, semicolons, line
    // breaks and elements: sharpen=10, 20, 30 ends at 30. Names match in any case, either quote
    // mark works, and Value may come first. The ends of a range are inside it, such as 1001 for
    // binarize.window.
    for (const auto& c : cases) {
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.settings.*c.field, c.expected) << c.text;
        EXPECT_TRUE(p.warnings.empty()) << c.text << ": " << joined(p.warnings);
    }
}

TEST(Parser, ReadsBooleansChoicesAndEntities) {
    EXPECT_FALSE(parse("invert=0").settings.invert);
    for (const char* on : {"invert=1", "invert=TRUE", "invert=yes", "invert=On"})
        EXPECT_TRUE(parse(on).settings.invert) << on;
    // blankDetect starts as true, so these words really have to change it.
    for (const char* off : {"blank.detect=false", "blank.detect=NO", "blank.detect=off"})
        EXPECT_FALSE(parse(off).settings.blankDetect) << off;
    EXPECT_EQ(parse("output=BW").settings.output, quillon::OutputKind::Bw);
    EXPECT_EQ(parse("output=Gray").settings.output, quillon::OutputKind::Gray);
    EXPECT_EQ(parse("dropout=red").settings.dropout, quillon::DropoutChannel::Red);
    EXPECT_EQ(parse("binarize.method=Sauvola").settings.binarizeMethod, quillon::BinarizeMethod::Sauvola);
    EXPECT_EQ(parse("rotate=270").settings.rotate, quillon::Turn::ThreeQuarters);
    // 90.0 is accepted as 90, so this choice is not matched by its spelling alone.
    EXPECT_EQ(parse("rotate=90.0").settings.rotate, quillon::Turn::Quarter);
    EXPECT_EQ(parse("rotate=AUTO").settings.rotate, quillon::Turn::Auto);
    // Numeric entities are not decoded: this one would be the letter b and make the value bw, but
    // output keeps its default.
    EXPECT_EQ(parse("<PropertyName=\"output\" Value=\"&#98;w\"/>").settings.output, quillon::OutputKind::Keep);
    // Named entities are decoded before the property is looked up, so the warning shows the name
    // with a plain ampersand.
    const Parsed entity = parse("<PropertyName=\"out&amp;put\" Value=\"&quot;bw&quot;\"/>");
    EXPECT_EQ(joined(entity.warnings), "unknown property 'out&put'");
    // The closing quote is found before entities are decoded, so the decoded apostrophe becomes
    // part of the value and does not end it.
    const Parsed apos = parse("<PropertyName='output' Value='b&apos;w'/>");
    EXPECT_EQ(joined(apos.warnings), "output: 'b'w' is not one of keep, gray, bw");
    EXPECT_EQ(parse("<PropertyName=\"output\" Value=\"&lt;bw&gt;\"/>").warnings.at(0),
              "output: '<bw>' is not one of keep, gray, bw");
}

TEST(Parser, WarnsAndGoesOnForWhatItCannotUse) {
    const struct {
        const char* text;
        const char* warnings;
    } cases[] = {
        {"desk=1", "unknown property 'desk'"},
        {"brightness=400", "brightness: 400 is outside -100..100"},
        {"brightness=abc", "brightness: 'abc' is not a number"},
        {"brightness=", "brightness: '' is not a number"},
        {"brightness=1,5", "brightness: '1,5' is not a number"},
        {"brightness=nan", "brightness: 'nan' is not a number"},
        {"binarize.window=2", "binarize.window: 2 is outside 0, 3..1001"},
        {"gamma=0", "gamma: 0 is outside 0.1..10"},
        {"invert=maybe", "invert: 'maybe' is not a boolean (1/0, true/false, yes/no, on/off)"},
        {"output=colour", "output: 'colour' is not one of keep, gray, bw"},
        {"rotate=45", "rotate: '45' is not one of 0, 90, 180, 270, auto"},
        {"brightness", "cannot read 'brightness'"},
        {"=5", "cannot read '=5'"},
        {"brightness=\"20", "cannot read 'brightness=\"20'"},
        {"_LoadSetting_<PropertyName=\"bright", "cannot read '<PropertyName=\"bright'"},
        {"<PropertyName=\"brightness\"/>", "cannot read '<PropertyName=\"brightness\"/>'"},
        {"<PropertyName=brightness Value=\"2\"/>", "cannot read '<PropertyName=brightness Value=\"2\"/>'"},
        {"desk=1 contrast=500 gamma=2", "unknown property 'desk' | contrast: 500 is outside -100..100"},
        {"brightness=12345678901234567890123456789012345678901234567890",
         "brightness: 1234567890123456789012345678901234567890... is outside -100..100"},
    };
    // Warnings come in the order of the text, and a bad setting does not stop the reading: desk=1
    // and contrast=500 are both reported. A window of 2 falls in the gap between 0 and 3..1001. A
    // long value is cut to 40 characters and three dots, and the _LoadSetting_ prefix is left out
    // of the quoted text.
    for (const auto& c : cases)
        EXPECT_EQ(joined(parse(c.text).warnings), c.warnings) << c.text;
}

TEST(Parser, HalfTypedInputKeepsWhatCameBefore) {
    const Parsed p = parse("gamma=2 contrast=1");
    EXPECT_EQ(p.settings.gamma, 2);
    // Unfinished text at the end costs one warning and leaves the settings read before it.
    const Parsed half = parse("gamma=2 contr");
    EXPECT_EQ(half.settings.gamma, 2);
    EXPECT_EQ(joined(half.warnings), "cannot read 'contr'");
    // 20 lies outside 0.1..10, so the second gamma is dropped; a fall back to the default would
    // give 1.
    const Parsed rejected = parse("gamma=2 gamma=20");
    EXPECT_EQ(rejected.settings.gamma, 2) << "a rejected value leaves the earlier one";
    // The quote is never closed, but the line break ends the broken element, so invert=1 is read
    // as a setting of its own.
    const Parsed nextLine = parse("<PropertyName=\"gamma\r\ninvert=1");
    EXPECT_TRUE(nextLine.settings.invert) << "a broken line does not spoil the next";
}

}  // namespace

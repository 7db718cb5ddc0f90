// Patch codes on generated sheets (every code, skew, speckle, bar width error) and on
// pages that must not read as patch codes. A reduced set; the full one runs in
// bench/engine/geometry_accuracy.
#include "quillon/geometry/patch_codes.h"

#include "tests/fixtures/synthetic_pages.h"

#include <gtest/gtest.h>

namespace quillon::testing {
namespace {

const char* const kTypes[] = {"PATCH1", "PATCH2", "PATCH3", "PATCH4", "PATCH6", "PATCHT"};

TEST(PatchCodes, ReadsEveryCodeUnderSkewSpeckleAndBarError) {
    const struct {
        int dpi;
        double angle, barError;
        bool speckle;
    } variants[] = {{150, 0, 0, false}, {200, -5, 0.02, true}, {300, 4.5, -0.02, true}};
    std::uint32_t seed = 1;
    for (const char* type : kTypes)
        for (const auto& v : variants) {
            PatchSheetOptions options;
            options.type = type;
            options.dpi = v.dpi;
            options.angle = v.angle;
            options.barError = v.barError;
            options.speckle = v.speckle;
            options.seed = seed++;
            options.widthInches = 6.5;
            options.heightInches = 3.2;
            const Page sheet = patchSheet(options);
            for (int bpp : {1, 8, 24}) {
                const auto codes = geometry::detectPatchCodes(toDepth(sheet, bpp), 10);
                ASSERT_EQ(codes.size(), 1u)
                    << type << " at " << v.dpi << " dpi, " << v.angle << " degrees, " << bpp << " bpp";
                EXPECT_EQ(codes[0].type, type) << v.dpi << " dpi, " << v.angle << " degrees, " << bpp << " bpp";
                // The bars lie 1 in from the top and 3 to 5 in across (before the turn).
                EXPECT_NEAR(codes[0].left + codes[0].width / 2.0, 4.0 * v.dpi, 0.3 * v.dpi);
                EXPECT_NEAR(codes[0].top + codes[0].height / 2.0, 1.4 * v.dpi, 0.3 * v.dpi);
            }
        }
}

TEST(PatchCodes, TurnedUpsideDownReadsAsTheMirrorCode) {
    // 1 and 6, 3 and T are mirror images: reading direction decides.
    PatchSheetOptions options;
    options.type = "PATCH1";
    options.dpi = 200;
    options.angle = 180;
    options.heightInches = 2.6;  // the code then lies near the new top edge
    const auto codes = geometry::detectPatchCodes(patchSheet(options), 10);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].type, "PATCH6");
}

TEST(PatchCodes, NothingOnPagesThatAreNotPatchSheets) {
    for (Decoy decoy :
         {Decoy::Table, Decoy::RuledLines, Decoy::Barcode, Decoy::SidewaysBarcode, Decoy::Text, Decoy::ThickRules})
        for (int dpi : {150, 300}) {
            const Page page = decoyPage(decoy, dpi, 3);
            for (int bpp : {1, 8})
                EXPECT_TRUE(geometry::detectPatchCodes(toDepth(page, bpp), 10).empty())
                    << "decoy " << int(decoy) << " at " << dpi << " dpi, " << bpp << " bpp";
        }
    const Page text = textPage(TextPageOptions{Layout::TwoColumns, 10, 200, 2.0, 8.5, 6, 12});
    EXPECT_TRUE(geometry::detectPatchCodes(text, 10).empty());
}

TEST(PatchCodes, UsesTwoHundredDpiWhenThePageHasNone) {
    PatchSheetOptions options;
    options.type = "PATCH4";
    options.dpi = 200;
    Page sheet = patchSheet(options);
    sheet.xDpi = sheet.yDpi = 0;
    const auto codes = geometry::detectPatchCodes(sheet, 10);
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0].type, "PATCH4");
}

}  // namespace
}  // namespace quillon::testing

// The table of operations: the fixed order of the operation language, and which steps only
// compose a level curve (the pipeline does not bring the pixels up to date before those).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillon/pipeline.h"

namespace {

using quillon::OpKind;

TEST(Pipeline, OperationsAreInTheFixedOrder) {
    const struct {
        const char* name;
        OpKind kind;
    } expected[] = {
        {"patch codes", OpKind::Page},
        {"barcodes", OpKind::Page},
        {"dropout", OpKind::Page},
        {"orientation", OpKind::Page},
        {"deskew", OpKind::Page},
        {"crop", OpKind::Page},
        {"rotate", OpKind::Page},
        {"resample", OpKind::Page},
        {"automatic brightness", OpKind::Tone},
        {"automatic contrast", OpKind::Tone},
        {"brightness", OpKind::Tone},
        {"contrast", OpKind::Tone},
        {"gamma", OpKind::Tone},
        {"invert", OpKind::Tone},
        {"sharpen", OpKind::Page},
        {"output kind", OpKind::Page},
        {"despeckle", OpKind::Page},
        {"edge cleaning", OpKind::Page},
        {"blank detection", OpKind::Page},
    };
    const auto operations = quillon::operations();
    ASSERT_EQ(operations.size(), std::size(expected));
    for (std::size_t i = 0; i < operations.size(); ++i) {
        EXPECT_EQ(std::string(operations[i]->name), expected[i].name) << "at " << i;
        EXPECT_EQ(operations[i]->kind, expected[i].kind) << expected[i].name;
    }
}

}  // namespace

// result.h — what the operations report about a page; result_writer.h turns it into JSON.
//
// Members left empty (no value in an optional, an empty list) are left out of the text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon {

struct BlankPage {
    bool isBlank = false;
    double contentPercent = 0;
};

struct Barcode {
    std::string type;                              // "PATCH1".."PATCHT", or the symbology's upper-case name
    std::string value;                             // the decoded text; "" for patch codes
    int left = 0, top = 0, width = 0, height = 0;  // in input pixels
};

struct Skew {
    double angle = 0;  // degrees, positive when the text lines rise to the right
    double confidence = 0;
    bool corrected = false;
};

struct Orientation {
    int turn = 0;  // clockwise degrees that set the text upright: 0, 90, 180 or 270
    double confidence = 0;
    bool corrected = false;
};

struct Box {
    int left = 0, top = 0, width = 0, height = 0;
};

struct OutputInfo {
    int width = 0, height = 0, bpp = 0;
};

struct Result {
    std::optional<BlankPage> blank;
    std::vector<Barcode> barcodes;
    std::optional<Skew> skew;
    std::optional<Orientation> orientation;
    std::optional<Box> crop;
    std::optional<OutputInfo> output;
    std::vector<std::string> warnings;
    double milliseconds = 0;
};

}  // namespace quillon

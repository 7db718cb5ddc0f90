// settings.h — the values of every property for one page.
//
//   defaultSettings()   the values of the property table's defaults
//
// A Settings is filled from the property table (properties.cpp), which holds each
// property's name, range and default once; the fields here carry no defaults of their own.
// Choice properties hold the index of the chosen name in their row's list.
#pragma once

namespace quillon {

namespace output_kind { enum : int { kKeep = 0, kGray = 1, kBw = 2 }; }
namespace dropout_channel { enum : int { kNone = 0, kRed = 1, kGreen = 2, kBlue = 3 }; }
namespace binarize_method { enum : int { kOtsu = 0, kSauvola = 1, kFixed = 2 }; }

struct Settings {
    bool intelligentContrast = false;
    bool intelligentBrightness = false;
    bool advancedClarity = false;
    int output = output_kind::kKeep;
    int dropout = dropout_channel::kNone;
    double brightness = 0;
    double contrast = 0;
    double gamma = 0;
    bool invert = false;
    double sharpen = 0;
    int binarizeMethod = binarize_method::kOtsu;
    double binarizeThreshold = 0;
    double binarizeWindow = 0;
    double binarizeK = 0;
    bool deskew = false;
    double deskewMaxAngle = 0;
    bool crop = false;
    double cropMargin = 0;
    int rotate = 0;  // index into 0, 90, 180, 270: degrees clockwise = rotate * 90
    double resampleDpi = 0;
    double despeckle = 0;
    double edgeClean = 0;
    bool blankDetect = false;
    double blankThreshold = 0;
    bool patchDetect = false;
    bool barcodeDetect = false;
};

const Settings& defaultSettings();

}  // namespace quillon

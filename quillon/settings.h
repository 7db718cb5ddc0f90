// settings.h — the values of every property for one page.
//
//   defaultSettings()   the values of the property table's defaults
//
// A Settings is filled from the property rows (each operation under ops/ declares its own),
// which hold each property's name, range and default once; the fields here carry no
// defaults of their own. A choice property's field is an enum whose values sit beside their
// names in the row.
#pragma once

namespace quillon {

enum class OutputKind { Keep, Gray, Bw };
enum class DropoutChannel { None, Red, Green, Blue };
enum class BinarizeMethod { Adaptive, Otsu, Sauvola, Fixed };
// A clockwise turn; the value is its angle in degrees. Auto: the turn that sets the text
// upright, found on the page.
enum class Turn { None = 0, Quarter = 90, Half = 180, ThreeQuarters = 270, Auto = -1 };

struct Settings {
    bool intelligentContrast = false;
    bool intelligentBrightness = false;
    bool advancedClarity = false;
    OutputKind output = OutputKind::Keep;
    DropoutChannel dropout = DropoutChannel::None;
    double brightness = 0;
    double contrast = 0;
    double gamma = 0;
    bool invert = false;
    double sharpen = 0;
    BinarizeMethod binarizeMethod = BinarizeMethod::Adaptive;
    double binarizeThreshold = 0;
    double binarizeWindow = 0;
    double binarizeK = 0;
    bool deskew = false;
    double deskewMaxAngle = 0;
    bool crop = false;
    double cropMargin = 0;
    Turn rotate = Turn::None;
    double resampleDpi = 0;
    double despeckle = 0;
    double edgeClean = 0;
    bool blankDetect = false;
    double blankThreshold = 0;
    bool patchDetect = false;
    bool barcodeDetect = false;

    bool operator==(const Settings&) const = default;
};

const Settings& defaultSettings();

}  // namespace quillon

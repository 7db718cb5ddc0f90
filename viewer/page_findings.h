// page_findings.h — what the engine's result text says about a page, for the operator.
//
//   ReadPageFindings(text)    the findings of one result text; none of them for a text that
//                             is empty or not JSON
//   FindingsLine(findings)    one compact line: skew, blank page, turn, codes, "Truncated"
//
// The result text is the one the bridge keeps for the last page. Members are looked up
// without regard to case, as the bridge reads them; a member of the wrong type counts as
// absent. Texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct SkewFinding {
    double angle = 0;  // degrees, positive when the text lines rose to the right
    bool corrected = false;
};

struct BlankFinding {
    bool blank = false;
    double contentPercent = 0;
};

struct TurnFinding {
    int turn = 0;  // clockwise degrees that make the page upright
    bool corrected = false;
};

// A patch code or a barcode, with its box in the pixels of the page as loaded.
struct CodeFinding {
    std::string type;
    std::string value;
    int left = 0, top = 0, width = 0, height = 0;
};

struct PageFindings {
    bool read = false;  // the text was a JSON object
    std::optional<SkewFinding> skew;
    std::optional<BlankFinding> blank;
    std::optional<TurnFinding> turn;
    std::vector<CodeFinding> codes;
    std::vector<std::string> warnings;
    bool truncated = false;
};

PageFindings ReadPageFindings(const char* text);
std::string FindingsLine(const PageFindings& findings);

// A code as the line and the page's boxes name it: "PATCHT", or "QRCODE “text”".
std::string CodeLabel(const CodeFinding& code);

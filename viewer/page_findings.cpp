// page_findings.cpp — the findings of a result text, and the line that shows them.
//
//   ReadPageFindings(text), FindingsLine(findings), CodeLabel(code)
//
// Everything lives under "Front Side", except "Truncated", which the engine puts at the
// root when it had to drop warnings or barcodes to fit the text into its buffer.
#include "viewer/page_findings.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>

namespace {

// Parses a JSON result into optional findings and formats those present as one line of text.
// ReadPageFindings owns the parsed tree: the small readers only borrow nodes and copy what they
// keep into the findings, and the tree is freed before it returns. Because Member accepts a null
// or non-object parent, lookups can be chained and a missing branch just leaves its finding unset.
// FindingsLine works from the findings alone and skips what is unset.
constexpr const char* kSeparator = "  \u00B7  ";
constexpr std::size_t kCodesNamed = 3;  // the line names this many codes, then counts the rest

const cJSON* Member(const cJSON* object, const char* name) {
    return cJSON_IsObject(object) ? cJSON_GetObjectItem(object, name) : nullptr;
}

double NumberOr(const cJSON* object, const char* name, double fallback) {
    const cJSON* member = Member(object, name);
    return cJSON_IsNumber(member) ? member->valuedouble : fallback;
}

bool IsTrue(const cJSON* object, const char* name) { return cJSON_IsTrue(Member(object, name)); }

std::string StringOr(const cJSON* object, const char* name) {
    const cJSON* member = Member(object, name);
    return cJSON_IsString(member) && member->valuestring ? member->valuestring : "";
}

void ReadCodes(const cJSON* side, PageFindings& findings) {
    // A missing list at either level comes out as null and fails the array check, so no codes are
    // added.
    const cJSON* list = Member(Member(side, "Barcodes"), "Barcode");
    if (!cJSON_IsArray(list))
        return;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, list) {
        // An entry without a type is dropped, as the type is what CodeLabel shows first; a missing
        // value or box number is kept as empty text or 0.
        const std::string type = StringOr(entry, "Type");
        if (type.empty())
            continue;
        findings.codes.push_back(
            CodeFinding{type, StringOr(entry, "Value"), static_cast<int>(NumberOr(entry, "Left", 0)),
                        static_cast<int>(NumberOr(entry, "Top", 0)), static_cast<int>(NumberOr(entry, "Width", 0)),
                        static_cast<int>(NumberOr(entry, "Height", 0))});
    }
}

void ReadWarnings(const cJSON* side, PageFindings& findings) {
    const cJSON* list = Member(side, "Warnings");
    if (!cJSON_IsArray(list))
        return;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, list) {
        if (cJSON_IsString(entry) && entry->valuestring)
            findings.warnings.emplace_back(entry->valuestring);
    }
}

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Two decimals, without the "-0.00" a tiny negative value would print.
std::string Degrees(double angle) {
    // -1.236 becomes -123.6, then -124, then -1.24; -0.003 rounds to negative zero, which equals 0
    // and is replaced by a plain 0.0.
    const double rounded = std::round(angle * 100) / 100;
    return Format("%.2f\u00B0", rounded == 0 ? 0.0 : rounded);
}

// Five codes give the first three labels, then " and 2 more"; exactly three give no count.
std::string CodesPart(const std::vector<CodeFinding>& codes) {
    std::string part = codes.size() == 1 ? "Code: " : "Codes: ";
    for (std::size_t i = 0; i < codes.size() && i < kCodesNamed; ++i)
        part += (i ? ", " : "") + CodeLabel(codes[i]);
    if (codes.size() > kCodesNamed)
        part += " and " + std::to_string(codes.size() - kCodesNamed) + " more";
    return part;
}

}  // namespace

PageFindings ReadPageFindings(const char* text) {
    PageFindings findings;
    cJSON* root = text ? cJSON_Parse(text) : nullptr;
    // A null text, a failed parse and a root of another type all end here with read still false,
    // which tells them apart from a page with no findings.
    if (!cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return findings;
    }
    findings.read = true;
    findings.truncated = IsTrue(root, "Truncated");
    const cJSON* side = Member(root, "Front Side");
    // Set only when the member is an object, so a reported skew of 0 degrees differs from no skew
    // result; a missing angle inside it counts as 0.
    if (const cJSON* skew = Member(side, "Skew"); cJSON_IsObject(skew))
        findings.skew = SkewFinding{NumberOr(skew, "Angle", 0), IsTrue(skew, "Corrected")};
    if (const cJSON* blank = Member(side, "Blank Page"); cJSON_IsObject(blank))
        findings.blank = BlankFinding{IsTrue(blank, "Page is Blank"), NumberOr(blank, "Content", 0)};
    if (const cJSON* turn = Member(side, "Orientation"); cJSON_IsObject(turn))
        findings.turn = TurnFinding{static_cast<int>(NumberOr(turn, "Turn", 0)), IsTrue(turn, "Corrected")};
    ReadCodes(side, findings);
    ReadWarnings(side, findings);
    cJSON_Delete(root);
    return findings;
}

std::string CodeLabel(const CodeFinding& code) {
    return code.value.empty() ? code.type : code.type + " \u201C" + code.value + "\u201D";
}

std::string FindingsLine(const PageFindings& findings) {
    std::vector<std::string> parts;
    if (findings.skew)
        parts.push_back("Skew " + Degrees(findings.skew->angle) +
                        (findings.skew->corrected ? " corrected" : " not corrected"));
    if (findings.blank)
        parts.push_back((findings.blank->blank ? "Blank, content " : "Not blank, content ") +
                        Format("%.2f %%", findings.blank->contentPercent));
    // The angle is shown only for a corrected turn; any other turn finding reads as undecided,
    // whatever its angle.
    if (findings.turn)
        parts.push_back(findings.turn->corrected ? "Turn " + std::to_string(findings.turn->turn) + "\u00B0"
                                                 : std::string("Turn undecided"));
    if (!findings.codes.empty())
        parts.push_back(CodesPart(findings.codes));
    if (findings.truncated)
        parts.push_back("Truncated");
    std::string line;
    for (const std::string& part : parts)
        line += (line.empty() ? "" : kSeparator) + part;
    return line;
}

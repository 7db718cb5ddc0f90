// pdf_colour.cpp — reading an image's /ColorSpace.
//
//   ParseColourSpace(space, out, error)
//
// A colour space is a name or an array whose first item names the family. Indexed
// spaces nest one base space; ICCBased may point at an Alternate; a depth limit keeps a
// self-referring file from recursing for ever. The palette of an Indexed space is
// turned into RGB here once, so the sample loop only looks entries up.

#include "toolkit/readers/pdf_colour.h"

#include <algorithm>
#include <string>

#include "toolkit/error_state.h"
#include "toolkit/readers/pdf_stream.h"

namespace {

// Reduces a PDF colour space object to a family, a sample count and, for Indexed, a ready RGB
// palette. One dispatcher sorts names from arrays and hands ICCBased and Indexed to their own
// parsers, which call it again for the space nested inside them. A depth count travels with these
// calls and ends the recursion. The result is written only on success; a failure sets the error
// and leaves the caller's structure as it was.
constexpr int kMaxNesting = 4;
constexpr int kMaxPaletteEntries = 256;

bool Unsupported(const std::string& what, ReaderError& error) {
    error.set(kErrPdfUnsupported, "colour space " + what);
    return false;
}

// Leaves the output untouched for other counts, which lets the caller try something else.
bool FamilyByComponents(int n, PdfColourSpace& out) {
    switch (n) {
    case 1:
        out = {PdfFamily::kGray, 1, {}};
        return true;
    case 3:
        out = {PdfFamily::kRgb, 3, {}};
        return true;
    case 4:
        out = {PdfFamily::kCmyk, 4, {}};
        return true;
    default:
        return false;
    }
}

// Declared ahead because the ICCBased and Indexed parsers below recurse into it.
bool ParseAt(QPDFObjectHandle space, PdfColourSpace& out, ReaderError& error, int depth);

bool ParseName(const std::string& name, PdfColourSpace& out, ReaderError& error) {
    if (name == "/DeviceGray" || name == "/G" || name == "/CalGray")
        return FamilyByComponents(1, out);
    if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB")
        return FamilyByComponents(3, out);
    if (name == "/DeviceCMYK" || name == "/CMYK")
        return FamilyByComponents(4, out);
    // Drops the leading slash for the message. Lab and Pattern end up here too.
    return Unsupported(name.substr(1), error);
}

bool ParseIccBased(QPDFObjectHandle space, PdfColourSpace& out, ReaderError& error, int depth) {
    QPDFObjectHandle profile = space.getArrayItem(1);
    if (!profile.isStream())
        return Unsupported("ICCBased without a profile", error);
    QPDFObjectHandle n = profile.getDict().getKey("/N");
    // The profile data itself is not read; the count alone picks the family. A missing /N, or one
    // other than 1, 3 or 4, falls through to the alternate space.
    if (n.isInteger() && FamilyByComponents(n.getIntValueAsInt(), out))
        return true;
    QPDFObjectHandle alternate = profile.getDict().getKey("/Alternate");
    if (!alternate.isNull())
        return ParseAt(alternate, out, error, depth + 1);
    return Unsupported("ICCBased without /N", error);
}

// Entries are stored blue, green, red, reserved. For CMYK each channel is 255 less its ink less
// black, clamped: bytes 0, 100, 200, 100 give red 155, green 55 and blue 0. An ink tint is
// inverted, so 0 becomes 255 in all three channels.
DibRgbQuad ToRgb(const PdfColourSpace& base, const unsigned char* c) {
    auto clamp = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    switch (base.family) {
    case PdfFamily::kRgb:
        return {c[2], c[1], c[0], 0};
    case PdfFamily::kCmyk:
        return {clamp(255 - c[2] - c[3]), clamp(255 - c[1] - c[3]), clamp(255 - c[0] - c[3]), 0};
    case PdfFamily::kInk:
        return {clamp(255 - c[0]), clamp(255 - c[0]), clamp(255 - c[0]), 0};
    default:
        return {c[0], c[0], c[0], 0};
    }
}

bool ParseIndexed(QPDFObjectHandle space, PdfColourSpace& out, ReaderError& error, int depth) {
    if (space.getArrayNItems() < 4) {
        error.set(kErrPdfInvalid, "Indexed colour space incomplete");
        return false;
    }
    PdfColourSpace base;
    if (!ParseAt(space.getArrayItem(1), base, error, depth + 1))
        return false;
    // Checked on the parsed result, so an Indexed space reached through an ICCBased alternate is
    // refused as well.
    if (base.family == PdfFamily::kIndexed)
        return Unsupported("Indexed over Indexed", error);
    QPDFObjectHandle hival = space.getArrayItem(2);
    if (!hival.isInteger() || hival.getIntValueAsInt() < 0) {
        error.set(kErrPdfInvalid, "Indexed colour space without a valid hival");
        return false;
    }
    const int entries = std::min(hival.getIntValueAsInt() + 1, kMaxPaletteEntries);
    // The table holds one byte per base component for each entry: hival 15 over RGB means 16
    // entries and 48 bytes.
    const std::size_t needed = static_cast<std::size_t>(entries) * base.components;

    std::string table;
    QPDFObjectHandle lookup = space.getArrayItem(3);
    // A stream that reports a decoding failure is still accepted if it yielded enough bytes for
    // all the entries.
    if (lookup.isString())
        table = lookup.getStringValue();
    else if (lookup.isStream() && !ReadDecodedStream(lookup, needed, table) && table.size() < needed) {
        error.set(kErrPdfCompression, "The palette of an Indexed colour space cannot be decoded.");
        return false;
    }
    // A longer table is cut here, so the loop below finds exactly base.components bytes for each
    // entry.
    table.resize(needed, '\0');  // a short table leaves the missing entries black

    out.family = PdfFamily::kIndexed;
    // Each pixel carries one index, whatever the number of components in the base.
    out.components = 1;
    out.palette.clear();
    for (int i = 0; i < entries; ++i)
        out.palette.push_back(ToRgb(base, reinterpret_cast<const unsigned char*>(table.data()) + i * base.components));
    return true;
}

bool ParseAt(QPDFObjectHandle space, PdfColourSpace& out, ReaderError& error, int depth) {
    // The outermost space has depth 0, so five levels are accepted and the sixth is refused.
    if (depth > kMaxNesting) {
        error.set(kErrPdfInvalid, "colour spaces nested too deeply");
        return false;
    }
    if (space.isName())
        return ParseName(space.getName(), out, error);
    if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) {
        error.set(kErrPdfInvalid, "image without a valid colour space");
        return false;
    }
    const std::string family = space.getArrayItem(0).getName();
    if (family == "/ICCBased")
        return ParseIccBased(space, out, error, depth);
    if (family == "/Indexed" || family == "/I")
        return ParseIndexed(space, out, error, depth);
    // Only the family name matters here: the alternate space and tint transform in the array are
    // not consulted, and the tint is treated as a single ink.
    if (family == "/Separation") {
        out = {PdfFamily::kInk, 1, {}};
        return true;
    }
    if (family == "/DeviceN") {
        QPDFObjectHandle names = space.getArrayItem(1);
        if (names.isArray() && names.getArrayNItems() == 1) {
            out = {PdfFamily::kInk, 1, {}};
            return true;
        }
        return Unsupported("DeviceN with several colorants", error);
    }
    // Arrays such as CalRGB with its parameters, or a device name alone in an array, are judged by
    // the first item; the parameters are ignored.
    return ParseName(family, out, error);
}

}  // namespace

bool ParseColourSpace(QPDFObjectHandle space, PdfColourSpace& out, ReaderError& error) {
    return ParseAt(space, out, error, 0);
}

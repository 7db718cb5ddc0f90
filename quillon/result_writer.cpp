// result_writer.cpp — the result text with cJSON.
//
// The tree is built for a given number of kept warnings and barcodes and printed; when it
// does not fit, a binary search finds the largest count that does, so a page with thousands
// of warnings costs a dozen prints, not thousands.
#include "quillon/result_writer.h"

#include <cJSON.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "quillon/version.h"

namespace quillon {
namespace {

// Writes a page's result, or its failure status, as JSON into a buffer of fixed size.
// writeResult() tries one Shape after another, each keeping less than the full text; tryWrite()
// has build() make a new tree for the shape, prints it, and copies it only when it fits.
// fitLargest() searches for the count of warnings or barcodes to keep. A failed attempt leaves the
// buffer as it was, so the last one that fitted stands.
struct JsonDeleter {
    void operator()(cJSON* node) const { cJSON_Delete(node); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// What of the result goes into one attempt at the text.
struct Shape {
    // Both counts keep entries from the front of the result's lists and must not exceed their
    // sizes, since the loops index without a check.
    std::size_t warnings;
    std::size_t barcodes;
    bool details;  // Skew, Orientation, Crop, Output and Engine
    // False only in the last attempt before "{}".
    bool blank;
    bool truncated;
};

// Scale 100 keeps two decimals: 12.3456 becomes 1234.56, then 1235, then 12.35.
double rounded(double value, double scale) { return std::round(value * scale) / scale; }

void addBarcodes(cJSON* side, const Result& r, std::size_t count) {
    // With none to list, the "Barcodes" member is left out altogether instead of standing empty.
    if (count == 0)
        return;
    cJSON* list = cJSON_CreateArray();
    for (std::size_t i = 0; i < count; ++i) {
        const Barcode& b = r.barcodes[i];
        cJSON* code = cJSON_CreateObject();
        cJSON_AddStringToObject(code, "Type", b.type.c_str());
        cJSON_AddStringToObject(code, "Value", b.value.c_str());
        cJSON_AddNumberToObject(code, "Left", b.left);
        cJSON_AddNumberToObject(code, "Top", b.top);
        cJSON_AddNumberToObject(code, "Width", b.width);
        cJSON_AddNumberToObject(code, "Height", b.height);
        cJSON_AddItemToArray(list, code);
    }
    // The list sits one level down, as "Barcodes":{"Barcode":[...]}, even for a single code.
    cJSON* holder = cJSON_AddObjectToObject(side, "Barcodes");
    cJSON_AddItemToObject(holder, "Barcode", list);
}

void addDetails(cJSON* side, const Result& r) {
    if (r.skew) {
        cJSON* skew = cJSON_AddObjectToObject(side, "Skew");
        cJSON_AddNumberToObject(skew, "Angle", rounded(r.skew->angle, 100));
        cJSON_AddNumberToObject(skew, "Confidence", rounded(r.skew->confidence, 100));
        cJSON_AddBoolToObject(skew, "Corrected", r.skew->corrected);
    }
    if (r.orientation) {
        cJSON* orientation = cJSON_AddObjectToObject(side, "Orientation");
        cJSON_AddNumberToObject(orientation, "Turn", r.orientation->turn);
        cJSON_AddNumberToObject(orientation, "Confidence", rounded(r.orientation->confidence, 100));
        cJSON_AddBoolToObject(orientation, "Corrected", r.orientation->corrected);
    }
    if (r.crop) {
        cJSON* crop = cJSON_AddObjectToObject(side, "Crop");
        cJSON_AddNumberToObject(crop, "Left", r.crop->left);
        cJSON_AddNumberToObject(crop, "Top", r.crop->top);
        cJSON_AddNumberToObject(crop, "Width", r.crop->width);
        cJSON_AddNumberToObject(crop, "Height", r.crop->height);
    }
    if (r.output) {
        cJSON* output = cJSON_AddObjectToObject(side, "Output");
        cJSON_AddNumberToObject(output, "Width", r.output->width);
        cJSON_AddNumberToObject(output, "Height", r.output->height);
        cJSON_AddNumberToObject(output, "Bpp", r.output->bpp);
    }
}

// The root owns each node attached to it, so the raw pointers below are only borrowed. cJSON's add
// calls turn down a null parent, which lets tryWrite() make the one check for a missing root.
Json build(const Result& r, const Shape& shape) {
    Json root(cJSON_CreateObject());
    cJSON* side = cJSON_AddObjectToObject(root.get(), "Front Side");
    if (r.blank && shape.blank) {
        cJSON* blank = cJSON_AddObjectToObject(side, "Blank Page");
        cJSON_AddBoolToObject(blank, "Page is Blank", r.blank->isBlank);
        cJSON_AddNumberToObject(blank, "Content", rounded(r.blank->contentPercent, 100));
    }
    addBarcodes(side, r, shape.barcodes);
    if (shape.details)
        addDetails(side, r);
    if (shape.warnings > 0) {
        cJSON* list = cJSON_AddArrayToObject(side, "Warnings");
        for (std::size_t i = 0; i < shape.warnings; ++i)
            cJSON_AddItemToArray(list, cJSON_CreateString(r.warnings[i].c_str()));
    }
    if (shape.details) {
        cJSON* engine = cJSON_AddObjectToObject(root.get(), "Engine");
        cJSON_AddStringToObject(engine, "Version", kVersion);
        cJSON_AddNumberToObject(engine, "Milliseconds", std::round(r.milliseconds));
    }
    if (shape.truncated)
        cJSON_AddTrueToObject(root.get(), "Truncated");
    return root;
}

// Prints the shape into text when it fits; returns whether it did.
bool tryWrite(const Result& r, const Shape& shape, char* text, int size) {
    Json root = build(r, shape);
    if (!root)
        return false;
    char* printed = cJSON_PrintUnformatted(root.get());
    if (!printed)
        return false;
    const std::size_t length = std::strlen(printed);
    // strlen leaves out the terminator, so the comparison is strict: 99 characters fit a size of
    // 100, while 100 do not.
    const bool fits = length < static_cast<std::size_t>(size);
    if (fits)
        std::memcpy(text, printed, length + 1);
    cJSON_free(printed);
    return fits;
}

// Largest n in [0, high] for which shape(n) fits, writing it; -1 when even 0 does not.
template <typename MakeShape>
long fitLargest(const Result& r, std::size_t high, MakeShape makeShape, char* text, int size) {
    // Trying 0 first makes `low` a count known to fit. The search relies on the text growing with
    // n.
    if (!tryWrite(r, makeShape(0), text, size))
        return -1;
    std::size_t low = 0;  // known to fit
    while (low < high) {
        // Rounds up so that each step shrinks the range: with low 3 and high 4, mid is 4. Rounding
        // down would give 3 again, and the loop would never end once 3 fits.
        const std::size_t mid = low + (high - low + 1) / 2;
        if (tryWrite(r, makeShape(mid), text, size))
            low = mid;
        else
            high = mid - 1;
    }
    tryWrite(r, makeShape(low), text, size);
    return static_cast<long>(low);
}

}  // namespace

void writeResult(const Result& r, char* text, int size) {
    const Shape full{r.warnings.size(), r.barcodes.size(), true, true, false};
    if (tryWrite(r, full, text, size))
        return;
    // These shapes also carry "Truncated", so keeping every warning makes a text longer than the
    // one that just failed; at least one warning goes.
    const auto withWarnings = [&](std::size_t n) { return Shape{n, r.barcodes.size(), true, true, true}; };
    // A result of 0 is a success too: the text without any warnings has been written.
    if (fitLargest(r, r.warnings.size(), withWarnings, text, size) >= 0)
        return;
    const auto withBarcodes = [&](std::size_t n) { return Shape{0, n, true, true, true}; };
    if (fitLargest(r, r.barcodes.size(), withBarcodes, text, size) >= 0)
        return;
    // Starts again from the full barcode count, because the room won by leaving out the details
    // may hold codes that did not fit beside them.
    const auto withoutDetails = [&](std::size_t n) { return Shape{0, n, false, true, true}; };
    if (fitLargest(r, r.barcodes.size(), withoutDetails, text, size) >= 0)
        return;
    // Prints {"Front Side":{},"Truncated":true}, 34 characters, so it needs a size of at least 35.
    if (tryWrite(r, Shape{0, 0, false, false, true}, text, size))
        return;
    // Three bytes with the terminator, which is why `size` may not be smaller than 3.
    std::memcpy(text, "{}", 3);
}

void writeFailure(int status, char* text, int size) {
    Json root(cJSON_CreateObject());
    cJSON* engine = cJSON_AddObjectToObject(root.get(), "Engine");
    cJSON_AddStringToObject(engine, "Version", kVersion);
    cJSON_AddNumberToObject(engine, "Status", status);
    // A print that runs out of room can leave part of the text behind, so the buffer is emptied to
    // keep broken JSON from the caller.
    if (!root || !cJSON_PrintPreallocated(root.get(), text, size, false))
        text[0] = '\0';
}

}  // namespace quillon

// unavailable.cpp — properties that are read and range-checked but whose operation the
// engine does not have yet: each one set away from its default adds a warning, so the
// operator knows the setting was understood and not carried out.
#include "quillon/ops/ops.h"
#include "quillon/properties.h"

#include <string>

namespace quillon {
namespace {
const char* const kUnavailable[] = {
    "deskew", "deskew.max_angle", "crop", "crop.margin", "rotate", "resample.dpi",
    "patch.detect", "barcode.detect",
};
}

int warnUnavailable(Page&, OpContext& ctx) {
    for (const char* name : kUnavailable) {
        const Property* property = findProperty(name);
        if (property && !isDefault(*property, ctx.settings))
            ctx.result.warnings.push_back(std::string(property->name) + " is not available yet");
    }
    return 0;
}

}  // namespace quillon

// settings.cpp — the default settings, made once from the property table's defaults.
#include "quillon/settings.h"

#include "quillon/properties.h"

namespace quillon {

const Settings& defaultSettings() {
    static const Settings defaults = [] {
        Settings s;
        for (const auto& p : properties())
            applyValue(p, p.defaultValue, s);
        return s;
    }();
    return defaults;
}

}  // namespace quillon

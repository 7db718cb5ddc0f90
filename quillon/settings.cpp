// settings.cpp — the default settings, made once from the property rows' defaults.
#include "quillon/settings.h"

#include "quillon/properties.h"

namespace quillon {

const Settings& defaultSettings() {
    static const Settings defaults = [] {
        Settings s;
        for (const Property* p : properties())
            p->applyDefault(s);
        return s;
    }();
    return defaults;
}

}  // namespace quillon

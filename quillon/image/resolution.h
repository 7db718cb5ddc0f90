// resolution.h — what the engine assumes of a page that states no resolution.
//
//   kAssumedDpi, dpiOrAssumed(dpi)   200 dpi, the common scanner setting: patch codes, the
//                                    geometry operations and blank detection measure with it
//   kWindowWithoutDpi                31 px, the local thresholds' window (about a tenth of an
//                                    inch at 300 dpi)
#pragma once

namespace quillon {

constexpr int kAssumedDpi = 200;
constexpr int kWindowWithoutDpi = 31;

constexpr int dpiOrAssumed(int dpi) { return dpi > 0 ? dpi : kAssumedDpi; }

}  // namespace quillon

// pipeline.h — runs the operations on a page in their fixed order.
//
//   operations()                          every operation's descriptor, in that order
//   runPipeline(page, settings, result)   0, or a negative status of engine/quillon.h
//
// The order is the one of the table in pipeline.cpp, whatever the order of the text.
#pragma once

#include <optional>
#include <span>

#include "quillon/image/histogram.h"
#include "quillon/image/tone_curve.h"
#include "quillon/page.h"
#include "quillon/result.h"
#include "quillon/settings.h"

namespace quillon {

// What an operation sees besides the page.
struct OpContext {
    OpContext(const Settings& s, Result& r) : settings(s), result(r) {}

    const Settings& settings;
    Result& result;
    // Tone operations add their curve here instead of touching pixels; the pipeline
    // applies the composed curve in one pass before the next page operation.
    ToneCurve pendingTone = ToneCurve::identity();

    // Level counts of the page as it will be once the pending curve is applied.
    const Histogram& levels(const Page& page);
    // Applies the pending curve to the pixels (the pipeline does this before every page
    // operation).
    void flushTone(Page& page);

private:
    std::optional<Histogram> storedLevels;  // of the pixels as stored
    std::optional<Histogram> cachedLevels;  // mapped through pendingTone
    friend int runPipeline(Page&, const Settings&, Result&);
};

class Property;

// Page operations may change the pixels; tone operations only compose ctx.pendingTone.
enum class OpKind { Tone, Page };

// What an operation file hands the pipeline: its step and the property rows it reads.
struct Operation {
    const char* name;  // as the order of operations calls it
    OpKind kind;
    int (*run)(Page& page, OpContext& ctx);
    std::span<const Property* const> properties;
};

std::span<const Operation* const> operations();

int runPipeline(Page& page, const Settings& settings, Result& result);

}  // namespace quillon

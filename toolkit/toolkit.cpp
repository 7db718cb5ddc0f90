// toolkit.cpp — attaching and detaching the toolkit.
//
//   Toolkit_Attach()       raises the count; the first attach switches tracing on if set up
//   Toolkit_Detach()       lowers the count; the last detach flushes the trace log
//   Toolkit_AttachCount()  the current count
//
// Nothing else needs attaching: every operation works before Toolkit_Attach too, so tests
// and the command-line tool may skip it.
#include "toolkit/toolkit.h"

#include <atomic>

#include "toolkit/trace.h"

namespace {

std::atomic<int> gAttachCount{0};

}  // namespace

int Toolkit_Attach() {
    const int count = gAttachCount.fetch_add(1) + 1;
    Toolkit_Trace("Toolkit_Attach => %d\n", count);
    return count;
}

int Toolkit_Detach() {
    int count = gAttachCount.load();
    while (count > 0 && !gAttachCount.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0)
        return -1;  // detach without a matching attach
    Toolkit_Trace("Toolkit_Detach => %d\n", count - 1);
    if (count == 1)
        Toolkit_TraceFlush();
    return count - 1;
}

int Toolkit_AttachCount() { return gAttachCount.load(); }

// test_engine.cpp — the five engine calls, doing what the test's script says.
#include "test_engine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace test_engine {
namespace {

// Guards the recorded calls and the row tables while pages run on several threads. Script and
// Reset do not take it, so a test sets its script before starting threads.
std::mutex bookkeeping;
EngineScript script;
EngineCalls calls;
std::map<unsigned char**, int> handedOut;  // row table -> its row count

// Rounds up to whole bytes without padding: 9 pixels at 1 bit need 2 bytes, 6 pixels at 24 bits
// need 18.
int rowBytesNeeded(int bpp, int width) { return (bpp * width + 7) / 8; }

void recordInput(const QuillonImage* in) {
    // Copies the record only; its row pointers still lead to the caller's memory. The pixels are
    // therefore copied into inRows, where a test can read them after the page is gone.
    calls.in = *in;
    calls.inRows.clear();
    if (in->rows == nullptr || in->height <= 0 || in->width <= 0 || in->bpp <= 0)
        return;
    const int bytes = rowBytesNeeded(in->bpp, in->width);
    for (int row = 0; row < in->height; ++row)
        calls.inRows.emplace_back(in->rows[row], in->rows[row] + bytes);
}

// Takes its rows from calls.inRows, so recordInput must have run for this page first.
OutputImage copyOfInput(const QuillonImage* in) {
    OutputImage copy;
    copy.width = in->width;
    copy.height = in->height;
    copy.bpp = in->bpp;
    copy.xDpi = in->xDpi;
    copy.yDpi = in->yDpi;
    copy.rows = calls.inRows;
    return copy;
}

// The rows and their table belong to the engine until Quillon_ReleaseImage deletes them.
void fillOutput(const OutputImage& image, QuillonImage* out) {
    const int count = std::max(image.height, 0);
    // At least one slot, so even an image without rows has its own table to be found by. The slots
    // start as null, and a scripted image with fewer rows than its height leaves the rest that
    // way.
    auto** rows = new unsigned char*[count > 0 ? count : 1]();
    for (int row = 0; row < count && row < static_cast<int>(image.rows.size()); ++row) {
        const auto& bytes = image.rows[row];
        rows[row] = new unsigned char[bytes.empty() ? 1 : bytes.size()];
        std::copy(bytes.begin(), bytes.end(), rows[row]);
    }
    *out = QuillonImage{};
    out->rows = rows;
    out->height = image.height;
    out->width = image.width;
    out->bpp = image.bpp;
    out->samplesPerPixel = image.bpp == 24 ? 3 : 1;
    out->xDpi = image.xDpi;
    out->yDpi = image.yDpi;
    // Keeps the number of rows allocated, so the release does not depend on the height in the
    // caller's record.
    handedOut.emplace(rows, count);
    ++calls.outstandingOutputs;
}

void writeResult(char* result, int resultSize) {
    if (!script.result || result == nullptr || resultSize < 1)
        return;
    const std::string& text = *script.result;
    // Fills the buffer to its last byte with no terminator: "{}" in a buffer of 10 is followed by
    // eight spaces.
    if (script.resultUnterminated) {
        std::memset(result, ' ', resultSize);
        std::memcpy(result, text.data(), std::min<std::size_t>(text.size(), resultSize));
        return;
    }
    // A text that is too long is cut to leave room for the terminator: "abcd" in a buffer of 3
    // becomes "ab".
    const std::size_t length = std::min<std::size_t>(text.size(), resultSize - 1);
    std::memcpy(result, text.data(), length);
    result[length] = '\0';
}

}  // namespace

EngineScript& Script() { return script; }
const EngineCalls& Calls() { return calls; }

// The table of handed-out rows is kept, so an output from before the reset can still be freed.
void Reset() {
    script = EngineScript{};
    calls = EngineCalls{};
}

}  // namespace test_engine

using namespace test_engine;

extern "C" {

QUILLON_API int QUILLON_CALL Quillon_Init(QuillonInit block) {
    ++calls.init;
    calls.initBlock = block;
    return script.initStatus;
}

QUILLON_API int QUILLON_CALL Quillon_GetVersion(char* text, int size) {
    ++calls.getVersion;
    if (text == nullptr || size < 1)
        return -1;
    // Returns the length after cutting, not the length needed: "1.234" with a size of 4 gives
    // "1.2" and 3.
    const std::size_t length = std::min<std::size_t>(script.version.size(), size - 1);
    std::memcpy(text, script.version.data(), length);
    text[length] = '\0';
    return static_cast<int>(length);
}

QUILLON_API int QUILLON_CALL Quillon_ProcessPage(const char* ops, char* result, int resultSize, const QuillonImage* in,
                                                 QuillonImage* out, int reserved1, int reserved2, int reserved3,
                                                 int reserved4, int reserved5, int reserved6) {
    std::unique_lock<std::mutex> lock(bookkeeping);
    ++calls.process;
    calls.ops = ops ? ops : "";
    calls.resultSize = resultSize;
    // The OR is zero only if all six arguments are zero.
    calls.reservedArgumentsZero = (reserved1 | reserved2 | reserved3 | reserved4 | reserved5 | reserved6) == 0;
    if (in == nullptr || out == nullptr)
        return QUILLON_ERR_NULL_RECORD;
    recordInput(in);
    // Done whatever status or fault is scripted, so a failing page can leave an output that has to
    // be released.
    if (script.produceOutput)
        fillOutput(script.output ? *script.output : copyOfInput(in), out);
    writeResult(result, resultSize);
    // Unlocked before the callback, or two pages could not be inside it together. It also comes
    // before the fault, which may leave without running the lock's destructor.
    lock.unlock();
    if (script.duringProcess)
        script.duringProcess();
    // Without a text to look for, the scripted fault applies to every page; with one, null
    // operations do not match.
    const bool faults =
        !script.processFaultWhenOpsHold || (ops && std::strstr(ops, script.processFaultWhenOpsHold->c_str()));
    if (faults)
        RaiseFault(script.processFault);
    return script.status;
}

QUILLON_API int QUILLON_CALL Quillon_ReleaseImage(QuillonImage* out) {
    std::unique_lock<std::mutex> lock(bookkeeping);
    ++calls.release;
    if (out == nullptr)
        return QUILLON_ERR_NULL_RECORD;
    // An unknown or null row table is not found and nothing is deleted. The entry is erased and
    // the record cleared, so releasing the same record twice is harmless.
    auto found = handedOut.find(out->rows);
    if (found != handedOut.end()) {
        for (int row = 0; row < found->second; ++row)
            delete[] found->first[row];
        delete[] found->first;
        handedOut.erase(found);
        --calls.outstandingOutputs;
    }
    *out = QuillonImage{};
    lock.unlock();
    // Comes after the freeing and the unlock, so a scripted fault here leaves neither an output
    // nor the lock behind.
    RaiseFault(script.releaseFault);
    return QUILLON_OK;
}

QUILLON_API int QUILLON_CALL Quillon_GetProperties(char* text, int size) {
    ++calls.getProperties;
    RaiseFault(script.propertiesFault);
    if (!script.properties)
        return QUILLON_ERR_MEMORY;
    const std::string& table = *script.properties;
    // Counts the terminator. A table of 5 characters needs 6: a size of 5 gives an empty text and
    // -6, a size of 6 gives the whole table and 5.
    const int needed = static_cast<int>(table.size()) + 1;
    if (text == nullptr || size < needed) {
        if (text != nullptr && size >= 1)
            text[0] = '\0';
        return -needed;
    }
    std::memcpy(text, table.c_str(), table.size() + 1);
    return needed - 1;
}

}  // extern "C"

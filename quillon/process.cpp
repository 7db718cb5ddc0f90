// process.cpp — checks the call, parses the text, runs the pipeline, writes the result.
#include "quillon/process.h"

#include <chrono>
#include <new>

#include "quillon/page_exchange.h"
#include "quillon/parser.h"
#include "quillon/pipeline.h"
#include "quillon/result_writer.h"

namespace quillon {
namespace {
// Takes one page through the engine and makes sure the caller gets a status and, where the buffer
// allows, a result text. processPage checks the arguments and the image record, then run parses
// the text, copies the input, runs the pipeline and hands the pixels over. Failures and exceptions
// from run come back to processPage, which frees the output and writes the failure.
constexpr int kSmallestResult = 3;  // "{}" and its terminator

int run(const char* ops, char* resultText, int resultSize, const QuillonImage& in, QuillonImage& out) {
    const auto start = std::chrono::steady_clock::now();
    Settings settings = defaultSettings();
    Result result;
    // Null operation text is read as empty, so the page runs with default settings.
    parseOperations(ops ? ops : "", settings, result.warnings);
    if (settings.resampleDpi != 0 && (in.xDpi == 0 || in.yDpi == 0))
        return QUILLON_ERR_DPI;

    Page page;
    int status = pageFromImage(in, page);
    if (status == QUILLON_OK)
        status = runPipeline(page, settings, result);
    if (status != QUILLON_OK)
        return status;
    // Taken before handOver, which resets the page to empty.
    result.output = OutputInfo{page.width, page.height, page.bpp};
    status = handOver(page, out);
    if (status != QUILLON_OK)
        return status;
    result.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    writeResult(result, resultText, resultSize);
    return QUILLON_OK;
}
}  // namespace

int processPage(const char* ops, char* result, int resultSize, const QuillonImage* in, QuillonImage* out) {
    // Cleared before any check, so early returns leave an empty record and the later releaseImage
    // cannot free stale pointers.
    if (out)
        *out = QuillonImage{};
    if (!in || !out) {
        if (result && resultSize >= kSmallestResult)
            writeFailure(QUILLON_ERR_NULL_RECORD, result, resultSize);
        return QUILLON_ERR_NULL_RECORD;
    }
    if (!result || resultSize < kSmallestResult) {
        // One or two bytes cannot hold "{}", but can still end as an empty string.
        if (result && resultSize >= 1)
            result[0] = '\0';
        return QUILLON_ERR_RESULT_SIZE;
    }
    int status = checkInput(*in);
    if (status == QUILLON_OK) {
        try {
            status = run(ops, result, resultSize, *in, *out);
        } catch (const std::bad_alloc&) {
            status = QUILLON_ERR_MEMORY;
        } catch (...) {
            status = QUILLON_ERR_MEMORY;
        }
    }
    if (status != QUILLON_OK) {
        // Needed when an exception comes after handOver, as `out` then owns the pixels; on an
        // empty record it frees nothing.
        releaseImage(*out);
        writeFailure(status, result, resultSize);
    }
    return status;
}

}  // namespace quillon

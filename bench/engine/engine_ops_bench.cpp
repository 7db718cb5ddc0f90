// engine_ops_bench.cpp — our side: each operation on the A4 page, and whole calls of the
// C interface for the empty settings line (a copy) and a typical bw line.
#include <cstring>
#include <memory>
#include <vector>

#include "bench_pages.h"
#include "bench_registry.h"
#include "engine/quillon.h"
#include "quillon/image/binarize.h"
#include "quillon/image/components.h"
#include "quillon/image/grey.h"
#include "quillon/image/tone_curve.h"
#include "quillon/ops/ops.h"
#include "quillon/page_exchange.h"
#include "quillon/parser.h"
#include "quillon/process.h"
#include "tests/fixtures/engine_pages.h"

namespace bench {
namespace {

using quillon::Page;

// Each case is registered as a pair of closures that share one heap object: the first refills it
// outside the timing, the second does the measured work. addOp times a single operation on a page,
// addCall times processPage through the C image structure, and addMemcpy gives the plain copying
// cost. Cases with the same task text land in one row of the final table, which is how a copy is
// set beside memcpy.
constexpr const char* kBridgeLines =
    "_LoadSetting_<PropertyName=\"intelligent_contrast_enabled\" Value=\"0\"/>\r\n"
    "_LoadSetting_<PropertyName=\"intelligent_brightness_enabled\" Value=\"0\"/>\r\n"
    "_LoadSetting_<PropertyName=\"CBinarize.Do_Adv_Clarity.Bool\" Value=\"0\"/>\r\n";

// The default threshold, as the viewer gets it for a grey page (clarity off).
constexpr const char* kAdaptiveLine = "output=bw CBinarize.Do_Adv_Clarity.Bool=0";

// One operation through the pipeline's context, with the given settings text.
struct OpCase {
    Page page;
    quillon::Settings settings;
    quillon::Result result;
};

// The closures run long after registration, and they keep the ops pointer and a reference to op,
// not copies. Both must therefore outlive this call, as string literals and namespace-level
// operations do.
void addOp(const std::string& task, const Page& (*source)(), const char* ops, const quillon::Operation& op) {
    auto c = std::make_shared<OpCase>();
    add(
        task + "/quillon",
        [c, source, ops] {
            // The operation works on the page in place, so every repetition needs a fresh copy;
            // otherwise the second run would start from the first one's output. Settings go back
            // to the defaults for the same reason before the text is parsed over them.
            c->page = pages::copyOf(source());
            c->settings = quillon::defaultSettings();
            std::vector<std::string> warnings;
            quillon::parseOperations(ops, c->settings, warnings);
            c->result = {};
        },
        [c, &op] {
            quillon::OpContext ctx(c->settings, c->result);
            op.run(c->page, ctx);
            // The flush is inside the timed part, so tone work done there counts towards the
            // operation.
            ctx.flushTone(c->page);
        });
}

// The input image borrows the pointers in rows, so that vector must not be resized between prepare
// and run. The output is filled by processPage and given back through releaseImage.
struct Call {
    std::vector<unsigned char*> rows;
    QuillonImage in{}, out{};
    char result[2048];
};

void addCall(const std::string& task, const Page& (*source)(), const char* ops) {
    auto c = std::make_shared<Call>();
    add(
        task + "/quillon",
        [c, source] {
            // Releases the previous repetition's output outside the timing; on the first pass the
            // structure is still all zero.
            quillon::releaseImage(c->out);
            const Page& page = source();
            c->rows.resize(page.height);
            // The row pointers lead straight into the shared static page, and the cast only
            // satisfies the field's type. A run that wrote to its input would change the page for
            // later cases.
            for (int y = 0; y < page.height; ++y)
                c->rows[y] = const_cast<unsigned char*>(page.row(y));
            c->in = QuillonImage{};
            c->in.rows = c->rows.data();
            c->in.width = page.width;
            c->in.height = page.height;
            c->in.bytesPerRow = page.stride;
            c->in.bpp = page.bpp;
            c->in.samplesPerPixel = page.bpp == 24 ? 3 : 1;
            // The pages passed to addCall are the 300 dpi A4 ones, so the resolution is fixed
            // here.
            c->in.xDpi = c->in.yDpi = 300;
        },
        [c, ops] { quillon::processPage(ops, c->result, sizeof c->result, &c->in, &c->out); });
}

void addMemcpy(const std::string& task, const Page& (*source)()) {
    auto target = std::make_shared<std::vector<std::uint8_t>>();
    // Sizing the target in prepare keeps allocation and the first touch of its memory out of the
    // measured copy.
    add(
        task + "/memcpy", [target, source] { target->resize(source().bytes()); },
        [target, source] { std::memcpy(target->data(), source().pixels.get(), source().bytes()); });
}

}  // namespace

void registerEngine() {
    addCall("copy grey", a4Grey, kBridgeLines);
    addMemcpy("copy grey", a4Grey);
    addCall("copy colour", a4Colour, kBridgeLines);
    addMemcpy("copy colour", a4Colour);
    addOp("otsu grey", a4Grey, "output=bw CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=otsu", quillon::kOutputKind);
    addOp("local mean-var grey w31", a4Grey,
          "output=bw CBinarize.Do_Adv_Clarity.Bool=0 binarize.method=sauvola binarize.window=31", quillon::kOutputKind);
    addOp("clarity grey", a4Grey, "output=bw", quillon::kOutputKind);
    addOp("adaptive grey", a4Grey, kAdaptiveLine, quillon::kOutputKind);
    // This check already loads the sample during registration. An empty page means there is
    // nothing to measure, so both cases are left out.
    if (sampleStainedGrey().pixels) {
        addOp("clarity stained sample", sampleStainedGrey, "output=bw", quillon::kOutputKind);
        addOp("adaptive stained sample", sampleStainedGrey, kAdaptiveLine, quillon::kOutputKind);
    }
    addOp("sharpen grey", a4Grey, "sharpen=50", quillon::kSharpen);
    addOp("sharpen colour", a4Colour, "sharpen=50", quillon::kSharpen);
    addOp("levels grey (LUT)", a4Grey, "brightness=10", quillon::kBrightness);
    addOp("levels colour (LUT)", a4Colour, "brightness=10", quillon::kBrightness);
    addOp("auto levels grey", a4Grey, "", quillon::kAutoBrightness);
    addOp("despeckle bits", a4Bits, "despeckle=20", quillon::kDespeckle);
    addOp("blank detect grey", a4Grey, "", quillon::kBlankDetect);
    addOp("to grey from colour", a4Colour, "output=gray", quillon::kOutputKind);
    addOp("edge clean grey", a4Grey, "edge.clean=50", quillon::kEdgeClean);
    addCall("bw line, whole call", a4Grey, "output=bw despeckle=10");
}

}  // namespace bench

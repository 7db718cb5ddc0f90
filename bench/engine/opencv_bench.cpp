// opencv_bench.cpp — OpenCV's nearest functions on the same pixels, one thread.
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench_pages.h"
#include "bench_registry.h"
#include "quillon/image/grey.h"

namespace bench {
namespace {

// Gives OpenCV a view of a grey or colour page, or a byte-per-pixel copy of a 1-bit one. That copy
// is made from the first 1-bit page seen and returned for every later one, so it relies on a4Bits
// being the only 1-bit source.
cv::Mat wrap(const quillon::Page& page) {
    if (page.bpp == 1) {
        // connectedComponents wants bytes: ink as 255.
        static cv::Mat bytes;
        if (bytes.empty()) {
            bytes.create(page.height, page.width, CV_8UC1);
            for (int y = 0; y < page.height; ++y)
                for (int x = 0; x < page.width; ++x)
                    bytes.at<std::uint8_t>(y, x) = quillon::bitAt(page.row(y), x) ? 0 : 255;
        }
        return bytes;
    }
    // cv::Mat takes a non-const pointer even for reading, hence the cast. Tasks must not write to
    // their input, as it is the shared page itself.
    return cv::Mat(page.height, page.width, page.bpp == 8 ? CV_8UC1 : CV_8UC3, const_cast<std::uint8_t*>(page.row(0)),
                   page.stride);
}

// Outputs kept from run to run, so OpenCV allocates them again only when the size or type changes.
struct Buffers {
    cv::Mat a, b, c, d;
};

// Each task has its own buffers, kept alive by the shared pointer in the stored callable. `run` is
// a plain function pointer, so the lambdas passed in cannot capture anything.
void addCv(const std::string& task, const quillon::Page& (*source)(), void (*run)(const cv::Mat& in, Buffers& out)) {
    auto buffers = std::make_shared<Buffers>();
    add(
        task + "/opencv", [] {}, [buffers, source, run] { run(wrap(source()), *buffers); });
}

}  // namespace

void registerOpenCv() {
    addCv("otsu grey", a4Grey,
          [](const cv::Mat& in, Buffers& o) { cv::threshold(in, o.a, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU); });
    const auto localMean = [](const cv::Mat& in, Buffers& o) {
        // A pixel turns white when it is above the mean of its 31 by 31 window less 10: with a
        // mean of 200, 191 is white and 190 black.
        cv::adaptiveThreshold(in, o.a, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 31, 10);
    };
    addCv("local mean-var grey w31", a4Grey, localMean);
    addCv("clarity grey", a4Grey, localMean);
    addCv("adaptive grey", a4Grey, localMean);
    if (sampleStainedGrey().pixels) {
        addCv("clarity stained sample", sampleStainedGrey, localMean);
        addCv("adaptive stained sample", sampleStainedGrey, localMean);
    }
    const auto unsharp = [](const cv::Mat& in, Buffers& o) {
        cv::GaussianBlur(in, o.a, cv::Size(5, 5), 1.0);
        // Twice the input less its blur adds the local difference once more: 100 over a blur of 90
        // becomes 110. Results are clamped to 0..255.
        cv::addWeighted(in, 2.0, o.a, -1.0, 0, o.b);
    };
    addCv("sharpen grey", a4Grey, unsharp);
    addCv("sharpen colour", a4Colour, unsharp);
    const auto lut = [](const cv::Mat& in, Buffers& o) {
        // Built once, on the first run. Saturation stops bright values wrapping: 250 + 13 gives
        // 255. The single-channel table serves every channel of a colour page.
        static const cv::Mat table = [] {
            cv::Mat t(1, 256, CV_8U);
            for (int i = 0; i < 256; ++i)
                t.at<std::uint8_t>(i) = cv::saturate_cast<std::uint8_t>(i + 13);
            return t;
        }();
        cv::LUT(in, table, o.a);
    };
    addCv("levels grey (LUT)", a4Grey, lut);
    addCv("levels colour (LUT)", a4Colour, lut);
    addCv("auto levels grey", a4Grey,
          [](const cv::Mat& in, Buffers& o) { cv::normalize(in, o.a, 0, 255, cv::NORM_MINMAX); });
    const auto components = [](const cv::Mat& in, Buffers& o) {
        // Labels the 8-connected ink and gathers box, area and centroid of each component, but
        // removes nothing from the page.
        cv::connectedComponentsWithStats(in, o.a, o.b, o.c, 8, CV_32S);
    };
    addCv("despeckle bits", a4Bits, components);
    addCv("to grey from colour", a4Colour,
          [](const cv::Mat& in, Buffers& o) { cv::cvtColor(in, o.a, cv::COLOR_BGR2GRAY); });
}

}  // namespace bench

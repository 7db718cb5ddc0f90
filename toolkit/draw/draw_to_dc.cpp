// draw_to_dc.cpp — DrawToDC: a bitmap resampled into a rectangle of a device context.
//
//   DrawToDC(dib, dc, left, top, width, height)
//
// Each destination pixel stands for a box of source pixels: along an axis that shrinks,
// the box spans [i * src / dst, (i + 1) * src / dst) and the pixel is the box's mean, so a
// 1-bit page shrinks to grey in which text stays legible instead of to sparse dots; along
// an axis that grows, the box is the one nearest pixel, so enlarged pixels stay sharp.
//
// The work goes column-wise first: the source rows of a box of rows are added sample by
// sample into one total per source column (a plain loop the compiler vectorises), then a
// running sum along those totals gives each box of columns by one subtraction, with no
// loop whose length changes from box to box, and the destination row is written. A 1-bit
// grey row is not decoded: its words are added into bit planes of column counts (see
// bit_counts.cpp), a few logical operations per 64 pixels; a box's mean then follows from
// its count of set pixels alone and is looked up rather than divided. The sums are exact
// integers whatever the order of the additions, and so is each rounded mean. A
// destination row whose box is the same as the previous row's is copied. Only the part of
// the rectangle that lies on the surface is computed. Pixel types without a fast decoder
// here (16-bit, 48-bit, masked 32-bit, CMY, CMYK) are converted to 24-bit colour first.
#include "toolkit/draw/draw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/dib_layout.h"
#include "toolkit/draw/bit_counts.h"
#include "toolkit/unique_dib.h"

namespace {

using draw::BitColumnCounts;
using draw::Span;

// Boxes of the destination indices [from, to) over a source of `src` for `dst` targets.
std::vector<Span> BoxSpans(int src, int dst, int from, int to) {
    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(to - from));
    for (int i = from; i < to; ++i) {
        const int first = static_cast<int>(static_cast<std::int64_t>(i) * src / dst);
        const int end = static_cast<int>(static_cast<std::int64_t>(i + 1) * src / dst);
        spans.push_back(Span{first, std::max(end - first, 1)});
    }
    return spans;
}

// The rounded mean of a box: (sum + n / 2) / n. The division is done in double precision,
// several times quicker than a 64-bit integer one and as exact here: numerator and n are
// below 2^53, and a quotient below 256 that is not a whole number lies at least 1 / n
// from one, far more than the rounding of a double moves it.
std::uint32_t BoxMean(std::uint64_t sum, std::uint64_t n, std::uint64_t half) {
    return static_cast<std::uint32_t>(static_cast<double>(sum + half) / static_cast<double>(n));
}

void WriteRow(const std::uint64_t* sums, int channels, const std::vector<Span>& columns, int rowCount,
              std::uint32_t* out) {
    for (const Span& span : columns) {
        const std::uint64_t n = static_cast<std::uint64_t>(span.count) * static_cast<std::uint64_t>(rowCount);
        const std::uint64_t half = n / 2;
        std::uint32_t b, g, r;
        if (channels == 1) {
            b = g = r = BoxMean(*sums++, n, half);
        } else {
            b = BoxMean(*sums++, n, half);
            g = BoxMean(*sums++, n, half);
            r = BoxMean(*sums++, n, half);
        }
        *out++ = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

// 32-bit totals of 8-bit samples take at most 2^24 rows.
constexpr int kMaxRowsPerTotal = 1 << 24;
// Boxes of 1-bit pixels up to this size take their pixel from a table of every count.
constexpr std::uint64_t kMaxTabledBox = 4096;

// Sums the source rows of one box of rows column by column, then the columns of each box:
// one sum per box for grey pixels, else three (blue, green, red).
class BoxSummer {
public:
    BoxSummer(HDIB dib, const std::vector<Span>& columns) : depth_(DIB_Depth(dib)), width_(DIB_Width(dib)) {
        if (depth_ <= 8)
            ReadPalette(dib);
        const auto width = static_cast<std::size_t>(width_);
        if (PackedGreyBits()) {
            bits_.emplace(width_, columns);
            counts_.resize(columns.size());
            return;
        }
        const std::size_t values = width * static_cast<std::size_t>(Channels());
        prefix_.resize(values + static_cast<std::size_t>(Channels()));
        totals_.resize(values);
        if (!SamplesAsStored())
            samples_.resize(values);
    }

    int Channels() const { return grey_ ? 1 : 3; }

    // Adds one source row; the column totals are handed on to `sums` before they could
    // overflow.
    void AddRow(const std::uint8_t* row, const std::vector<Span>& columns, std::uint64_t* sums) {
        if (rows_ == (PackedGreyBits() ? BitColumnCounts::kMaxRows : kMaxRowsPerTotal))
            Collect(columns, sums);
        ++rows_;
        if (PackedGreyBits())
            return bits_->AddRow(row);
        if (SamplesAsStored())
            return AddSamples(totals_.data(), row, totals_.size());
        Decode(row, samples_.data());
        AddSamples(totals_.data(), samples_.data(), totals_.size());
    }

    // Writes the destination row of a box of `rowCount` rows once its last row is added. A
    // 1-bit grey box that was never handed on midway is looked up by its set pixels.
    void Finish(const std::vector<Span>& columns, std::uint64_t* sums, int rowCount, std::uint32_t* out) {
        if (PackedGreyBits() && rows_ == rowCount) {
            WriteBitRow(columns, rowCount, out);
            rows_ = 0;
            return;
        }
        Collect(columns, sums);
        WriteRow(sums, Channels(), columns, rowCount, out);
    }

private:
    // Adds the rows added since the last call to each box's sums, and starts again.
    void Collect(const std::vector<Span>& columns, std::uint64_t* sums) {
        if (PackedGreyBits()) {
            const std::uint64_t off = palette_[0].red;
            const std::uint64_t on = palette_[1].red;
            const std::uint32_t* counts = TakeBitBoxCounts();
            for (std::size_t i = 0; i < columns.size(); ++i) {
                const std::uint64_t set = counts[i];
                const std::uint64_t pixels =
                    static_cast<std::uint64_t>(columns[i].count) * static_cast<std::uint64_t>(rows_);
                *sums++ += set * on + (pixels - set) * off;
            }
        } else {
            CollectTotals(columns, sums);
        }
        rows_ = 0;
    }

    const std::uint32_t* TakeBitBoxCounts() {
        bits_->TakeBoxCounts(counts_.data());
        return counts_.data();
    }

    static void AddSamples(std::uint32_t* __restrict totals, const std::uint8_t* __restrict samples, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            totals[i] += samples[i];
    }

    bool PackedGreyBits() const { return depth_ == 1 && grey_; }

    // 24-bit rows are blue-green-red samples already, and so are the rows of an 8-bit page
    // whose table maps each index to the grey of that level.
    bool SamplesAsStored() const { return depth_ == 24 || (depth_ == 8 && levelTable_); }

    void ReadPalette(HDIB dib) {
        const int count = std::min(DIB_ColorCount(dib), 1 << depth_);
        const DibRgbQuad* table = DIB_ColorTable(dib);
        palette_.fill(DibRgbQuad{0, 0, 0, 0});
        for (int i = 0; i < count && table; ++i)
            palette_[static_cast<std::size_t>(i)] = table[i];
        grey_ = true;
        for (int i = 0; i < (1 << depth_); ++i) {
            const DibRgbQuad& c = palette_[static_cast<std::size_t>(i)];
            if (c.red != c.green || c.green != c.blue)
                grey_ = false;
        }
        levelTable_ = grey_;
        for (int i = 0; i < (1 << depth_); ++i)
            levelTable_ = levelTable_ && palette_[static_cast<std::size_t>(i)].red == i;
    }

    // Running sums along the row, channel by channel: prefix_[x * Channels + c] is the sum
    // of channel c over the columns before x, so each box is one subtraction.
    template <int Channels, typename Value>
    void BuildPrefix(const Value* values, int columns) {
        std::array<std::uint64_t, Channels> running{};
        std::uint64_t* out = prefix_.data();
        for (int x = 0; x < columns; ++x) {
            for (int c = 0; c < Channels; ++c) {
                *out++ = running[static_cast<std::size_t>(c)];
                running[static_cast<std::size_t>(c)] += *values++;
            }
        }
        for (const std::uint64_t total : running)
            *out++ = total;
    }

    std::uint64_t BoxTotal(const Span& span, int channels, int channel) const {
        const auto at = [&](int x) {
            return prefix_[static_cast<std::size_t>(x) * static_cast<std::size_t>(channels) +
                           static_cast<std::size_t>(channel)];
        };
        return at(span.first + span.count) - at(span.first);
    }

    // The destination pixels of a row of 1-bit grey boxes of `rowCount` rows, from their
    // set pixels. The boxes of columns are as wide as the scale rounded down or up, so the
    // row's pixels come from at most two tables.
    void WriteBitRow(const std::vector<Span>& columns, int rowCount, std::uint32_t* out) {
        const auto rows = static_cast<std::uint64_t>(rowCount);
        const auto narrow = static_cast<std::uint64_t>(bits_->NarrowestBox());
        const std::uint32_t* narrowLevels = BitBoxLevels(narrow * rows);
        const std::uint32_t* wideLevels = BitBoxLevels((narrow + 1) * rows);
        if (narrowLevels && wideLevels)
            return bits_->TakeBoxPixels(narrowLevels, wideLevels, out);
        const std::uint32_t* set = TakeBitBoxCounts();
        for (std::size_t i = 0; i < columns.size(); ++i)
            out[i] = GreyPixel(BitBoxLevel(static_cast<std::uint64_t>(columns[i].count) * rows, set[i]));
    }

    // The pixel of a 1-bit grey box of n pixels for each count of set ones, or null for a
    // box too big to table.
    const std::uint32_t* BitBoxLevels(std::uint64_t n) {
        if (n > kMaxTabledBox)
            return nullptr;
        LevelTable& table = levels_[n % levels_.size()];
        if (table.pixels != n) {
            table.pixels = n;
            table.levels.resize(n + 1);
            for (std::uint64_t k = 0; k <= n; ++k)
                table.levels[k] = GreyPixel(BitBoxLevel(n, k));
        }
        return table.levels.data();
    }

    std::uint32_t BitBoxLevel(std::uint64_t n, std::uint64_t set) const {
        const std::uint64_t off = palette_[0].red;
        const std::uint64_t on = palette_[1].red;
        return BoxMean(set * on + (n - set) * off, n, n / 2);
    }

    static std::uint32_t GreyPixel(std::uint32_t level) { return 0xFF000000u | (level << 16) | (level << 8) | level; }

    void CollectTotals(const std::vector<Span>& columns, std::uint64_t* sums) {
        const int channels = Channels();
        if (channels == 1)
            BuildPrefix<1>(totals_.data(), width_);
        else
            BuildPrefix<3>(totals_.data(), width_);
        for (const Span& span : columns)
            for (int c = 0; c < channels; ++c)
                *sums++ += BoxTotal(span, channels, c);
        std::fill(totals_.begin(), totals_.end(), 0);
    }

    // Into 8-bit samples: one per pixel for grey pixels, else three (blue, green, red).
    void Decode(const std::uint8_t* row, std::uint8_t* out) const {
        if (depth_ <= 8)
            return DecodeIndexed(row, out);
        const int stride = depth_ / 8;
        for (int x = 0; x < width_; ++x, row += stride, out += 3) {
            out[0] = row[0];
            out[1] = row[1];
            out[2] = row[2];
        }
    }

    void DecodeIndexed(const std::uint8_t* row, std::uint8_t* out) const {
        if (depth_ == 8)
            return DecodeBytes(row, out);
        const int perByte = 8 / depth_;
        const int mask = (1 << depth_) - 1;
        for (int x = 0; x < width_; ++x) {
            const int shift = 8 - depth_ * (x % perByte + 1);
            const DibRgbQuad& c = palette_[static_cast<std::size_t>((row[x / perByte] >> shift) & mask)];
            if (grey_) {
                *out++ = c.red;
            } else {
                *out++ = c.blue;
                *out++ = c.green;
                *out++ = c.red;
            }
        }
    }

    void DecodeBytes(const std::uint8_t* row, std::uint8_t* out) const {
        if (grey_) {
            for (int x = 0; x < width_; ++x)
                out[x] = palette_[row[x]].red;
            return;
        }
        for (int x = 0; x < width_; ++x, out += 3) {
            const DibRgbQuad& c = palette_[row[x]];
            out[0] = c.blue;
            out[1] = c.green;
            out[2] = c.red;
        }
    }

    int depth_;
    int width_;
    bool grey_ = false;
    bool levelTable_ = false;  // grey, and index i is level i
    int rows_ = 0;             // rows added since the last Collect
    std::array<DibRgbQuad, 256> palette_{};
    std::optional<BitColumnCounts> bits_;  // 1-bit grey: set pixels per column
    std::vector<std::uint32_t> counts_;    // 1-bit grey: set pixels per box of columns
    std::vector<std::uint32_t> totals_;    // the other types: sum per sample
    std::vector<std::uint8_t> samples_;    // a decoded row, unless SamplesAsStored()
    std::vector<std::uint64_t> prefix_;    // running sums of the totals

    // A box's pixel count takes a few values in one drawing (two widths times two heights
    // when shrinking), so a handful of tables, each filled on first use, covers them.
    struct LevelTable {
        std::uint64_t pixels = 0;
        std::vector<std::uint32_t> levels;
    };
    std::array<LevelTable, 16> levels_{};
};

bool DecodesDirectly(HDIB dib) {
    const int depth = DIB_Depth(dib);
    if (depth == 1 || depth == 2 || depth == 4 || depth == 8)
        return DIB_PixelType(dib) != kPixelCmy;
    if (depth == 24)
        return DIB_PixelType(dib) == kPixelRgb;
    if (depth != 32)
        return false;
    platform::LockedBlock block(dib);
    const auto* header = static_cast<const DibInfoHeader*>(block.data());
    return header && header->biCompression == kBiRgb;
}

int DrawDirect(HDIB dib, const platform::PixelSurface& surface, int left, int top, int width, int height) {
    const int srcWidth = DIB_Width(dib);
    const int srcHeight = DIB_Height(dib);
    const int x0 = std::max(left, 0), x1 = std::min(left + width, surface.width);
    const int y0 = std::max(top, 0), y1 = std::min(top + height, surface.height);
    if (srcWidth <= 0 || srcHeight <= 0)
        return 0;
    if (x0 >= x1 || y0 >= y1)
        return 1;

    // Locked and checked once for the palette and every row. Rows are reached through the
    // layout, counted from the top: a bitmap read from a BMP file may be top-down.
    platform::LockedBlock block(dib);
    DibLayout layout;
    if (!block || !ReadDibLayout(block.data(), platform::GlobalSize(dib), layout))
        return 0;
    auto* base = static_cast<std::uint8_t*>(block.data());
    const std::vector<Span> columns = BoxSpans(srcWidth, width, x0 - left, x1 - left);
    BoxSummer summer(dib, columns);
    const int channels = summer.Channels();
    const std::vector<Span> rows = BoxSpans(srcHeight, height, y0 - top, y1 - top);
    std::vector<std::uint64_t> sums(columns.size() * static_cast<std::size_t>(channels));
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);

    const Span* previous = nullptr;
    for (int y = y0; y < y1; ++y) {
        const Span& span = rows[static_cast<std::size_t>(y - y0)];
        std::uint32_t* out = surface.Row(y) + x0;
        if (previous && previous->first == span.first && previous->count == span.count) {
            std::memcpy(out, surface.Row(y - 1) + x0, rowBytes);
            continue;
        }
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = span.first; sy < span.first + span.count; ++sy)
            summer.AddRow(DibRowAddress(base, layout, sy), columns, sums.data());
        summer.Finish(columns, sums.data(), span.count, out);
        previous = &span;
    }
    return 1;
}

}  // namespace

int DrawToDC(HDIB dib, platform::CDC* dc, int left, int top, int width, int height) {
    if (!dib || !dc || width <= 0 || height <= 0)
        return 0;
    if (DecodesDirectly(dib))
        return DrawDirect(dib, dc->Surface(), left, top, width, height);
    const UniqueDib colour(DIB_ConvertToFormat(dib, kPixelRgb, 24));
    if (!colour)
        return 0;
    return DrawDirect(colour.get(), dc->Surface(), left, top, width, height);
}

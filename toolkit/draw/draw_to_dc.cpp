// draw_to_dc.cpp — DrawToDC: a bitmap resampled into a rectangle of a device context.
//
//   DrawToDC(dib, dc, left, top, width, height)
//
// Each destination pixel stands for a box of source pixels: along an axis that shrinks,
// the box spans [i * src / dst, (i + 1) * src / dst) and the pixel is the box's mean, so a
// 1-bit page shrinks to grey in which text stays legible instead of to sparse dots; along
// an axis that grows, the box is the one nearest pixel, so enlarged pixels stay sharp.
//
// The work goes row by row: a source row is decoded once into 8-bit samples (grey, or
// blue-green-red), summed into per-column accumulators over the boxes, and a destination
// row is written when its box of rows is complete. Everything is integer arithmetic; a
// destination row whose box is the same as the previous row's is copied. Only the part of
// the rectangle that lies on the surface is computed. Pixel types without a fast decoder
// here (16-bit, 48-bit, masked 32-bit, CMY, CMYK) are converted to 24-bit colour first.
#include "toolkit/draw/draw.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Span {
    int first;  // first source index
    int count;  // source indices in the box, at least 1
};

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

// Turns rows of one pixel type into 8-bit samples: one per pixel for grey pixels, else
// three (blue, green, red).
class RowDecoder {
public:
    explicit RowDecoder(HDIB dib) : depth_(DIB_Depth(dib)), width_(DIB_Width(dib)) {
        if (depth_ > 8) return;
        const int count = std::min(DIB_ColorCount(dib), 1 << depth_);
        const DibRgbQuad* table = DIB_ColorTable(dib);
        palette_.fill(DibRgbQuad{0, 0, 0, 0});
        for (int i = 0; i < count && table; ++i) palette_[static_cast<std::size_t>(i)] = table[i];
        grey_ = true;
        for (int i = 0; i < (1 << depth_); ++i) {
            const DibRgbQuad& c = palette_[static_cast<std::size_t>(i)];
            if (c.red != c.green || c.green != c.blue) grey_ = false;
        }
        if (depth_ == 1 && grey_) BuildBitTable();
    }

    int Channels() const { return grey_ ? 1 : 3; }

    void Decode(const std::uint8_t* row, std::uint8_t* out) const {
        if (depth_ == 1 && grey_) return DecodeGreyBits(row, out);
        if (depth_ <= 8) return DecodeIndexed(row, out);
        const int stride = depth_ / 8;
        for (int x = 0; x < width_; ++x, row += stride, out += 3) {
            out[0] = row[0];
            out[1] = row[1];
            out[2] = row[2];
        }
    }

private:
    void BuildBitTable() {
        const std::uint8_t off = palette_[0].red;
        const std::uint8_t on = palette_[1].red;
        for (int byte = 0; byte < 256; ++byte)
            for (int bit = 0; bit < 8; ++bit)
                bitTable_[static_cast<std::size_t>(byte)][static_cast<std::size_t>(bit)] =
                    (byte & (0x80 >> bit)) ? on : off;
    }

    void DecodeGreyBits(const std::uint8_t* row, std::uint8_t* out) const {
        const int whole = width_ / 8;
        for (int i = 0; i < whole; ++i) std::memcpy(out + i * 8, bitTable_[row[i]].data(), 8);
        for (int x = whole * 8; x < width_; ++x) out[x] = bitTable_[row[whole]][static_cast<std::size_t>(x - whole * 8)];
    }

    void DecodeIndexed(const std::uint8_t* row, std::uint8_t* out) const {
        if (depth_ == 8) return DecodeBytes(row, out);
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
            for (int x = 0; x < width_; ++x) out[x] = palette_[row[x]].red;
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
    std::array<DibRgbQuad, 256> palette_{};
    std::array<std::array<std::uint8_t, 8>, 256> bitTable_{};
};

bool DecodesDirectly(HDIB dib) {
    const int depth = DIB_Depth(dib);
    if (depth == 1 || depth == 2 || depth == 4 || depth == 8) return DIB_PixelType(dib) != kPixelCmy;
    if (depth == 24) return DIB_PixelType(dib) == kPixelRgb;
    if (depth != 32) return false;
    platform::LockedBlock block(dib);
    const auto* header = static_cast<const DibInfoHeader*>(block.data());
    return header && header->biCompression == kBiRgb;
}

// Adds each box of a decoded row to the column sums.
void AccumulateRow(const std::uint8_t* samples, int channels, const std::vector<Span>& columns,
                   std::uint64_t* sums) {
    for (const Span& span : columns) {
        const std::uint8_t* s = samples + static_cast<std::ptrdiff_t>(span.first) * channels;
        if (channels == 1) {
            std::uint64_t total = 0;
            for (int k = 0; k < span.count; ++k) total += s[k];
            *sums++ += total;
        } else {
            std::uint64_t b = 0, g = 0, r = 0;
            for (int k = 0; k < span.count; ++k, s += 3) {
                b += s[0];
                g += s[1];
                r += s[2];
            }
            *sums++ += b;
            *sums++ += g;
            *sums++ += r;
        }
    }
}

void WriteRow(const std::uint64_t* sums, int channels, const std::vector<Span>& columns, int rowCount,
              std::uint32_t* out) {
    for (const Span& span : columns) {
        const std::uint64_t n = static_cast<std::uint64_t>(span.count) * static_cast<std::uint64_t>(rowCount);
        const std::uint64_t half = n / 2;
        std::uint32_t b, g, r;
        if (channels == 1) {
            b = g = r = static_cast<std::uint32_t>((*sums++ + half) / n);
        } else {
            b = static_cast<std::uint32_t>((*sums++ + half) / n);
            g = static_cast<std::uint32_t>((*sums++ + half) / n);
            r = static_cast<std::uint32_t>((*sums++ + half) / n);
        }
        *out++ = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
}

int DrawDirect(HDIB dib, const platform::PixelSurface& surface, int left, int top, int width, int height) {
    const int srcWidth = DIB_Width(dib);
    const int srcHeight = DIB_Height(dib);
    const int x0 = std::max(left, 0), x1 = std::min(left + width, surface.width);
    const int y0 = std::max(top, 0), y1 = std::min(top + height, surface.height);
    if (srcWidth <= 0 || srcHeight <= 0) return 0;
    if (x0 >= x1 || y0 >= y1) return 1;

    const RowDecoder decoder(dib);
    const int channels = decoder.Channels();
    const std::vector<Span> columns = BoxSpans(srcWidth, width, x0 - left, x1 - left);
    const std::vector<Span> rows = BoxSpans(srcHeight, height, y0 - top, y1 - top);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(srcWidth) * static_cast<std::size_t>(channels));
    std::vector<std::uint64_t> sums(columns.size() * static_cast<std::size_t>(channels));
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t);

    // Rows are read through the row operations: a bitmap read from a BMP file may be top-down.
    platform::LockedBlock block(dib);
    const Span* previous = nullptr;
    for (int y = y0; y < y1; ++y) {
        const Span& span = rows[static_cast<std::size_t>(y - y0)];
        std::uint32_t* out = surface.Row(y) + x0;
        if (previous && previous->first == span.first && previous->count == span.count) {
            std::memcpy(out, surface.Row(y - 1) + x0, rowBytes);
            continue;
        }
        std::fill(sums.begin(), sums.end(), 0);
        for (int sy = span.first; sy < span.first + span.count; ++sy) {
            const std::uint8_t* source = DIB_RowPointer(dib, sy);
            if (!source) return 0;
            decoder.Decode(source, samples.data());
            AccumulateRow(samples.data(), channels, columns, sums.data());
        }
        WriteRow(sums.data(), channels, columns, span.count, out);
        previous = &span;
    }
    return 1;
}

}  // namespace

int DrawToDC(HDIB dib, platform::CDC* dc, int left, int top, int width, int height) {
    if (!dib || !dc || width <= 0 || height <= 0) return 0;
    if (DecodesDirectly(dib)) return DrawDirect(dib, dc->Surface(), left, top, width, height);
    HDIB colour = DIB_ConvertToFormat(dib, kPixelRgb, 24);
    if (!colour) return 0;
    const int drawn = DrawDirect(colour, dc->Surface(), left, top, width, height);
    DIB_Free(colour);
    return drawn;
}

// dib_convert.cpp — a bitmap in another pixel type and depth.
//
//   DIB_ConvertToFormat(dib, type, depth)   new bitmap; targets: 8-bit grey (1, 8),
//                                           24-bit RGB (2, 24), black-and-white (0, 1)
//
// Every source the toolkit knows is read row by row into either grey levels or blue, green,
// red bytes, straight into the target's row where it can be; nothing is read pixel by pixel
// through a general call. Table bitmaps (1, 2, 4 and 8 bits, grey or palette) go through a
// 256-entry lookup table built once from their colour table. 16-bit grey and 48-bit RGB keep
// the high byte of each sample. Masked 32-bit pixels scale each channel to 8 bits through a
// small table per channel; 16-bit pixels look all three up in one table of 65536 entries.
// CMY is the complement of RGB; CMYK is scaled by the complement of black:
// R = (255 - C) * (255 - K) / 255, rounded, through a table of products.
// Grey from colour uses the weights of DIB_CanonicalGray; black-and-white is grey >= 128.
// The new bitmap is bottom-up and keeps the source's resolution.
#include <bit>
#include <cstring>
#include <vector>

#include "toolkit/dib.h"
#include "toolkit/dib_layout.h"
#include "toolkit/error_state.h"
#include "toolkit/trace.h"

namespace {

constexpr const char* kOperation = "DIB_ConvertToFormat";
constexpr std::uint8_t kWhiteThreshold = 128;

// of[a][b] = a * b / 255, rounded: CMYK scales each colour by the complement of black.
struct ProductTable {
    std::uint8_t of[256][256];
};

const ProductTable& Products() {
    static const ProductTable table = [] {
        ProductTable t;
        for (unsigned a = 0; a < 256; ++a)
            for (unsigned b = 0; b < 256; ++b) {
                const unsigned p = a * b + 128;
                t.of[a][b] = static_cast<std::uint8_t>((p + (p >> 8)) >> 8);
            }
        return t;
    }();
    return table;
}

// One colour channel of a masked pixel, scaled to 8 bits.
struct MaskChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    int width = 0;
    std::uint8_t expand[256] = {};

    explicit MaskChannel(std::uint32_t m) : mask(m) {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        width = std::bit_width(mask >> shift);
        if (width > 8)
            return;
        const unsigned top = (1u << width) - 1;
        for (unsigned v = 0; v <= top; ++v)
            expand[v] = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    }
    std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask) >> shift;
        return width <= 8 ? expand[v] : static_cast<std::uint8_t>(v >> (width - 8));
    }
};

class RowReader {
public:
    RowReader(const DibLayout& layout, const std::uint8_t* base)
        : layout_(layout), base_(base), red_(layout.masks[0]), green_(layout.masks[1]), blue_(layout.masks[2]) {
        if (layout.colors == 0)
            return;
        const auto* table = reinterpret_cast<const DibRgbQuad*>(base + kDibHeaderBytes);
        for (int i = 0; i < layout.colors; ++i) {
            paletteBgr_[3 * i] = table[i].blue;
            paletteBgr_[3 * i + 1] = table[i].green;
            paletteBgr_[3 * i + 2] = table[i].red;
            paletteGray_[i] = DibGrayLevel(table[i].red, table[i].green, table[i].blue);
        }
    }

    bool indexed() const { return layout_.colors != 0; }

    // Row `row` from the top as grey levels, `width` bytes.
    void gray(int row, std::uint8_t* out) {
        const std::uint8_t* in = source(row);
        const int width = layout_.width;
        if (indexed()) {
            ForEachIndex(in, [&](int x, unsigned index) { out[x] = paletteGray_[index]; });
        } else if (layout_.compression == kBiGray16) {
            for (int x = 0; x < width; ++x)
                out[x] = in[2 * x + 1];
        } else if (layout_.compression == kBiRgb && layout_.depth == 24) {
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = DibGrayLevel(in[2], in[1], in[0]);
        } else {
            scratch_.resize(static_cast<std::size_t>(width) * 3);
            bgr(row, scratch_.data());
            const std::uint8_t* p = scratch_.data();
            for (int x = 0; x < width; ++x, p += 3)
                out[x] = DibGrayLevel(p[2], p[1], p[0]);
        }
    }

    // Row `row` from the top as blue, green, red bytes, 3 * `width` bytes.
    void bgr(int row, std::uint8_t* out) {
        const std::uint8_t* in = source(row);
        const int width = layout_.width;
        if (indexed()) {
            ForEachIndex(in, [&](int x, unsigned index) { std::memcpy(out + 3 * x, paletteBgr_ + 3 * index, 3); });
            return;
        }
        switch (layout_.compression) {
        case kBiGray16:
            for (int x = 0; x < width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[2 * x + 1];
            return;
        case kBiRgb48:
            for (int x = 0; x < width; ++x, in += 6, out += 3) {
                out[0] = in[1];
                out[1] = in[3];
                out[2] = in[5];
            }
            return;
        case kBiCmy:
            for (int x = 0; x < width; ++x, in += 3, out += 3) {
                out[0] = static_cast<std::uint8_t>(255 - in[2]);
                out[1] = static_cast<std::uint8_t>(255 - in[1]);
                out[2] = static_cast<std::uint8_t>(255 - in[0]);
            }
            return;
        case kBiCmyk: {
            const ProductTable& product = Products();
            for (int x = 0; x < width; ++x, in += 4, out += 3) {
                const std::uint8_t* byWhite = product.of[255 - in[3]];
                out[0] = byWhite[255 - in[2]];
                out[1] = byWhite[255 - in[1]];
                out[2] = byWhite[255 - in[0]];
            }
            return;
        }
        default:
            break;
        }
        if (layout_.depth == 24) {
            std::memcpy(out, in, static_cast<std::size_t>(width) * 3);
        } else if (layout_.depth == 32 && layout_.compression == kBiRgb) {
            for (int x = 0; x < width; ++x, in += 4, out += 3)
                std::memcpy(out, in, 3);
        } else if (layout_.depth == 16) {
            if (table16_.empty())
                BuildTable16();
            for (int x = 0; x < width; ++x, in += 2, out += 3)
                std::memcpy(out, &table16_[3 * (in[0] | (in[1] << 8))], 3);
        } else {
            for (int x = 0; x < width; ++x, in += 4, out += 3) {
                std::uint32_t pixel;
                std::memcpy(&pixel, in, 4);
                out[0] = blue_(pixel);
                out[1] = green_(pixel);
                out[2] = red_(pixel);
            }
        }
    }

private:
    const std::uint8_t* source(int row) const { return DibRowAddress(const_cast<std::uint8_t*>(base_), layout_, row); }

    // Calls visit(x, index) for each pixel of a packed table row, leftmost pixel in the
    // most significant bits.
    template <typename Visit>
    void ForEachIndex(const std::uint8_t* in, Visit visit) const {
        switch (layout_.depth) {
        case 8:
            for (int x = 0; x < layout_.width; ++x)
                visit(x, in[x]);
            break;
        case 4:
            ForEachPacked<4>(in, visit);
            break;
        case 2:
            ForEachPacked<2>(in, visit);
            break;
        default:
            ForEachPacked<1>(in, visit);
            break;
        }
    }

    // Whole bytes first, with the pixels of one byte unrolled, then the partial last byte.
    template <int Depth, typename Visit>
    void ForEachPacked(const std::uint8_t* in, Visit visit) const {
        constexpr int kPerByte = 8 / Depth;
        constexpr unsigned kMask = (1u << Depth) - 1;
        const int width = layout_.width;
        int x = 0;
        for (; x + kPerByte <= width; x += kPerByte) {
            const unsigned byte = *in++;
            for (int k = 0; k < kPerByte; ++k)
                visit(x + k, (byte >> (8 - Depth * (k + 1))) & kMask);
        }
        for (int k = 0; x < width; ++x, ++k)
            visit(x, (*in >> (8 - Depth * (k + 1))) & kMask);
    }

    // Blue, green and red of every 16-bit value, built once per conversion: cheaper than
    // taking three masked channels apart for each of millions of pixels.
    void BuildTable16() {
        table16_.resize(3 * 65536);
        for (std::uint32_t pixel = 0; pixel < 65536; ++pixel) {
            table16_[3 * pixel] = blue_(pixel);
            table16_[3 * pixel + 1] = green_(pixel);
            table16_[3 * pixel + 2] = red_(pixel);
        }
    }

    const DibLayout& layout_;
    const std::uint8_t* base_;
    MaskChannel red_, green_, blue_;
    std::uint8_t paletteBgr_[3 * 256] = {};
    std::uint8_t paletteGray_[256] = {};
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t> table16_;
};

void PackBlackWhite(const std::uint8_t* gray, int width, std::uint8_t* out) {
    std::memset(out, 0, (static_cast<std::size_t>(width) + 7) / 8);
    for (int x = 0; x < width; ++x)
        if (gray[x] >= kWhiteThreshold)
            out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

bool IsTarget(int pixelType, int depth) {
    return (pixelType == kPixelGray && depth == 8) || (pixelType == kPixelRgb && depth == 24) ||
           (pixelType == kPixelBlackWhite && depth == 1);
}

}  // namespace

HDIB DIB_ConvertToFormat(HDIB dib, int pixelType, int depth) {
    Toolkit_Trace("Toolkit_DIB_ConvertToFormat(%d, %d)\n", pixelType, depth);
    platform::LockedBlock from(dib);
    DibLayout layout;
    if (!from || !ReadDibLayout(from.data(), platform::GlobalSize(dib), layout) || !IsTarget(pixelType, depth)) {
        RecordToolkitError(kErrFailure, kOperation);
        return nullptr;
    }
    const DibFormat format{static_cast<DibPixelType>(pixelType), depth};
    HDIB converted = AllocateDib(format, layout.width, layout.height, kOperation);
    if (!converted)
        return nullptr;

    const auto* base = static_cast<const std::uint8_t*>(from.data());
    {
        platform::LockedBlock to(converted);
        auto* target = static_cast<std::uint8_t*>(to.data());
        DibLayout out;
        ReadDibLayout(target, platform::GlobalSize(converted), out);
        auto* header = reinterpret_cast<DibInfoHeader*>(target);
        const auto* source = reinterpret_cast<const DibInfoHeader*>(base);
        header->biXPelsPerMeter = source->biXPelsPerMeter;
        header->biYPelsPerMeter = source->biYPelsPerMeter;

        RowReader reader(layout, base);
        std::vector<std::uint8_t> gray(pixelType == kPixelBlackWhite ? layout.width : 0);
        for (int row = 0; row < layout.height; ++row) {
            std::uint8_t* line = DibRowAddress(target, out, row);
            if (pixelType == kPixelRgb) {
                reader.bgr(row, line);
            } else if (pixelType == kPixelGray) {
                reader.gray(row, line);
            } else {
                reader.gray(row, gray.data());
                PackBlackWhite(gray.data(), layout.width, line);
            }
        }
    }
    return converted;
}

// bit_counts.cpp — BitColumnCounts: set pixels over boxes of a 1-bit page.
//
//   BitColumnCounts::BitColumnCounts(width, columns)
//   BitColumnCounts::AddRow(row)
//   BitColumnCounts::TakeBoxCounts(counts)
//
// The rows of a box are only noted as they are added; the take sums them. A row is read 64
// pixels at a time as a word in memory order; which bit holds which pixel matters only to
// the masks of the borders. Adding a word to the planes is binary addition done for 64 columns at once: the word is the
// carry into plane 0, and each plane passes on the columns where both it and the carry
// are set. The take goes word by word through all the rows, so a word's planes stay in
// registers; only as many planes as the row count needs take part, and the loops are
// compiled for each plane count so that they unroll.
//
// A box of columns [a, b) holds S(b) - S(a) set pixels, where S(x) is the number before
// column x: the weighted counts of the words before x's, summed once per take, plus those
// of the columns of x's word before x. S is computed once per border, and boxes that meet
// share it; which word and which mask each border takes is worked out once, when the
// boxes are given. Population counts use the processor's instruction where it has one,
// chosen once at load time.
#include "toolkit/draw/bit_counts.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace draw {
namespace {

#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define TAMBLIN_POPCOUNT_KERNEL __attribute__((target_clones("popcnt", "default")))
#endif
#endif
#ifndef TAMBLIN_POPCOUNT_KERNEL
#define TAMBLIN_POPCOUNT_KERNEL
#endif

static_assert(std::endian::native == std::endian::little, "the borders' masks take bytes in little-endian order");
constexpr std::size_t kWordBytes = 8;
constexpr int kWordBits = 64;
constexpr int kMaxPlanes = BitColumnCounts::kMaxPlanes;
constexpr std::uint64_t kAllColumns = ~std::uint64_t{0};

// The first `count` of eight bytes, in memory order.
[[gnu::always_inline]] inline std::uint64_t ReadWord(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, count);
    return word;
}

// Sums the rows' words column by column, one word of every row at a time, so that the
// planes of a word stay in registers until they are stored.
template <int Planes, typename Read>
[[gnu::always_inline]] inline void SumWord(const std::uint8_t* const* rows, int rowCount, std::size_t w,
                                           std::uint64_t* planes, Read read) {
    std::uint64_t sum[Planes] = {};
    for (int r = 0; r < rowCount; ++r) {
        std::uint64_t carry = read(rows[r] + w * kWordBytes);
        for (int p = 0; p < Planes; ++p) {
            const std::uint64_t next = sum[p] & carry;
            sum[p] ^= carry;
            carry = next;
        }
    }
    for (int p = 0; p < Planes; ++p)
        planes[w * kMaxPlanes + p] = sum[p];
}

template <int Planes>
[[gnu::always_inline]] inline void SumRows(const std::uint8_t* const* rows, int rowCount, std::size_t bytes,
                                           std::uint64_t* planes) {
    const std::size_t fullWords = bytes / kWordBytes;
    for (std::size_t w = 0; w < fullWords; ++w)
        SumWord<Planes>(rows, rowCount, w, planes, [](const std::uint8_t* at) { return ReadWord(at, kWordBytes); });
    // The row's last bytes, without reading past them.
    if (const std::size_t tail = bytes % kWordBytes)
        SumWord<Planes>(rows, rowCount, fullWords, planes,
                        [tail](const std::uint8_t* at) { return ReadWord(at, tail); });
}

// The weighted count of the columns of a word that `mask` keeps.
template <int Planes>
[[gnu::always_inline]] inline std::uint32_t MaskedCount(const std::uint64_t* planes, std::uint64_t mask) {
    std::uint32_t count = 0;
    for (int p = 0; p < Planes; ++p)
        count += static_cast<std::uint32_t>(std::popcount(planes[p] & mask)) << p;
    return count;
}

// What one take works on.
struct Take {
    const std::uint8_t* const* rows;
    int rowCount;
    std::size_t bytes;
    std::uint64_t* planes;
    std::size_t words;
    std::uint32_t* before;
    const BitColumnCounts::Border* borders;
    std::size_t borderCount;
    std::uint32_t* setBefore;
    const std::uint32_t* boxBorders;  // null when boxes meet end to end
    std::size_t boxes;
    const std::uint8_t* wide;        // per box, 1 for the wider boxes
    const std::uint32_t* levels[2];  // null for counts; else the narrow and the wide boxes' pixels
    std::uint32_t* out;
};

// S at each border: the set pixels before its word, plus those of its word before it.
template <int Planes>
[[gnu::always_inline]] inline void CountBoxes(const Take& t) {
    SumRows<Planes>(t.rows, t.rowCount, t.bytes, t.planes);
    std::uint32_t total = 0;
    for (std::size_t w = 0; w <= t.words; ++w) {
        t.before[w] = total;
        total += MaskedCount<Planes>(t.planes + w * kMaxPlanes, kAllColumns);
    }
    const auto setBeforeBorder = [&](std::size_t i) {
        const BitColumnCounts::Border& border = t.borders[i];
        return t.before[border.word] + MaskedCount<Planes>(t.planes + border.word * kMaxPlanes, border.before);
    };
    const auto emit = [&](std::size_t box, std::uint32_t set) {
        t.out[box] = t.levels[0] ? t.levels[t.wide[box]][set] : set;
    };
    if (!t.boxBorders) {
        // Boxes that meet end to end: each border ends one box and starts the next.
        std::uint32_t start = setBeforeBorder(0);
        for (std::size_t i = 0; i < t.boxes; ++i) {
            const std::uint32_t end = setBeforeBorder(i + 1);
            emit(i, end - start);
            start = end;
        }
        return;
    }
    for (std::size_t i = 0; i < t.borderCount; ++i)
        t.setBefore[i] = setBeforeBorder(i);
    for (std::size_t i = 0; i < t.boxes; ++i)
        emit(i, t.setBefore[t.boxBorders[2 * i + 1]] - t.setBefore[t.boxBorders[2 * i]]);
}

// Each plane count has its own loops, inlined here so that their population counts are
// this function's clone's.
TAMBLIN_POPCOUNT_KERNEL
void CountBoxesOfRows(const Take& take) {
    switch (std::bit_width(static_cast<unsigned>(take.rowCount))) {
    case 1:
        return CountBoxes<1>(take);
    case 2:
        return CountBoxes<2>(take);
    case 3:
        return CountBoxes<3>(take);
    case 4:
        return CountBoxes<4>(take);
    case 5:
        return CountBoxes<5>(take);
    case 6:
        return CountBoxes<6>(take);
    case 7:
        return CountBoxes<7>(take);
    default:
        return CountBoxes<8>(take);
    }
}

// A word holds eight bytes in memory order, so its byte k is bits 8k to 8k + 7, and the
// byte's first pixel is its most significant bit: the columns of a word before x are its
// bytes below x's, and the top bits of x's byte.
BitColumnCounts::Border BorderAt(int x) {
    const auto byte = static_cast<unsigned>(x % kWordBits / 8);
    const auto bit = static_cast<unsigned>(x % 8);
    const std::uint64_t wholeBytes = byte == 0 ? 0 : kAllColumns >> (kWordBits - 8 * byte);
    const std::uint64_t inByte = (std::uint64_t{0xFF} << (8 - bit) & 0xFF) << (8 * byte);
    return {static_cast<std::uint32_t>(x / kWordBits), wholeBytes | inByte};
}

}  // namespace

BitColumnCounts::BitColumnCounts(int width, const std::vector<Span>& columns)
    : bytes_((static_cast<std::size_t>(width) + 7) / 8),
      words_((static_cast<std::size_t>(width) + kWordBits - 1) / kWordBits),
      // One word more than the row has, where a border at the row's end may lie.
      planes_((words_ + 1) * kMaxPlanes),
      before_(words_ + 1) {
    rows_.reserve(kMaxRows);
    std::vector<int> edges;
    edges.reserve(2 * columns.size());
    for (const Span& span : columns) {
        edges.push_back(span.first);
        edges.push_back(span.first + span.count);
    }
    std::vector<int> sorted = edges;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (const int x : sorted)
        borders_.push_back(BorderAt(x));
    bool meeting = true;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto border =
            static_cast<std::uint32_t>(std::lower_bound(sorted.begin(), sorted.end(), edges[i]) - sorted.begin());
        meeting = meeting && border == (i + 1) / 2;
        boxBorders_.push_back(border);
    }
    boxes_ = columns.size();
    if (meeting)
        boxBorders_.clear();
    if (!columns.empty())
        narrowest_ = std::min_element(columns.begin(), columns.end(), [](const Span& a, const Span& b) {
                         return a.count < b.count;
                     })->count;
    for (const Span& span : columns)
        wide_.push_back(span.count > narrowest_ ? 1 : 0);
    setBefore_.resize(borders_.size());
}

void BitColumnCounts::AddRow(const std::uint8_t* row) { rows_.push_back(row); }

void BitColumnCounts::TakeBoxCounts(std::uint32_t* counts) { Run(nullptr, nullptr, counts); }

void BitColumnCounts::TakeBoxPixels(const std::uint32_t* narrowLevels, const std::uint32_t* wideLevels,
                                    std::uint32_t* pixels) {
    Run(narrowLevels, wideLevels, pixels);
}

void BitColumnCounts::Run(const std::uint32_t* narrowLevels, const std::uint32_t* wideLevels, std::uint32_t* out) {
    if (rows_.empty()) {
        for (std::size_t i = 0; i < boxes_; ++i)
            out[i] = narrowLevels ? (wide_[i] ? wideLevels : narrowLevels)[0] : 0;
        return;
    }
    CountBoxesOfRows(Take{rows_.data(),
                          static_cast<int>(rows_.size()),
                          bytes_,
                          planes_.data(),
                          words_,
                          before_.data(),
                          borders_.data(),
                          borders_.size(),
                          setBefore_.data(),
                          boxBorders_.empty() ? nullptr : boxBorders_.data(),
                          boxes_,
                          wide_.data(),
                          {narrowLevels, wideLevels},
                          out});
    rows_.clear();
}

}  // namespace draw

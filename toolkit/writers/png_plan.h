// png_plan.h — how a page is packed into a PNG file: the row filter and the deflate coder,
// chosen by what kind of page it is.
//
//   ChoosePngPlan(form)   the plan for a prepared page (write_form.h); reads sample rows
//
// Three kinds of page pack very differently:
//   bilevel   1-bit pages: long runs and repeated glyph shapes; no filter (PNG filters
//             work on whole bytes, eight pixels here) and LZ77 matching with libdeflate,
//             whose matcher at a low level packs as tightly as zlib's level 6 in a
//             fraction of the time
//   text      grey, colour and palette pages whose rows mostly repeat the row above
//             (clean paper, rules, margins): the Up filter turns them into runs of zeros,
//             and long matches pay, so libdeflate again
//   photo     pages with grain or tone everywhere (photographs, scans of tinted paper):
//             little repeats, so string matching costs time and wins almost nothing; the
//             Up filter and zlib's run-length coder, which leaves the entropy coding to
//             do the work and streams the rows
// The levels are the lowest that keep files within a few percent of zlib's level 6 with
// libpng's adaptive filters (bench/writers). A page is text when at least kTextShareOfRepeats of the bytes in every kSampleRowStep-th
// row equal the byte above them. Palette pages take no filter: differences of colour
// indices mean nothing.
#pragma once

#include "toolkit/writers/write_form.h"

enum class PngPageKind { Bilevel, Text, Photo };
enum class PngFilter { None = 0, Up = 2 };
enum class PngCoder { Libdeflate, ZlibRle };

struct PngPlan {
    PngPageKind kind = PngPageKind::Photo;
    PngFilter filter = PngFilter::Up;
    PngCoder coder = PngCoder::ZlibRle;
    int level = 0;  // libdeflate's level; the run-length coder has none
};

constexpr int kSampleRowStep = 8;
constexpr double kTextShareOfRepeats = 0.5;
constexpr int kBilevelLevel = 3;
constexpr int kTextLevel = 2;

PngPlan ChoosePngPlan(const WriteForm& form);

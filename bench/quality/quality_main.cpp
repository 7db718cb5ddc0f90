// quality_main.cpp — the binarization quality bench: how well each method finds the ink.
//
//   quality_bench [--out DIR] [--no-ocr] [--ocr-jobs N] [--dpi N]
//
// Part one: the generated degraded pages (page_kinds.h). Every method (methods.h) runs on
// every page; the bench prints F-measure and PSNR against the exact ink, and the character
// error rate of Tesseract reading each binarized page against the known text, beside the
// rate on the truth itself (the floor no binarization can beat). Identical outputs of two
// methods are read once. --dpi scans the same documents at another resolution (the fax
// stays at 200 dpi), to see how a method holds up on finer or coarser scans; the yardstick
// is the run at 300 dpi.
// Part two: the real pages with ink masks (real_pages.h), F-measure and PSNR per set, the
// mean over the set's pages; skipped with a note when the folder is not there.
//
// Every input, truth and output is saved as PNG under DIR (default: out/ beside the
// program): <kind>/input.png, truth.png, text.txt, <method>.png and <method>.txt (what
// Tesseract read), and real/<set>/<page>/<method>.png.
#include <QGuiApplication>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "methods.h"
#include "ocr.h"
#include "page_kinds.h"
#include "png_files.h"
#include "real_pages.h"
#include "scores.h"
#include "tables.h"

namespace quality {
namespace {

// Draws, binarizes, scores and saves pages for each method in methods(), then prints the tables.
// Control runs from main through parse to run, which starts the engine, then does the generated
// pages and the real ones. Generated masks are scored at once, while their readings wait in one
// list of OCR jobs that runs after the last page is drawn. A method is known by its index in
// methods(), so columns, sums and timings must keep that order. One Notes and one Timings are
// passed by reference through both parts and printed at the end; failures travel as exceptions to
// main.
constexpr int kDefaultOcrJobs = 2;
// --dpi's range: a page is drawn in float layers, and at 600 dpi one already takes a few
// hundred megabytes.
constexpr int kLowestDpi = 100, kHighestDpi = 600;

// The defaults stand when a flag is absent; the output folder then comes from the build, through
// the macro QUALITY_OUT_DIR.
struct Options {
    std::string out = QUALITY_OUT_DIR;
    bool ocr = true;
    int ocrJobs = kDefaultOcrJobs;
    int dpi = kKindsDpi;
};

using Clock = std::chrono::steady_clock;

// The clock is a steady one, so a change of the system time during a run cannot distort a
// duration.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Makes a file or folder name: letters and digits in lower case, dots kept, each run of other
// characters turned into one hyphen, none at either end. "Sauvola 0.2/31" becomes
// "sauvola-0.2-31". Names that differ only in case or punctuation give the same slug, and so would
// share a file.
std::string slug(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '-')
            out += '-';
    }
    while (!out.empty() && out.back() == '-')
        out.pop_back();
    return out;
}

// Hashes the samples in row order, so equal masks give equal values. Width and height are not
// mixed in: the value is for comparing masks of the same page, as the per-kind map in
// generatedPages does.
std::uint64_t fingerprint(const Mask& mask) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (std::uint8_t v : mask.data)
        h = (h ^ v) * 1099511628211ull;
    return h;
}

// Keeps the order of methods(), which lets a table column, a sum and a timing share one index.
std::vector<std::string> methodNames() {
    std::vector<std::string> names;
    for (const Method& m : methods())
        names.emplace_back(m.name);
    return names;
}

// Notes are printed once each, after the tables.
struct Notes {
    // The set only answers whether a line was noted before; the vector keeps the order of first
    // appearance, which the set would lose by sorting.
    std::set<std::string> seen;
    std::vector<std::string> lines;

    void add(const std::string& line) {
        if (seen.insert(line).second)
            lines.push_back(line);
    }
};

// All times are in seconds. perMethod, binarizing and pages cover the generated pages only; the
// time methods spend on real pages is inside real.
struct Timings {
    double generating = 0, binarizing = 0, ocr = 0, real = 0;
    std::vector<double> perMethod = std::vector<double>(methods().size(), 0);
    int pages = 0;
};

// A folder that already exists is no error here; only a real failure throws, and main turns that
// into a message and exit code 1.
void ensureFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw std::runtime_error("cannot make the folder " + folder.string() + ": " + error.message());
}

// The save has already run when this is called, as its result is the first argument; the path
// serves only the message. A page that cannot be saved ends the whole run.
void mustSave(bool saved, const std::filesystem::path& path) {
    if (!saved)
        throw std::runtime_error("cannot write " + path.string());
}

// cer has one column more than the other two, for the truth, and stays without rows when OCR is
// off or cannot start.
struct GeneratedResults {
    Table fm, psnr, cer;
};

// Works in two passes. The first draws each kind, runs the methods, scores and saves the masks and
// queues the readings; the second runs all the queued jobs together and turns their texts into
// error rates. The vectors indexed by kind carry what the second pass needs from the first.
GeneratedResults generatedPages(const Options& options, Notes& notes, Timings& timings) {
    const std::vector<std::string> names = methodNames();
    GeneratedResults r{
        {"F-measure (%) on generated pages, ink = black", names, {}, {}},
        {"PSNR (dB) on generated pages", names, {}, {}},
        {"OCR character error rate (%) on generated pages; truth: Tesseract on the exact ink", names, {}, {}}};
    // The truth comes last because it is queued after the methods below; the two orders must stay
    // the same.
    r.cer.columns.push_back("truth");
    std::vector<OcrJob> jobs;
    std::vector<std::vector<std::size_t>> readBy;    // kind -> method (and truth) -> job
    std::vector<std::vector<std::string>> ownBases;  // kind -> method (and truth) -> its own text file
    std::vector<std::string> texts;
    for (const PageKind& kind : pageKinds()) {
        const Clock::time_point made = Clock::now();
        const GeneratedPage g = kind.make(options.dpi);
        const double making = secondsSince(made);
        timings.generating += making;
        const std::filesystem::path folder = std::filesystem::path(options.out) / slug(kind.name);
        std::filesystem::remove_all(folder);  // no text from an earlier run may pass for this one's
        ensureFolder(folder);
        mustSave(savePage(g.page, folder / "input.png"), folder / "input.png");
        mustSave(saveMask(g.truth, g.page.dpi, folder / "truth.png"), folder / "truth.png");
        mustSave(saveText(g.text, folder / "text.txt"), folder / "text.txt");
        // A new map for each kind, so masks are matched only within one page, where the known text
        // is the same.
        std::map<std::uint64_t, std::size_t> jobOf;
        std::vector<std::size_t> kindJobs;
        std::vector<std::string> kindBases;
        // Must be called once per column, in column order, since it appends to both per-kind lists
        // whether or not the mask is new.
        const auto queue = [&](const Mask& mask, const std::filesystem::path& png, const std::string& base) {
            // jobs.size() is the index the new job will get. With 7 jobs queued, a new mask is
            // stored as 7 and pushed; a second method with the same mask finds 7, adds no job, and
            // still records its own base name.
            const auto [it, fresh] = jobOf.emplace(fingerprint(mask), jobs.size());
            if (fresh)
                jobs.push_back({png.string(), (folder / base).string()});
            kindJobs.push_back(it->second);
            kindBases.push_back((folder / base).string());
        };
        std::vector<double> fm, psnr;
        for (std::size_t m = 0; m < methods().size(); ++m) {
            const Method& method = methods()[m];
            const Clock::time_point start = Clock::now();
            const Outcome outcome = method.run(g.page);
            // Taken before scoring and saving, so the figure holds the method's run alone.
            const double took = secondsSince(start);
            timings.perMethod[m] += took;
            timings.binarizing += took;
            if (!outcome.note.empty())
                notes.add(std::string(method.name) + ": " + outcome.note);
            const Agreement a = agreement(outcome.ink, g.truth);
            fm.push_back(a.fMeasure);
            psnr.push_back(a.psnr);
            const std::string file = slug(method.name);
            // The page's own resolution is used, not the one asked for, because the fax stays at
            // 200 dpi whatever --dpi says.
            mustSave(saveMask(outcome.ink, g.page.dpi, folder / (file + ".png")), folder / (file + ".png"));
            queue(outcome.ink, folder / (file + ".png"), file);
        }
        queue(g.truth, folder / "truth.png", "truth");
        ++timings.pages;
        r.fm.add(kind.name, fm);
        r.psnr.add(kind.name, psnr);
        readBy.push_back(kindJobs);
        ownBases.push_back(kindBases);
        texts.push_back(g.text);
        std::fprintf(stderr, "quality_bench: %s made in %.1f s\n", kind.name, making);
    }
    // F-measure and PSNR are complete by now, so both early returns still hand back two full
    // tables.
    if (!options.ocr) {
        notes.add("OCR skipped (--no-ocr)");
        return r;
    }
    const Clock::time_point start = Clock::now();
    // False means the program could not be started at all; a single failed reading shows in its
    // job's done flag instead.
    const bool ran = runOcr(jobs, options.ocrJobs);
    timings.ocr = secondsSince(start);
    if (!ran) {
        notes.add("OCR skipped: the program tesseract cannot be started (scripts/install-deps --bench installs it)");
        return r;
    }
    for (std::size_t k = 0; k < readBy.size(); ++k) {
        std::vector<double> row;
        for (std::size_t m = 0; m < readBy[k].size(); ++m) {
            const OcrJob& job = jobs[readBy[k][m]];
            if (!job.done) {
                notes.add("Tesseract failed on " + job.image + " (see " + job.base + ".log)");
                // The placeholder keeps later values under their own columns. Methods that share
                // the failed job each get one, while the note is printed once.
                row.push_back(NAN);
                continue;
            }
            const std::string read = readFile(job.base + ".txt");
            if (ownBases[k][m] != job.base)  // the same page as another method's: its reading, under this name too
                saveText(read, ownBases[k][m] + ".txt");
            row.push_back(characterErrorRate(read, texts[k]));
        }
        // The F-measure table got one row per kind in this same order, so its label k is the name
        // of kind k.
        r.cer.add(r.fm.rows[k], row);
    }
    return r;
}

// Scores the methods on real pages against their ink masks and averages by set. Nothing is read by
// OCR here, so there is no error rate. Without sets it prints a line and returns, leaving
// timings.real at 0.
void realPages(const Options& options, Notes& notes, Timings& timings) {
    const std::string folder = realPagesFolder();
    const Clock::time_point start = Clock::now();
    const std::vector<RealSet> sets = realPageSets(folder, notes.lines);
    if (sets.empty()) {
        std::printf("\nreal pages: %s is not there (set TAMBLIN_BINARIZATION_DATA to its place); skipped\n",
                    folder.c_str());
        return;
    }
    const std::vector<std::string> names = methodNames();
    Table fm{"F-measure (%) on real pages, mean over each set's pages", names, {}, {}};
    Table psnr{"PSNR (dB) on real pages, mean over each set's pages", names, {}, {}};
    int pages = 0;
    for (const RealSet& set : sets) {
        std::vector<double> fmSum(names.size(), 0), psnrSum(names.size(), 0);
        for (const RealPage& page : set.pages) {
            const std::filesystem::path out =
                std::filesystem::path(options.out) / "real" / slug(set.name) / slug(page.name);
            // Clears the page's folder first, so the output of a method since renamed or removed
            // does not stay among the new ones.
            std::filesystem::remove_all(out);
            ensureFolder(out);
            for (std::size_t m = 0; m < names.size(); ++m) {
                const Outcome outcome = methods()[m].run(page.page);
                if (!outcome.note.empty())
                    notes.add(names[m] + ": " + outcome.note);
                const Agreement a = agreement(outcome.ink, page.truth);
                fmSum[m] += a.fMeasure;
                psnrSum[m] += a.psnr;
                const std::filesystem::path png = out / (slug(names[m]) + ".png");
                // A resolution of 0 stands for unknown, as in Page.
                mustSave(saveMask(outcome.ink, 0, png), png);
            }
        }
        pages += static_cast<int>(set.pages.size());
        const double n = static_cast<double>(set.pages.size());
        std::vector<double> fmMean, psnrMean;
        for (std::size_t m = 0; m < names.size(); ++m) {
            // A plain mean over pages, whatever their size: F-measures of 90 and 80 give 85. A set
            // without pages gives NAN, not a 0 that would look like a score.
            fmMean.push_back(n > 0 ? fmSum[m] / n : NAN);
            psnrMean.push_back(n > 0 ? psnrSum[m] / n : NAN);
        }
        const std::string row = set.name + " (" + std::to_string(set.pages.size()) + ")";
        fm.add(row, fmMean);
        psnr.add(row, psnrMean);
    }
    timings.real = secondsSince(start);
    std::printf("\nreal pages from %s: %d pages (mean row: mean of the sets)\n", folder.c_str(), pages);
    fm.print(2);
    psnr.print(2);
}

// Fixed text that does not consult methods(), so a change to the methods or their parameters has
// to be made here by hand too.
void printLegend() {
    std::printf(
        "\nmethods: clarity = engine, output=bw CBinarize.Do_Adv_Clarity.Bool=1 (contrast and brightness off);\n"
        "  adaptive = engine, output=bw clarity off binarize.method=adaptive; the rest are Leptonica on the grey "
        "page:\n"
        "  otsu = global Otsu; sv.K/W = pixSauvolaBinarize, k K, window W (31 px, or a tenth of an inch: the\n"
        "  same 31 px at 300 dpi, 21 px at 200 dpi); recipe = pixBackgroundNormSimple, pixContrastNorm 100x100\n"
        "  mindiff 55 smooth 1, pixOtsuAdaptiveThreshold 2000x2000 scorefract 0.1; fixed128 = level < 128 is ink.\n"
        "  Colour pages go to the engine in colour and to Leptonica as luminance. The truth column is the floor\n"
        "  a binarization can hope for, except where the exact ink reads worse than a softened copy of it\n"
        "  (separate dots of a dot-matrix printer, which optics merge into strokes).\n");
}

// A flag that takes a value matches only if another argument follows, so a trailing "--out" ends
// in the unknown-argument error. When a flag is repeated, the last one wins.
Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            options.out = argv[++i];
        } else if (arg == "--no-ocr") {
            options.ocr = false;
        } else if (arg == "--ocr-jobs" && i + 1 < argc) {
            // atoi gives 0 for text that is no number, and the maximum lifts that, like a negative
            // count, to one job.
            options.ocrJobs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--dpi" && i + 1 < argc) {
            // Text that is no number becomes 0 here and is then refused by the range check.
            options.dpi = std::atoi(argv[++i]);
            if (options.dpi < kLowestDpi || options.dpi > kHighestDpi)
                throw std::runtime_error("--dpi takes " + std::to_string(kLowestDpi) + " to " +
                                         std::to_string(kHighestDpi));
        } else {
            throw std::runtime_error("unknown argument '" + arg +
                                     "'; usage: quality_bench [--out DIR] [--no-ocr] [--ocr-jobs N] [--dpi N]");
        }
    }
    return options;
}

// The generated tables are printed before the real pages start, so they are already out if that
// part throws.
int run(const Options& options) {
    const Clock::time_point start = Clock::now();
    startEngine();
    Notes notes;
    Timings timings;
    GeneratedResults generated = generatedPages(options, notes, timings);
    std::printf("\nbinarization quality: %d generated page kinds (%d dpi, the fax 200 dpi); pages in %s\n",
                timings.pages, options.dpi, options.out.c_str());
    generated.fm.print(2);
    generated.psnr.print(2);
    // Without OCR the table has no rows and is left out; a note gives the reason.
    if (!generated.cer.rows.empty())
        generated.cer.print(2);
    printLegend();
    realPages(options, notes, timings);
    if (!notes.lines.empty()) {
        std::printf("\nnotes:\n");
        for (const std::string& line : notes.lines)
            std::printf("  %s\n", line.c_str());
    }
    std::printf("\nmilliseconds per generated page (wall clock, as loaded as this machine is):");
    // Seconds summed over the pages become a mean in milliseconds: 1.2 s over 8 pages prints 150.
    // The maximum avoids dividing by zero when no page was made.
    for (std::size_t m = 0; m < methods().size(); ++m)
        std::printf(" %s %.0f", methods()[m].name, 1000 * timings.perMethod[m] / std::max(1, timings.pages));
    // The parts do not add up to the total: starting the engine, and scoring and saving the
    // generated pages, count only in the total.
    std::printf("\nseconds: generating %.1f, binarizing %.1f, OCR %.1f (%d at a time), real pages %.1f, total %.1f\n",
                timings.generating, timings.binarizing, timings.ocr, options.ocrJobs, timings.real,
                secondsSince(start));
    return 0;
}

}  // namespace
}  // namespace quality

// Both variables must be set before the QGuiApplication exists, as Qt reads the platform when it
// is constructed. A platform chosen by the user is kept; otherwise offscreen lets the bench run
// without a display. Qt also takes its own options out of argc and argv there, so parse sees only
// what is left.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.gui.imageio=false");  // libpng's remarks on the real pages' colour profiles
    QGuiApplication application(argc, argv);
    try {
        return quality::run(quality::parse(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quality_bench: %s\n", error.what());
        return 1;
    }
}

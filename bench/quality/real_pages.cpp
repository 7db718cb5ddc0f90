// real_pages.cpp — see real_pages.h.
#include "real_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <cstdlib>

namespace quality {
namespace {

// Reads the real pages and their ink masks from disk, pairs them by file name and groups them into
// sets. realPageSets() calls contestSet() and officeSet(), which look for the partner of each
// original and hand both paths to addPage(), where the images are decoded, checked and converted.
// A page without a usable partner leaves a note and does not stop the run.
constexpr int kInkBelow = 128;

Page pageOf(const QImage& image) {
    Page page;
    // isGrayscale() looks at the colours and not just the format, so a colour file that holds only
    // shades of grey is treated as a grey page and its colour plane stays empty.
    if (image.isGrayscale()) {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        page.grey = Grey(grey.width(), grey.height());
        for (int y = 0; y < grey.height(); ++y)
            std::copy(grey.constScanLine(y), grey.constScanLine(y) + grey.width(), page.grey.row(y));
        return page;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    page.colour = Plane<Rgb8>(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* in = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            page.colour.at(x, y) = Rgb8{in[3 * x], in[3 * x + 1], in[3 * x + 2]};
    }
    page.grey = greyOf(page.colour);
    return page;
}

Mask inkOf(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    Mask ink(grey.width(), grey.height());
    // Levels 0 to 127 give 1 and 128 upwards give 0, so 1-bit masks and 8-bit clean pages can
    // share this path.
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            ink.at(x, y) = grey.constScanLine(y)[x] < kInkBelow;
    return ink;
}

// The first file in `folder` whose name without its extension is `stem`.
QString fileWithStem(const QDir& folder, const QString& stem) {
    // completeBaseName() drops only the last extension: "a.b.png" has the stem "a.b". Sorting by
    // name keeps the choice stable if several files share a stem.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files, QDir::Name))
        if (info.completeBaseName() == stem)
            return info.filePath();
    return {};
}

void addPage(RealSet& set, const QString& original, const QString& mask, std::vector<std::string>& notes) {
    const QString name = QFileInfo(original).completeBaseName();
    const QImage image(original), truth(mask);
    // QImage reports a file it cannot read or decode as a null image, not as an exception.
    if (image.isNull() || truth.isNull()) {
        notes.push_back(set.name + ": " + name.toStdString() + " left out: its page or its mask cannot be read");
        return;
    }
    if (image.size() != truth.size()) {
        notes.push_back(set.name + ": " + name.toStdString() + " left out: page and mask differ in size");
        return;
    }
    set.pages.push_back({name.toStdString(), pageOf(image), inkOf(truth)});
}

// Contest layout: Originals/NAME.* with GT/NAME_gt.*; `keep` picks the names of one set.
RealSet contestSet(const QDir& root, const char* folder, const char* name, bool (*keep)(const QString&),
                   std::vector<std::string>& notes) {
    RealSet set{name, {}};
    const QDir originals(root.filePath(QString(folder) + "/Originals")), masks(root.filePath(QString(folder) + "/GT"));
    for (const QFileInfo& info : originals.entryInfoList(QDir::Files, QDir::Name)) {
        // The filter comes before the mask lookup, so a page that belongs to the other set leaves
        // no note here.
        if (!keep(info.completeBaseName()))
            continue;
        // For H01.png this finds H01_gt with whatever extension it has.
        const QString mask = fileWithStem(masks, info.completeBaseName() + "_gt");
        if (mask.isEmpty()) {
            notes.push_back(set.name + ": " + info.completeBaseName().toStdString() + " left out: no mask");
            continue;
        }
        addPage(set, info.filePath(), mask, notes);
    }
    return set;
}

RealSet officeSet(const QDir& root, std::vector<std::string>& notes) {
    RealSet set{"office", {}};
    const QDir noisy(root.filePath("office/noisy")), clean(root.filePath("office/clean"));
    for (const QFileInfo& info : noisy.entryInfoList(QDir::Files, QDir::Name)) {
        const QString twin = fileWithStem(clean, info.completeBaseName());
        if (twin.isEmpty()) {
            notes.push_back("office: " + info.completeBaseName().toStdString() + " left out: no clean twin");
            continue;
        }
        addPage(set, info.filePath(), twin, notes);
    }
    return set;
}

// The tests are case-sensitive and look anywhere in the stem; a name with neither letter joins
// neither of the 2009 sets.
bool printed(const QString& stem) { return stem.contains('P'); }
bool handwritten(const QString& stem) { return stem.contains('H'); }
bool any(const QString&) { return true; }

}  // namespace

std::string realPagesFolder() {
    // A variable that is set but empty counts as unset.
    if (const char* set = std::getenv("TAMBLIN_BINARIZATION_DATA"); set && *set)
        return set;
    return QUALITY_SOURCE_ROOT "/../shared/data/binarization";
}

std::vector<RealSet> realPageSets(const std::string& folder, std::vector<std::string>& notes) {
    const QDir root(QString::fromStdString(folder));
    std::vector<RealSet> sets;
    // No sets at all tells realPages() to skip its part. Once the root exists, all four sets are
    // returned, even those that turn out empty.
    if (!root.exists())
        return sets;
    sets.push_back(contestSet(root, "contest-2009", "contest-2009 printed", printed, notes));
    sets.push_back(contestSet(root, "contest-2009", "contest-2009 handwritten", handwritten, notes));
    sets.push_back(contestSet(root, "contest-2010", "contest-2010", any, notes));
    sets.push_back(officeSet(root, notes));
    return sets;
}

}  // namespace quality

// pdf_page_image.cpp — following a page's content to its first painted image.
//
//   FindPageImage(page, found)
//
// The content streams are decoded and parsed by qpdf's content parser; a scanner keeps
// the operands, the transformation matrix and its q/Q stack, and stops the parse at the
// first `Do` that names an image. A `Do` that names a form is followed into the form,
// with its own resources and /Matrix, down to a fixed depth. Each form is followed once
// per page: a form that showed no image the first time shows none the second, and a file
// whose forms paint each other (or themselves) many times over cannot make the work
// grow. All the content read for one page shares one byte budget. The bytes are parsed
// from streams made in a scratch document: a new stream in the page's own document would
// make qpdf read every object of the file first, which for a long scan costs more than
// the page.
//
// Inline images (BI ... ID ... EI) are noted on the way, the first one with the matrix it
// is drawn with, and used only when the page paints no image XObject: a small inline logo
// must not displace the page's scan. The first is made into an image stream of the
// scratch document, its abbreviated keys and names spelt out and a colour space named in
// the resources copied in.

#include "toolkit/readers/pdf_page_image.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "toolkit/readers/pdf_stream.h"

namespace {

constexpr std::size_t kMaxContentBytesPerPage = std::size_t{64} << 20;
constexpr int kMaxFormDepth = 12;
constexpr std::size_t kMaxOperands = 64;
constexpr std::size_t kMaxStateDepth = 256;

struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    // This matrix applied first, then `m`.
    Matrix then(const Matrix& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d,       c * m.a + d * m.c,
                c * m.b + d * m.d, e * m.a + f * m.c + m.e, e * m.b + f * m.d + m.f};
    }
};

bool IsImage(QPDFObjectHandle x) { return x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Image"); }

bool IsForm(QPDFObjectHandle x) { return x.isStream() && x.getDict().getKey("/Subtype").isNameAndEquals("/Form"); }

bool MatrixFrom(std::vector<QPDFObjectHandle>& numbers, std::size_t first, Matrix& m) {
    double v[6];
    for (int i = 0; i < 6; ++i) {
        if (first + i >= numbers.size() || !numbers[first + i].isNumber())
            return false;
        v[i] = numbers[first + i].getNumericValue();
    }
    m = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}

// Inline images' abbreviated keys and names, spelt out.
const std::map<std::string, std::string>& InlineKeys() {
    static const std::map<std::string, std::string> keys = {
        {"/W", "/Width"},       {"/H", "/Height"},       {"/BPC", "/BitsPerComponent"}, {"/CS", "/ColorSpace"},
        {"/F", "/Filter"},      {"/DP", "/DecodeParms"}, {"/IM", "/ImageMask"},         {"/D", "/Decode"},
        {"/I", "/Interpolate"}, {"/L", "/Length"}};
    return keys;
}

const std::map<std::string, std::string>& InlineNames() {
    static const std::map<std::string, std::string> names = {
        {"/G", "/DeviceGray"},       {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
        {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"},   {"/Fl", "/FlateDecode"},
        {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
    return names;
}

QPDFObjectHandle SpeltOut(QPDFObjectHandle value) {
    if (value.isName()) {
        const auto it = InlineNames().find(value.getName());
        return it == InlineNames().end() ? value : QPDFObjectHandle::newName(it->second);
    }
    if (!value.isArray())
        return value;
    QPDFObjectHandle items = QPDFObjectHandle::newArray();
    for (int i = 0; i < value.getArrayNItems(); ++i)
        items.appendItem(SpeltOut(value.getArrayItem(i)));
    return items;
}

// An object of the page's document made usable in the scratch one: indirect objects are
// copied across, and so are those an array holds (an indexed space's table, an ICC profile).
QPDFObjectHandle Localised(QPDF& scratch, QPDFObjectHandle x) {
    if (x.isIndirect())
        return scratch.copyForeignObject(x);
    if (!x.isArray())
        return x;
    QPDFObjectHandle items = QPDFObjectHandle::newArray();
    for (int i = 0; i < x.getArrayNItems(); ++i) {
        QPDFObjectHandle item = x.getArrayItem(i);
        items.appendItem(item.isIndirect() ? scratch.copyForeignObject(item) : item);
    }
    return items;
}

struct InlineImage {
    std::vector<QPDFObjectHandle> entries;  // key, value, key, value ... as written
    std::string data;
    double drawnWidth = 0, drawnHeight = 0;
    QPDFObjectHandle resources;
};

struct ScanBudget {
    std::set<QPDFObjGen> formsSeen;
    std::size_t contentBytesLeft = kMaxContentBytesPerPage;
    bool inlineSeen = false;
    InlineImage firstInline;
};

std::string ContentOf(const std::vector<QPDFObjectHandle>& streams, ScanBudget& budget) {
    std::string content, part;
    for (QPDFObjectHandle stream : streams) {
        if (!stream.isStream() || budget.contentBytesLeft == 0)
            continue;
        part.clear();
        ReadDecodedStream(stream, budget.contentBytesLeft, part);
        budget.contentBytesLeft -= part.size();
        content += part;
        content += '\n';  // streams of one page split only between tokens
    }
    return content;
}

class ContentScanner : public QPDFObjectHandle::ParserCallbacks {
public:
    ContentScanner(QPDF* scratch, QPDFObjectHandle resources, Matrix ctm, ScanBudget& budget, int depth,
                   PdfPageImage& found)
        : scratch_(scratch), resources_(resources), ctm_(ctm), budget_(budget), depth_(depth), found_(found) {}

    void scan(const std::string& content) {
        if (content.empty())
            return;
        // A content stream damaged part way still shows what it painted before the damage.
        try {
            QPDFObjectHandle::parseContentStream(QPDFObjectHandle::newStream(scratch_, content), this);
        } catch (const QPDFExc&) {
        }
    }

    void handleObject(QPDFObjectHandle object) override {
        if (found_.image.isInitialized())
            terminateParsing();
        if (object.isInlineImage()) {
            noteInlineImage(object.getInlineImageValue());
            return;
        }
        if (!object.isOperator()) {
            if (operands_.size() < kMaxOperands)
                operands_.push_back(object);
            return;
        }
        const std::string op = object.getOperatorValue();
        if (op == "q" && saved_.size() < kMaxStateDepth) {
            saved_.push_back(ctm_);
        } else if (op == "Q" && !saved_.empty()) {
            ctm_ = saved_.back();
            saved_.pop_back();
        } else if (op == "cm") {
            Matrix m;
            if (operands_.size() >= 6 && MatrixFrom(operands_, operands_.size() - 6, m))
                ctm_ = m.then(ctm_);
        } else if (op == "Do" && !operands_.empty() && operands_.back().isName()) {
            paint(operands_.back().getName());
        } else if (op == "ID") {
            inlineEntries_ = operands_;
        }
        operands_.clear();
    }

    void handleEOF() override {}

private:
    void noteInlineImage(const std::string& data) {
        if (budget_.inlineSeen)
            return;
        budget_.inlineSeen = true;
        budget_.firstInline = {inlineEntries_, data, std::hypot(ctm_.a, ctm_.b), std::hypot(ctm_.c, ctm_.d),
                               resources_};
    }

    void paint(const std::string& name) {
        QPDFObjectHandle xobjects =
            resources_.isDictionary() ? resources_.getKey("/XObject") : QPDFObjectHandle::newNull();
        QPDFObjectHandle x = xobjects.isDictionary() ? xobjects.getKey(name) : QPDFObjectHandle::newNull();
        if (IsImage(x)) {
            found_.image = x;
            found_.drawnWidth = std::hypot(ctm_.a, ctm_.b);
            found_.drawnHeight = std::hypot(ctm_.c, ctm_.d);
            terminateParsing();
        } else if (IsForm(x) && depth_ < kMaxFormDepth && budget_.formsSeen.insert(x.getObjGen()).second) {
            followForm(x);
            if (found_.image.isInitialized())
                terminateParsing();
        }
    }

    void followForm(QPDFObjectHandle form) {
        Matrix formMatrix;
        std::vector<QPDFObjectHandle> numbers;
        QPDFObjectHandle m = form.getDict().getKey("/Matrix");
        if (m.isArray())
            numbers = m.getArrayAsVector();
        if (!MatrixFrom(numbers, 0, formMatrix))
            formMatrix = {};
        QPDFObjectHandle resources = form.getDict().getKey("/Resources");
        if (!resources.isDictionary())
            resources = resources_;

        ContentScanner inner(scratch_, resources, formMatrix.then(ctm_), budget_, depth_ + 1, found_);
        inner.scan(ContentOf({form}, budget_));
    }

    QPDF* scratch_;  // holds the content streams we parse
    QPDFObjectHandle resources_;
    Matrix ctm_;
    ScanBudget& budget_;
    int depth_;
    PdfPageImage& found_;
    std::vector<QPDFObjectHandle> operands_;
    std::vector<QPDFObjectHandle> inlineEntries_;
    std::vector<Matrix> saved_;
};

// A colour space given by name: the page's own spaces (in its resources) first.
QPDFObjectHandle InlineColourSpace(QPDF& scratch, QPDFObjectHandle value, QPDFObjectHandle resources) {
    if (value.isName() && InlineNames().count(value.getName()) == 0) {
        QPDFObjectHandle spaces =
            resources.isDictionary() ? resources.getKey("/ColorSpace") : QPDFObjectHandle::newNull();
        if (spaces.isDictionary() && spaces.hasKey(value.getName()))
            return Localised(scratch, spaces.getKey(value.getName()));
    }
    return Localised(scratch, SpeltOut(value));
}

// The inline image as an image stream of the scratch document, its data still filtered.
QPDFObjectHandle InlineImageStream(QPDF& scratch, const InlineImage& image) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch, image.data);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    QPDFObjectHandle filter = QPDFObjectHandle::newNull(), parms = QPDFObjectHandle::newNull();
    for (std::size_t i = 0; i + 1 < image.entries.size(); i += 2) {
        QPDFObjectHandle name = image.entries[i];
        if (!name.isName())
            continue;
        const auto it = InlineKeys().find(name.getName());
        const std::string key = it == InlineKeys().end() ? name.getName() : it->second;
        QPDFObjectHandle value = image.entries[i + 1];
        if (key == "/Filter")
            filter = SpeltOut(value);
        else if (key == "/DecodeParms")
            parms = Localised(scratch, value);
        else if (key == "/ColorSpace")
            dict.replaceKey(key, InlineColourSpace(scratch, value, image.resources));
        else if (key != "/Length" && key != "/Type" && key != "/Subtype")
            dict.replaceKey(key, Localised(scratch, value));
    }
    stream.replaceStreamData(image.data, filter, parms);
    return stream;
}

QPDFObjectHandle FirstImageInResources(QPDFObjectHandle resources) {
    QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle::newNull();
    if (!xobjects.isDictionary())
        return {};
    for (const std::string& key : xobjects.getKeys()) {
        QPDFObjectHandle x = xobjects.getKey(key);
        if (IsImage(x))
            return x;
    }
    return {};
}

}  // namespace

bool FindPageImage(QPDFPageObjectHelper page, PdfPageImage& found) {
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    ScanBudget budget;
    auto scratch = std::make_shared<QPDF>();
    scratch->emptyPDF();
    ContentScanner scanner(scratch.get(), resources, {}, budget, 0, found);
    scanner.scan(ContentOf(page.getPageContents(), budget));
    if (found.image.isInitialized())
        return true;
    if (budget.inlineSeen) {
        found.image = InlineImageStream(*scratch, budget.firstInline);
        found.drawnWidth = budget.firstInline.drawnWidth;
        found.drawnHeight = budget.firstInline.drawnHeight;
        found.inlineHolder = scratch;
        return true;
    }
    found.image = FirstImageInResources(resources);
    return found.image.isInitialized();
}

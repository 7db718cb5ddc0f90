// pdf_reader.cpp — the PDF reader's entry points: document, page tree, errors.
//
//   MatchesPdf(head, size)                  "%PDF" at the start
//   CountPdfPages(file, error)              pages in the page tree (inherited nodes as qpdf reads them)
//   LoadPdfPage(file, page, error)          the page's image, turned and with its resolution
//   CountPdfPagesInFile(file, error)        the same two on an open file
//   LoadPdfPageFromFile(file, page, error)
//
// Each call opens the document afresh with qpdf, with warnings kept off stderr. qpdf reads
// lazily: on an open file it reads the cross-reference table, the page tree and the
// objects one page needs, so counting the pages of a large scan and loading its last page
// cost little more than decoding that page's image. The file is read with pread
// (pdf_file_input.h), never mapped, so a file shortened while we read it is merely a
// damaged file. Everything qpdf or the decoders throw is caught here and becomes a code
// and text: damaged structure 72, what qpdf cannot do 71, a password 69, input and output
// 45, anything else qpdf says 42. No password other than the empty one is ever tried, so
// none can reach a message or the trace log.

#include "toolkit/readers/pdf_reader.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "toolkit/error_state.h"
#include "toolkit/readers/pdf_file_input.h"
#include "toolkit/readers/pdf_image.h"
#include "toolkit/readers/pdf_page_image.h"
#include "toolkit/readers/pdf_rotate.h"
#include "toolkit/trace.h"
#include "toolkit/unique_dib.h"

namespace {

constexpr double kPointsPerInch = 72.0;

void MapQpdfError(const QPDFExc& e, const char* name, ReaderError& error) {
    const std::string detail = e.getMessageDetail().empty() ? e.what() : e.getMessageDetail();
    switch (e.getErrorCode()) {
    case qpdf_e_password:
        error.set(kErrPdfPassword, name);
        break;
    case qpdf_e_unsupported:
        error.set(kErrPdfFormat, detail);
        break;
    case qpdf_e_damaged_pdf:
    case qpdf_e_pages:
    case qpdf_e_object:
        error.set(kErrPdfInvalid, detail);
        break;
    case qpdf_e_system:
        error.set(kErrReadingFile, detail);
        break;
    default:
        error.set(kErrPdfMessage, e.what());
        break;
    }
}

// Runs `body`, turning whatever it throws into the reader's error.
template <typename Result, typename Body>
Result Guarded(const char* name, ReaderError& error, Result failure, Body body) {
    try {
        return body();
    } catch (const QPDFExc& e) {
        MapQpdfError(e, name, error);
    } catch (const std::bad_alloc&) {
        error.set(kErrNoMemory, "PDF reader");
    } catch (const std::exception& e) {
        error.set(kErrPdfMessage, e.what());
    }
    return failure;
}

// Hands the document's bytes to a fresh QPDF.
using PdfSource = std::function<void(QPDF& pdf)>;

PdfSource MemorySource(const FileBytes& file) {
    return [&file](QPDF& pdf) {
        pdf.processMemoryFile(file.name, reinterpret_cast<const char*>(file.data), file.size, "");
    };
}

PdfSource OpenFileSource(const OpenFile& file) {
    return [&file](QPDF& pdf) { pdf.processInputSource(std::make_shared<PdfFileInput>(file.fd, file.name), ""); };
}

std::unique_ptr<QPDF> OpenPdf(const PdfSource& source, const char* name, ReaderError& error) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    source(*pdf);
    // The empty password may have matched the owner password only; the user's is not empty.
    if (pdf->isEncrypted() && !pdf->userPasswordMatched()) {
        error.set(kErrPdfPassword, name);
        return nullptr;
    }
    return pdf;
}

int QuarterTurns(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isInteger() || rotate.getIntValue() % 90 != 0)
        return 0;
    return static_cast<int>(((rotate.getIntValue() / 90) % 4 + 4) % 4);
}

// Pixels over the drawn size in inches, or over the MediaBox when the size is not known.
void Resolution(QPDFPageObjectHelper& page, const PdfPageImage& found, HDIB dib, double& xDpi, double& yDpi) {
    double width = found.drawnWidth, height = found.drawnHeight;
    if (width <= 0 || height <= 0) {
        QPDFObjectHandle box = page.getMediaBox();
        if (box.isRectangle()) {
            const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
            width = std::fabs(r.urx - r.llx);
            height = std::fabs(r.ury - r.lly);
        }
    }
    xDpi = width > 0 ? DIB_Width(dib) * kPointsPerInch / width : 0;
    yDpi = height > 0 ? DIB_Height(dib) * kPointsPerInch / height : 0;
    if (!std::isfinite(xDpi) || !std::isfinite(yDpi)) {
        xDpi = 0;
        yDpi = 0;
    }
}

bool MatchesPdf(const std::uint8_t* head, std::size_t size) { return size >= 4 && std::memcmp(head, "%PDF", 4) == 0; }

int CountPages(const PdfSource& source, const char* name, ReaderError& error) {
    return Guarded(name, error, -1, [&]() {
        std::unique_ptr<QPDF> pdf = OpenPdf(source, name, error);
        if (!pdf)
            return -1;
        const auto count = QPDFPageDocumentHelper(*pdf).getAllPages().size();
        if (count == 0) {
            error.set(kErrPdfInvalid, "the file has no pages");
            return -1;
        }
        return static_cast<int>(count);
    });
}

HDIB LoadPage(const PdfSource& source, const char* name, int page, ReaderError& error) {
    return Guarded(name, error, HDIB{nullptr}, [&]() -> HDIB {
        std::unique_ptr<QPDF> pdf = OpenPdf(source, name, error);
        if (!pdf)
            return nullptr;
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        if (page < 0 || static_cast<std::size_t>(page) >= pages.size()) {
            error.set(kErrFailure, "there is no page " + std::to_string(page + 1) + " in " + name);
            return nullptr;
        }
        QPDFPageObjectHelper& pageHelper = pages[page];
        PdfPageImage found;
        if (!FindPageImage(pageHelper, found)) {
            error.set(kErrPdfUnsupported, "no image on page " + std::to_string(page + 1));
            return nullptr;
        }
        UniqueDib dib(DecodePdfImage(found.image, error));
        if (!dib.get())
            return nullptr;
        Toolkit_Trace("PDF page %d: image object %d, %d x %d, %d bits\n", page + 1, found.image.getObjectID(),
                      DIB_Width(dib.get()), DIB_Height(dib.get()), DIB_Depth(dib.get()));

        double xDpi = 0, yDpi = 0;
        Resolution(pageHelper, found, dib.get(), xDpi, yDpi);
        const int turns = QuarterTurns(pageHelper);
        if (turns != 0) {
            dib.reset(RotateClockwise(dib.get(), turns));
            if (!dib.get()) {
                error.set(kErrNoMemory, "DIB_Allocate");
                return nullptr;
            }
            if (turns % 2)
                std::swap(xDpi, yDpi);
        }
        DIB_SetResolution(dib.get(), xDpi, yDpi);
        return dib.release();
    });
}

int CountPdfPages(const FileBytes& file, ReaderError& error) {
    return CountPages(MemorySource(file), file.name, error);
}

HDIB LoadPdfPage(const FileBytes& file, int page, ReaderError& error) {
    return LoadPage(MemorySource(file), file.name, page, error);
}

int CountPdfPagesInFile(const OpenFile& file, ReaderError& error) {
    return CountPages(OpenFileSource(file), file.name, error);
}

HDIB LoadPdfPageFromFile(const OpenFile& file, int page, ReaderError& error) {
    return LoadPage(OpenFileSource(file), file.name, page, error);
}

}  // namespace

const ImageReader kPdfReader = {"PDF",       MatchesPdf,          CountPdfPages,
                                LoadPdfPage, CountPdfPagesInFile, LoadPdfPageFromFile};

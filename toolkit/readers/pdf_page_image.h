// pdf_page_image.h — which image a PDF page shows, and how large it is drawn.
//
//   FindPageImage(page, found)   the first image XObject the page's content paints with
//                                `Do` (looking into the form XObjects it paints), else
//                                the first inline image it paints (BI ... ID ... EI),
//                                else the first image in its resources; false when none
//
// The content is followed with its graphics state (q, Q, cm and the forms' /Matrix) so
// that the size the image is drawn at comes with it.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>

struct PdfPageImage {
    QPDFObjectHandle image;
    std::shared_ptr<QPDF> inlineHolder;  // the scratch document an inline image lives in
    double drawnWidth = 0;               // in points; 0 when the image was found in the resources only
    double drawnHeight = 0;
};

bool FindPageImage(QPDFPageObjectHelper page, PdfPageImage& found);

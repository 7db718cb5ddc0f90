// pdf_reader.h — PDF files whose pages are scanned images.
//
//   kPdfReader   the reader's table entry: "%PDF" signature, page count, page loading
//
// A page gives its first image XObject (pdf_page_image.h), decoded (pdf_image.h) and
// turned by the page's /Rotate; its resolution is the image's pixels over the size it
// is drawn at, or over the MediaBox. qpdf parses, repairs and decrypts the file (only an
// empty user password opens it) and decodes the general filters.
#pragma once

#include "toolkit/readers/reader.h"

extern const ImageReader kPdfReader;

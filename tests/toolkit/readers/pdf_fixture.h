// pdf_fixture.h — PDF files made by the tests, with qpdf's writer and small encoders.
//
//   PdfBuilder                 pages with images, forms and attributes, written to bytes
//   Flate, Lzw, RunLength, AsciiHex, Ascii85, PngUp, TiffPredict   stream encoders
//   EncodeJpeg(...)            JPEG data from libjpeg (grey, RGB, CMYK with Adobe marker)
//   EncodeFax(...)             CCITT data from libtiff's fax encoder
//   Reader helpers             count and load through kPdfReader, from the bytes in memory
//                              or from an open file holding them; pixel access
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/readers/reader.h"

struct PdfWriteOptions {
    bool objectStreams = false;
    enum class Encryption { kNone, kR4, kR6 } encryption = Encryption::kNone;
    std::string userPassword;
    std::string ownerPassword = "owner";
};

class PdfBuilder {
public:
    PdfBuilder();

    // An indirect stream: `dict` in PDF syntax, `data` already encoded for its /Filter.
    QPDFObjectHandle stream(const std::string& dict, const std::string& data);
    // A page painting `content` with the given XObjects named /Im0, /Im1... or by `names`.
    QPDFObjectHandle addPage(const std::string& pageDict, const std::string& content,
                             const std::vector<QPDFObjectHandle>& xobjects,
                             const std::vector<std::string>& names = {});
    // One page drawing one image over a 612 x 792 MediaBox.
    QPDFObjectHandle addImagePage(QPDFObjectHandle image, const std::string& pageExtra = "");
    QPDF& pdf() { return pdf_; }
    std::string write(const PdfWriteOptions& options = {});

private:
    QPDF pdf_;
};

std::string Flate(const std::string& data);
std::string Lzw(const std::string& data);
std::string RunLength(const std::string& data);
std::string AsciiHex(const std::string& data);
std::string Ascii85(const std::string& data);
std::string PngUp(const std::string& data, int rowBytes);
std::string TiffPredict(const std::string& data, int rowBytes, int bytesPerPixel);
std::string Hex(const std::string& hex);  // "00 ff" -> two bytes

enum class JpegKind { kGray, kRgb, kCmykInverted };
std::string EncodeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height, JpegKind kind);

enum class FaxKind { kGroup4, kGroup3OneD, kGroup3TwoD, kModifiedHuffman };
// `rows` packed 1-bit, 1 = black.
std::string EncodeFax(const std::vector<std::uint8_t>& rows, int width, int height, FaxKind kind);

int CountPages(const std::string& file, ReaderError& error);
HDIB LoadPage(const std::string& file, int page, ReaderError& error);
int CountPagesInFile(const std::string& file, ReaderError& error);
HDIB LoadPageFromFile(const std::string& file, int page, ReaderError& error);

// Pixel access for checks (rows from the top).
std::vector<std::uint8_t> RowBytes(HDIB dib, int row, int count);
bool IsBlack(HDIB dib, int x, int y);  // 1-bit bitmaps

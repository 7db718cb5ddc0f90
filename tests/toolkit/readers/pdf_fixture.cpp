// pdf_fixture.cpp — building test PDFs and encoding their image data.

#include "tests/toolkit/readers/pdf_fixture.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/memory.h"
#include "tests/fixtures/fixtures.h"
#include "toolkit/readers/pdf_reader.h"

// An empty document already has a catalog and a page tree, which addPage needs before it can
// append anything.
PdfBuilder::PdfBuilder() { pdf_.emptyPDF(); }

QPDFObjectHandle PdfBuilder::stream(const std::string& dict, const std::string& data)
{
    QPDFObjectHandle s = pdf_.newStream();
    QPDFObjectHandle parsed = QPDFObjectHandle::parse(dict);
    // The data is stored as given and the filter only describes it, so a dictionary that doesn't
    // match the bytes makes a damaged stream; tests can use that on purpose. A missing key reads
    // as a null object, which means no filter.
    s.replaceStreamData(data, parsed.getKey("/Filter"), parsed.getKey("/DecodeParms"));
    // The two keys already handed over with the data are skipped; the rest, such as sizes and
    // colour space, go into the stream's own dictionary.
    for (const std::string& key : parsed.getKeys()) {
        if (key != "/Filter" && key != "/DecodeParms")
            s.getDict().replaceKey(key, parsed.getKey(key));
    }
    return s;
}

QPDFObjectHandle PdfBuilder::addPage(const std::string& pageDict, const std::string& content,
                                     const std::vector<QPDFObjectHandle>& xobjects,
                                     const std::vector<std::string>& names)
{
    QPDFObjectHandle page = QPDFObjectHandle::parse(pageDict);
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    if (!page.hasKey("/MediaBox"))
        page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 612 792]"));
    QPDFObjectHandle xdict = QPDFObjectHandle::newDictionary();
    // Names are matched by position, and those that run out fall back to the index: with one name
    // for two objects, the second becomes /Im1.
    for (std::size_t i = 0; i < xobjects.size(); ++i)
        xdict.replaceKey(i < names.size() ? names[i] : "/Im" + std::to_string(i), xobjects[i]);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xdict);
    // Replaces any /Resources in `pageDict`; fonts or other resources have to be added through the
    // returned handle.
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", pdf_.newStream(content));
    // The page becomes an indirect object before it joins the tree, so the handle returned refers
    // to the page in the document and later changes through it reach the file. The false below
    // appends at the end, which keeps page numbers in the order of the calls.
    QPDFObjectHandle indirect = pdf_.makeIndirectObject(page);
    QPDFPageDocumentHelper(pdf_).addPage(QPDFPageObjectHelper(indirect), false);
    return indirect;
}

QPDFObjectHandle PdfBuilder::addImagePage(QPDFObjectHandle image, const std::string& pageExtra)
{
    // An image fills a unit square, so the matrix stretches it to 612 x 792. `pageExtra` goes
    // inside the page dictionary, so a /MediaBox given there replaces the default, but the image
    // keeps this size.
    return addPage("<< " + pageExtra + " >>", "q 612 0 0 792 0 0 cm /Im0 Do Q", {image});
}

std::string PdfBuilder::write(const PdfWriteOptions& options)
{
    // The settings have to be made before write(), and the buffer exists only after it. A static
    // ID keeps the file's identifier the same from run to run.
    QPDFWriter writer(pdf_);
    writer.setOutputMemory();
    writer.setStaticID(true);
    // Together with the decode level below, this leaves stream data as the test encoded it.
    // Otherwise qpdf could unpack and recompress it, and the reader would never meet the filter
    // under test.
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setObjectStreamMode(options.objectStreams ? qpdf_o_generate : qpdf_o_disable);
    if (options.encryption == PdfWriteOptions::Encryption::kR6)
        writer.setR6EncryptionParameters(options.userPassword.c_str(), options.ownerPassword.c_str(), true, true,
                                         true, true, true, true, qpdf_r3p_full, true);
    else if (options.encryption == PdfWriteOptions::Encryption::kR4)
        writer.setR4EncryptionParametersInsecure(options.userPassword.c_str(), options.ownerPassword.c_str(), true,
                                                 true, true, true, true, true, qpdf_r3p_full, true, true);
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    // Copied with its length, since a PDF may hold zero bytes. The string stays valid after the
    // writer and its buffer are gone.
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string Flate(const std::string& data)
{
    // `size` goes in as the room available, the worst case from compressBound, and comes back as
    // the length used, so the string is cut to it afterwards.
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size(),
              6);
    out.resize(size);
    return out;
}

std::string Lzw(const std::string& data)
{
    // Literal codes only, with a clear code before the table would need 10-bit codes.
    std::string out;
    std::uint32_t acc = 0;
    int bits = 0;
    // Packs 9-bit codes with the high bit first. At most 7 bits wait from the call before, so 16
    // are pending at most; older bits shifted off the top of `acc` have already been written.
    auto put = [&](unsigned code) {
        acc = (acc << 9) | code;
        bits += 9;
        while (bits >= 8) {
            out.push_back(static_cast<char>((acc >> (bits - 8)) & 0xFF));
            bits -= 8;
        }
    };
    put(256);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Each literal after the first following a clear adds a table entry, starting at 258. 250
        // literals reach 506, below the point where a decoder switches to 10 bits, so clearing
        // here keeps the codes at 9.
        if (i > 0 && i % 250 == 0)
            put(256);
        put(static_cast<std::uint8_t>(data[i]));
    }
    // 257 ends the data. Empty input gives just 256 and 257, 18 bits, which come out as 80 40 40
    // in hex once the last two bits are padded with zeros.
    put(257);
    if (bits > 0)
        out.push_back(static_cast<char>((acc << (8 - bits)) & 0xFF));
    return out;
}

std::string RunLength(const std::string& data)
{
    std::string out;
    // Writes literal runs only: a byte holding the length less one, then up to 128 bytes. 300
    // bytes become runs headed 127, 127 and 43. A length byte of 128 marks the end, so empty input
    // gives that byte alone.
    for (std::size_t i = 0; i < data.size(); i += 128) {
        const std::size_t n = std::min<std::size_t>(128, data.size() - i);
        out.push_back(static_cast<char>(n - 1));
        out += data.substr(i, n);
    }
    out.push_back(static_cast<char>(128));
    return out;
}

std::string AsciiHex(const std::string& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would shift to a negative index into the digits.
    for (unsigned char c : data) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out + ">";
}

std::string Ascii85(const std::string& data)
{
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        // A last group of n bytes is filled up with zeros and written as n + 1 characters, from
        // which a decoder can tell its length. The single byte 0x41 gives "5l" before the end
        // mark.
        const std::size_t n = std::min<std::size_t>(4, data.size() - i);
        std::uint32_t v = 0;
        for (std::size_t j = 0; j < 4; ++j)
            v = (v << 8) | (j < n ? static_cast<std::uint8_t>(data[i + j]) : 0);
        char group[5];
        // The remainders come out lowest digit first, so the group is filled from the back. Four
        // zero bytes are written in full as "!!!!!", without the short form "z".
        for (int j = 4; j >= 0; --j) {
            group[j] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        out.append(group, n + 1);
    }
    return out + "~>";
}

std::string PngUp(const std::string& data, int rowBytes)
{
    std::string out;
    // Each row gets the tag 2, for the Up filter, and then its differences from the row above,
    // modulo 256: 5 below 250 is stored as 11. The first row is compared with zeros. `data` has to
    // hold whole rows, since the inner loop takes `rowBytes` bytes each time.
    for (std::size_t row = 0; row * rowBytes < data.size(); ++row) {
        out.push_back(2);
        for (int i = 0; i < rowBytes; ++i) {
            const std::size_t at = row * rowBytes + i;
            const int above = row > 0 ? static_cast<std::uint8_t>(data[at - rowBytes]) : 0;
            out.push_back(static_cast<char>(static_cast<std::uint8_t>(data[at]) - above));
        }
    }
    return out;
}

std::string TiffPredict(const std::string& data, int rowBytes, int bytesPerPixel)
{
    std::string out = data;
    for (std::size_t at = 0; at < data.size(); ++at) {
        // The first pixel of each row stays as it is, so no difference crosses a row. With three
        // bytes per pixel, 10 20 30 13 22 30 becomes 10 20 30 3 2 0. The subtraction reads `data`
        // and not `out`, whose earlier bytes are already differences.
        if (static_cast<int>(at % rowBytes) >= bytesPerPixel)
            out[at] = static_cast<char>(static_cast<std::uint8_t>(data[at]) -
                                        static_cast<std::uint8_t>(data[at - bytesPerPixel]));
    }
    return out;
}

std::string Hex(const std::string& hex)
{
    std::string out;
    // -1 means that no first digit is waiting. Characters that aren't hex digits are skipped, even
    // between the two halves of a byte, and a single digit left at the end is dropped.
    int nibble = -1;
    for (char c : hex) {
        int v = -1;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        if (v < 0)
            continue;
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<char>(nibble * 16 + v));
            nibble = -1;
        }
    }
    return out;
}

std::string EncodeJpeg(const std::vector<std::uint8_t>& pixels, int width, int height, JpegKind kind)
{
    fixtures::Image image;
    image.width = width;
    image.height = height;
    // The channel count has to fit the caller's pixels, which are expected as width * height *
    // channels bytes with the channels interleaved.
    image.channels = kind == JpegKind::kGray ? 1 : kind == JpegKind::kRgb ? 3 : 4;
    image.samples.assign(pixels.begin(), pixels.end());
    fixtures::JpegOptions options;
    options.quality = 95;
    options.space = kind == JpegKind::kGray ? fixtures::JpegSpace::Gray
                    : kind == JpegKind::kRgb ? fixtures::JpegSpace::YCbCr
                                             : fixtures::JpegSpace::Cmyk;  // inverted, with Adobe's marker
    const fixtures::Bytes jpeg = fixtures::WriteJpeg(image, options);
    return std::string(jpeg.begin(), jpeg.end());
}

std::string EncodeFax(const std::vector<std::uint8_t>& rows, int width, int height, FaxKind kind)
{
    // libtiff's encoder is reached through a real file. The process id in its name keeps test
    // programs that run side by side from overwriting each other's.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tamblin-fax-" + std::to_string(getpid()) + ".tif")).string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        throw std::runtime_error("cannot write " + path);
    // Both Group 3 kinds share one compression value; the option set further down tells the
    // two-dimensional one apart.
    const int compression = kind == FaxKind::kGroup4             ? COMPRESSION_CCITTFAX4
                            : kind == FaxKind::kModifiedHuffman ? COMPRESSION_CCITTRLE
                                                                : COMPRESSION_CCITTFAX3;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // The whole image goes into one strip, so strip 0 read back below is the complete fax data.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    if (kind == FaxKind::kGroup3TwoD)
        TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_2DENCODING);
    const std::size_t rowBytes = (width + 7) / 8;
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        // Each row is copied because TIFFWriteScanline takes a buffer that isn't const, while the
        // caller's rows are.
        std::copy_n(rows.begin() + y * rowBytes, rowBytes, row.begin());
        TIFFWriteScanline(tif, row.data(), y, 0);
    }
    // Closing writes out the last strip and the directory, so it has to come before the file is
    // opened again for reading.
    TIFFClose(tif);

    tif = TIFFOpen(path.c_str(), "r");
    // The array belongs to the open TIFF, so the count is used before the close. The raw read then
    // returns the strip still encoded, without the TIFF around it.
    uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    std::string out(counts[0], '\0');
    TIFFReadRawStrip(tif, 0, out.data(), static_cast<tmsize_t>(out.size()));
    TIFFClose(tif);
    std::filesystem::remove(path);
    return out;
}

int CountPages(const std::string& file, ReaderError& error)
{
    // The struct is given a pointer into `file`, so the string has to stay alive and unchanged
    // during the call.
    FileBytes bytes{reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), "test.pdf"};
    return kPdfReader.countPages(bytes, error);
}

HDIB LoadPage(const std::string& file, int page, ReaderError& error)
{
    FileBytes bytes{reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), "test.pdf"};
    return kPdfReader.loadPage(bytes, page, error);
}

// The bytes in a file of their own that lives in memory only, open for reading.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& bytes) : fd_(memfd_create("test.pdf", MFD_CLOEXEC))
    {
        // A short write counts as failure too, so a test can't run on part of its file. Writing
        // leaves the descriptor's position at the end of the data.
        if (fd_ < 0 || write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot make a file in memory");
    }
    ~MemoryFile() { close(fd_); }
    // A copy would hold the same descriptor, and the second destructor would close a number that
    // may by then belong to another file.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    // Hands out the descriptor without giving it away: the result is usable only while this object
    // lives.
    OpenFile open() const { return OpenFile{fd_, "test.pdf"}; }

private:
    int fd_;
};

int CountPagesInFile(const std::string& file, ReaderError& error)
{
    MemoryFile memory(file);
    // The descriptor is closed when `memory` goes out of scope, after the reader has returned, so
    // the reader has to finish with it within the call.
    return kPdfReader.countPagesInFile(memory.open(), error);
}

HDIB LoadPageFromFile(const std::string& file, int page, ReaderError& error)
{
    MemoryFile memory(file);
    return kPdfReader.loadPageFromFile(memory.open(), page, error);
}

std::vector<std::uint8_t> RowBytes(HDIB dib, int row, int count)
{
    platform::LockedBlock lock(dib);
    const std::uint8_t* p = DIB_RowPointer(dib, row);
    // The bytes are copied before the lock ends, so the result outlives it. `count` isn't checked
    // here and mustn't exceed the bytes in a row.
    return std::vector<std::uint8_t>(p, p + count);
}

bool IsBlack(HDIB dib, int x, int y)
{
    // The leftmost pixel is the high bit of its byte: x = 10 is byte 1, shifted right by 5. Only
    // the bytes up to that one are fetched.
    const bool one = (RowBytes(dib, y, x / 8 + 1)[x / 8] >> (7 - x % 8)) & 1;
    // A set bit means black unless the bitmap stores black as 0, so comparing the two flags covers
    // both polarities.
    return one != DIB_IsBlackZero(dib);
}

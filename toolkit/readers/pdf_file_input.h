// pdf_file_input.h — an open file as qpdf's input, read with pread through a small cache.
//
//   PdfFileInput(fd, name)   input over a descriptor the caller keeps open meanwhile
//
// qpdf asks its input for the position constantly and reads a few bytes at a time while
// it parses; a stdio stream answers each of those questions with a system call. This
// input keeps the position itself and serves small reads from one cached block, so that
// parsing costs what it costs in memory while only the parts of the file that qpdf needs
// are read. Large reads (stream data) go straight from the file into qpdf's buffer. The
// file is never mapped: a file shortened meanwhile only reads short, as qpdf expects of
// a damaged file.
#pragma once

#include <qpdf/InputSource.hh>

#include <memory>
#include <string>

class PdfFileInput : public InputSource {
public:
    PdfFileInput(int fd, std::string name);

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override;
    qpdf_offset_t tell() override;
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override;
    size_t read(char* into, size_t length) override;
    void unreadCh(char ch) override;

private:
    qpdf_offset_t FileSize();
    bool Cached(qpdf_offset_t offset) const;
    bool FillCache(qpdf_offset_t offset);
    template <typename Stop>
    bool SkipUntil(Stop stop);
    size_t ReadAt(qpdf_offset_t offset, char* into, size_t length);

    int fd_;
    std::string name_;
    qpdf_offset_t position_ = 0;
    std::unique_ptr<char[]> cache_;
    qpdf_offset_t cacheStart_ = 0;
    size_t cacheSize_ = 0;
};

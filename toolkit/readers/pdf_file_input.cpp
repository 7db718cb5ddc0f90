// pdf_file_input.cpp — qpdf's input over an open file: pread and one cached block.
//
//   PdfFileInput::read(into, length)      from the cached block, or straight from the file
//   PdfFileInput::seek / tell / rewind    the position is ours; only SEEK_END asks the file
//   PdfFileInput::findAndSkipNextEOL()    offset of the next CR or LF, positioned past the run
//   PdfFileInput::unreadCh(ch)            one byte back
//
// Reads shorter than a block are served from one block-aligned cached block, refilled
// when a read falls outside it: the tokenizer reads a few bytes at a time and steps back
// now and then. Longer reads (stream data) bypass the cache. Line ends are looked for in
// the cached block itself. Positions beyond the end are
// allowed and read nothing, as for qpdf's own inputs; a read that fails is a system error.

#include "toolkit/readers/pdf_file_input.h"

#include <qpdf/QPDFExc.hh>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// One page of the file: objects are small, and stream data is read in larger pieces
// that go past the cache.
constexpr size_t kCacheBytes = 4096;

bool IsEol(char c) { return c == '\r' || c == '\n'; }

}  // namespace

PdfFileInput::PdfFileInput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

std::string const& PdfFileInput::getName() const { return name_; }

qpdf_offset_t PdfFileInput::tell() { return position_; }

void PdfFileInput::rewind() { position_ = 0; }

void PdfFileInput::unreadCh(char) {
    if (position_ > 0)
        --position_;
}

qpdf_offset_t PdfFileInput::FileSize() {
    struct stat info {};
    if (fstat(fd_, &info) != 0)
        throw QPDFExc(qpdf_e_system, name_, "", position_,
                      std::string("cannot size the file: ") + std::strerror(errno));
    return info.st_size;
}

void PdfFileInput::seek(qpdf_offset_t offset, int whence) {
    qpdf_offset_t base = 0;
    if (whence == SEEK_CUR)
        base = position_;
    else if (whence == SEEK_END)
        base = FileSize();
    qpdf_offset_t target = 0;
    if (__builtin_add_overflow(base, offset, &target))
        throw std::range_error(name_ + ": seek offset overflow");
    if (target < 0)
        throw std::runtime_error(name_ + ": seek before beginning of buffer");
    position_ = target;
}

size_t PdfFileInput::ReadAt(qpdf_offset_t offset, char* into, size_t length) {
    // The kernel refuses a range whose end does not fit an offset; such a range lies far
    // beyond any file's end anyway.
    length = std::min<size_t>(length, static_cast<size_t>(LLONG_MAX - offset));
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd_, into + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw QPDFExc(qpdf_e_system, name_, "", offset, std::string("read failed: ") + std::strerror(errno));
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

bool PdfFileInput::Cached(qpdf_offset_t offset) const {
    return offset >= cacheStart_ && offset - cacheStart_ < static_cast<qpdf_offset_t>(cacheSize_);
}

bool PdfFileInput::FillCache(qpdf_offset_t offset) {
    if (!cache_)
        cache_ = std::make_unique<char[]>(kCacheBytes);
    cacheStart_ = offset - offset % static_cast<qpdf_offset_t>(kCacheBytes);
    cacheSize_ = 0;
    cacheSize_ = ReadAt(cacheStart_, cache_.get(), kCacheBytes);
    return offset - cacheStart_ < static_cast<qpdf_offset_t>(cacheSize_);
}

size_t PdfFileInput::read(char* into, size_t length) {
    last_offset = position_;
    size_t done = 0;
    while (done < length) {
        const qpdf_offset_t at = position_ + static_cast<qpdf_offset_t>(done);
        const bool cached = Cached(at);
        if (!cached && length - done >= kCacheBytes) {
            done += ReadAt(at, into + done, length - done);
            break;
        }
        if (!cached && !FillCache(at))
            break;
        const size_t from = static_cast<size_t>(at - cacheStart_);
        const size_t n = std::min(length - done, cacheSize_ - from);
        std::memcpy(into + done, cache_.get() + from, n);
        done += n;
    }
    position_ += static_cast<qpdf_offset_t>(done);
    return done;
}

// Moves to the first byte at or after the position for which `stop` holds, or to the end
// of the file; true when one was found.
template <typename Stop>
bool PdfFileInput::SkipUntil(Stop stop) {
    for (;;) {
        if (!Cached(position_) && !FillCache(position_))
            return false;
        const char* begin = cache_.get() + (position_ - cacheStart_);
        const char* end = cache_.get() + cacheSize_;
        const char* at = std::find_if(begin, end, stop);
        position_ += at - begin;
        if (at != end)
            return true;
    }
}

qpdf_offset_t PdfFileInput::findAndSkipNextEOL() {
    if (!SkipUntil(IsEol))
        return position_;
    const qpdf_offset_t found = position_;
    SkipUntil([](char c) { return !IsEol(c); });
    return found;
}

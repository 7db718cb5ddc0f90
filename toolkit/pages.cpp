// pages.cpp — image files: counting pages, loading a page, asking for a file.
//
//   PagesInFile(name)            pages in the file; -1 with the error recorded
//   LoadPageA(name, page)        new bitmap of page `page` (from 0), or null with the error
//                                recorded; an empty name asks with PromptForOpenFilename first
//   PromptForOpenFilename(buf)   the open-file prompt through the platform's prompt service
//
// The file is opened once and its first bytes name the reader (registry.cpp). A reader
// that reads the open file itself (PDF: a page needs a small part of a large file) gets
// the descriptor; every other reader gets the whole file in memory and never touches the
// file system. Small files are read into a buffer; large ones are mapped. Reading is
// preferred where it is cheap because a mapped file that another program shortens while
// we decode (a scanner still writing into the folder) kills the process with SIGBUS,
// while a read simply sees the shorter file.
#include "toolkit/pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/services.h"
#include "toolkit/error_state.h"
#include "toolkit/readers/reader.h"
#include "toolkit/readers/reader_support.h"
#include "toolkit/trace.h"

namespace {

constexpr std::size_t kMapThresholdBytes = std::size_t{64} << 20;
// Enough for every reader's signature.
constexpr std::size_t kHeadBytes = 64;

constexpr const char* kOpenFileTitle = "Open";
constexpr const char* kOpenFileFilter =
    "Image Files (.bmp;.jpg;.jpeg;.tif;.tiff;.pdf;.png;.gif;.dcx)"
    "|*.bmp;*.jpg;*.jpeg;*.tif;*.tiff;*.mpt;*.pdf;*.png;*.gif;*.dcx"
    "|Windows Bitmaps (*.bmp)|*.bmp"
    "|JPEG Files (*.jpg;*.jpeg)|*.jpg;*.jpeg"
    "|TIFF Files (*.tif;*.tiff;*.mpt)|*.tif;*.tiff;*.mpt"
    "|Corvale PDF Files (*.pdf)|*.pdf"
    "|PNG Files (*.png)|*.png"
    "|GIF Files (*.gif)|*.gif"
    "|DCX Files (*.dcx)|*.dcx";

void SetOpenError(int err, const char* name, ReaderError& error) {
    if (err == ENOENT || err == ENOTDIR)
        error.set(kErrFileNotFound, name);
    else if (err == EACCES || err == EPERM)
        error.set(kErrAccessDenied, name);
    else
        error.set(kErrReadingFile, std::string(name) + ": " + std::strerror(err));
}

// Reads up to `size` bytes at `offset`; fewer when the file ends first, -1 on an error.
ssize_t ReadAt(int fd, std::uint8_t* into, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, into + done, size - done, offset + off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return ssize_t(done);
}

// A regular file open for reading, with its size and first bytes; closed with the object.
class OpenedFile {
public:
    OpenedFile() = default;
    ~OpenedFile() {
        if (fd_ >= 0)
            close(fd_);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool Open(const char* name, ReaderError& error);
    int fd() const { return fd_; }
    std::size_t size() const { return size_; }
    const std::uint8_t* head() const { return head_; }
    std::size_t headSize() const { return headSize_; }

private:
    int fd_ = -1;
    std::size_t size_ = 0;
    std::uint8_t head_[kHeadBytes] = {};
    std::size_t headSize_ = 0;
};

bool OpenedFile::Open(const char* name, ReaderError& error) {
    fd_ = open(name, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        SetOpenError(errno, name, error);
        return false;
    }
    struct stat info {};
    if (fstat(fd_, &info) != 0) {
        SetOpenError(errno, name, error);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error.set(kErrReadingFile, std::string(name) + ": not a regular file");
        return false;
    }
    size_ = std::size_t(info.st_size);
    const ssize_t got = ReadAt(fd_, head_, kHeadBytes, 0);
    if (got < 0) {
        SetOpenError(errno, name, error);
        return false;
    }
    headSize_ = std::size_t(got);
    return true;
}

// The bytes of one open file, read or mapped, released with the object.
class FileContents {
public:
    FileContents() = default;
    ~FileContents() {
        if (mapped_)
            munmap(mapped_, size_);
    }
    FileContents(const FileContents&) = delete;
    FileContents& operator=(const FileContents&) = delete;

    bool Load(const OpenedFile& file, const char* name, ReaderError& error);
    FileBytes Bytes(const char* name) const { return FileBytes{data_, size_, name}; }

private:
    bool ReadAll(int fd, const char* name, ReaderError& error);

    std::unique_ptr<std::uint8_t[]> buffer_;
    void* mapped_ = nullptr;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

bool FileContents::ReadAll(int fd, const char* name, ReaderError& error) {
    buffer_.reset(new (std::nothrow) std::uint8_t[size_ ? size_ : 1]);
    if (!buffer_) {
        error.set(kErrNoMemory, "LoadPageA");
        return false;
    }
    // A file that shrank since fstat is decoded as far as it goes.
    const ssize_t got = ReadAt(fd, buffer_.get(), size_, 0);
    if (got < 0) {
        SetOpenError(errno, name, error);
        return false;
    }
    size_ = std::size_t(got);
    data_ = buffer_.get();
    return true;
}

bool FileContents::Load(const OpenedFile& file, const char* name, ReaderError& error) {
    size_ = file.size();
    if (size_ < kMapThresholdBytes)
        return ReadAll(file.fd(), name, error);
    mapped_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.fd(), 0);
    if (mapped_ == MAP_FAILED) {
        mapped_ = nullptr;
        SetOpenError(errno, name, error);
        return false;
    }
    data_ = static_cast<const std::uint8_t*>(mapped_);
    return true;
}

// Finds the file's reader; null with 51 when the first bytes name none.
const ImageReader* ReaderFor(const OpenedFile& file, const char* name, ReaderError& error) {
    const ImageReader* reader = FindReader(file.head(), file.headSize());
    if (!reader)
        error.set(kErrUnknownFormat, name);
    return reader;
}

void RecordReaderError(const ReaderError& error) {
    Toolkit_Trace("-failed: %d %s\n", error.code, error.text.c_str());
    RecordToolkitError(error.code, error.text.c_str());
}

int ReaderCountPages(const ImageReader& reader, const OpenedFile& file, const char* name, ReaderError& error) {
    if (reader.countPagesInFile)
        return reader.countPagesInFile(OpenFile{file.fd(), name}, error);
    FileContents contents;
    if (!contents.Load(file, name, error))
        return -1;
    return reader.countPages(contents.Bytes(name), error);
}

HDIB ReaderLoadPage(const ImageReader& reader, const OpenedFile& file, const char* name, int page, ReaderError& error) {
    if (reader.loadPageFromFile)
        return reader.loadPageFromFile(OpenFile{file.fd(), name}, page, error);
    FileContents contents;
    if (!contents.Load(file, name, error))
        return nullptr;
    return reader.loadPage(contents.Bytes(name), page, error);
}

int CountPages(const char* name, ReaderError& error) {
    OpenedFile file;
    if (!file.Open(name, error))
        return -1;
    const ImageReader* reader = ReaderFor(file, name, error);
    if (!reader)
        return -1;
    const int pages = ReaderCountPages(*reader, file, name, error);
    if (pages < 0)
        error.set(kErrReadingFile, readers::FileMessage(FileBytes{nullptr, 0, name}, "cannot count the pages"));
    return pages < 0 ? -1 : pages;
}

HDIB LoadPage(const char* name, int page, ReaderError& error) {
    OpenedFile file;
    if (!file.Open(name, error))
        return nullptr;
    const ImageReader* reader = ReaderFor(file, name, error);
    if (!reader)
        return nullptr;
    const FileBytes named{nullptr, 0, name};
    if (page < 0) {
        error.set(kErrReadingFile, readers::FileMessage(named, "there is no page " + std::to_string(page)));
        return nullptr;
    }
    Toolkit_Trace("-%s reader\n", reader->name);
    HDIB dib = ReaderLoadPage(*reader, file, name, page, error);
    if (!dib)
        error.set(kErrReadingFile, readers::FileMessage(named, "cannot load page " + std::to_string(page)));
    return dib;
}

}  // namespace

int PagesInFile(const char* name) {
    Toolkit_Trace("Toolkit_PagesInFile %s\n", name ? name : "(null)");
    TraceNesting nesting;
    ReaderError error;
    int pages = -1;
    if (!name || !*name)
        error.set(kErrFileNotFound, "");
    else
        pages = readers::GuardReaderCall(error, kErrReadingFile, name, [&] { return CountPages(name, error); });
    if (pages < 0) {
        RecordReaderError(error);
        return -1;
    }
    Toolkit_Trace("-%d pages\n", pages);
    return pages;
}

HDIB LoadPageA(const char* name, int page) {
    Toolkit_Trace("Toolkit_LoadPageA %s page %d\n", name ? name : "(null)", page);
    TraceNesting nesting;
    char chosen[kOpenFileNameMax + 1] = "";
    if (!name || !*name) {
        if (!PromptForOpenFilename(chosen))
            return nullptr;
        name = chosen;
    }
    ReaderError error;
    HDIB dib = readers::GuardReaderCall(error, kErrReadingFile, name, [&] { return LoadPage(name, page, error); });
    if (!dib) {
        RecordReaderError(error);
        return nullptr;
    }
    Toolkit_Trace("-loaded %d x %d, %d bits\n", DIB_Width(dib), DIB_Height(dib), DIB_Depth(dib));
    return dib;
}

int PromptForOpenFilename(char* buffer) {
    Toolkit_Trace("Toolkit_PromptForOpenFilename\n");
    if (!buffer)
        return 0;
    buffer[0] = '\0';
    platform::OpenFileRequest request;
    request.title = kOpenFileTitle;
    request.filter = kOpenFileFilter;
    request.maxPathLength = kOpenFileNameMax;
    std::string path;
    if (!platform::PromptOpenFile(request, path) || path.empty())
        return 0;
    // A longer name would arrive cut and open some other file: treat it as no choice.
    if (path.size() > kOpenFileNameMax)
        return 0;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 1;
}

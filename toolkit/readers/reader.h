// reader.h — what every image reader offers, and the table that picks one by first bytes.
//
//   FindReader(bytes)      the reader whose signature the first bytes match, or null
//
// A reader works on the whole file's bytes in memory (the loader reads or maps the file),
// so the same code serves files, tests and fuzz targets. A reader of a format whose files
// are large and only partly needed for one page (PDF) may also offer entry points on the
// open file, which it reads itself with random access; the loader then prefers those.
// A reader never records an error itself: it hands a code and text back in ReaderError
// and the entry point (pages.cpp) records it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/dib.h"

struct FileBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    const char* name = "";  // for messages
};

// A file open for reading, kept open by the loader for the call. Readers read it with
// pread and never map it: a file shortened meanwhile would raise SIGBUS.
struct OpenFile {
    int fd = -1;
    const char* name = "";  // for messages
};

struct ReaderError {
    int code = 0;
    std::string text;
    void set(int c, std::string t) {
        if (code == 0) {
            code = c;
            text = std::move(t);
        }
    }
};

struct ImageReader {
    const char* name;
    bool (*matches)(const std::uint8_t* head, std::size_t size);
    int (*countPages)(const FileBytes& file, ReaderError& error);           // -1 on failure
    HDIB (*loadPage)(const FileBytes& file, int page, ReaderError& error);  // null on failure
    // Optional: the same on the open file, for readers that need only parts of it.
    int (*countPagesInFile)(const OpenFile& file, ReaderError& error) = nullptr;
    HDIB (*loadPageFromFile)(const OpenFile& file, int page, ReaderError& error) = nullptr;
};

const ImageReader* FindReader(const std::uint8_t* head, std::size_t size);

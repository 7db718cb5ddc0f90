// reader.h — what every image reader offers, and the table that picks one by first bytes.
//
//   FindReader(bytes)      the reader whose signature the first bytes match, or null
//
// A reader works on the whole file's bytes in memory (the loader maps the file), so the
// same code serves files, tests and fuzz targets. It never records an error itself: it
// hands a code and text back in ReaderError and the entry point (pages.cpp) records it.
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

struct ReaderError {
    int code = 0;
    std::string text;
    void set(int c, std::string t) { if (code == 0) { code = c; text = std::move(t); } }
};

struct ImageReader {
    const char* name;
    bool (*matches)(const std::uint8_t* head, std::size_t size);
    int (*countPages)(const FileBytes& file, ReaderError& error);          // -1 on failure
    HDIB (*loadPage)(const FileBytes& file, int page, ReaderError& error);  // null on failure
};

const ImageReader* FindReader(const std::uint8_t* head, std::size_t size);

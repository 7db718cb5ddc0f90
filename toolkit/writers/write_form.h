// write_form.h — how a bitmap is put into a file: the pixel form shared by the writers.
//
//   PrepareForWriting(dib, form, error)   picks the form and, for depths the files do not
//                                         take as they are, makes a converted copy
//   RecordWriteFailure(error)             records a writer's failure; returns 0
//
// Files get one of four forms, each written straight from the bitmap's rows:
//   bilevel   1 bit, table black and white (or white and black: `whiteIsZero`)
//   gray      8 bits, the table is the grey ramp, so a pixel is its level
//   palette   1 or 8 bits with any other table, written with the table
//   rgb       24 bits, blue-green-red in the bitmap
// Every other bitmap (4-bit, 16-bit grey, 16-, 32- and 48-bit RGB, CMY, CMYK) is first
// converted: grey ones to 8-bit grey, the rest to 24-bit RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/dib.h"
#include "toolkit/unique_dib.h"
#include "toolkit/writers/atomic_file.h"

enum class WriteKind { Bilevel, Gray, Palette, Rgb };

class WriteForm {
public:
    WriteForm() = default;
    WriteForm(const WriteForm&) = delete;
    WriteForm& operator=(const WriteForm&) = delete;

    HDIB dib = nullptr;  // the bitmap to write: the caller's, or the converted copy
    WriteKind kind = WriteKind::Rgb;
    int bits = 0;  // bits per pixel in the file: 1, 8 or 24
    int width = 0;
    int height = 0;
    bool whiteIsZero = false;         // bilevel: pixel 0 is white
    std::vector<DibRgbQuad> palette;  // palette: 2^bits entries, unused ones black
    std::int32_t xPelsPerMeter = 0;   // 0 when unknown
    std::int32_t yPelsPerMeter = 0;
    double xDpi = 0;
    double yDpi = 0;

private:
    friend bool PrepareForWriting(HDIB source, WriteForm& form, WriteError& error);
    UniqueDib converted_;
};

bool PrepareForWriting(HDIB source, WriteForm& form, WriteError& error);
int RecordWriteFailure(const WriteError& error);

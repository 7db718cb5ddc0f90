// ocr.h — Tesseract, run as a program on saved pages.
//
//   runOcr(jobs, parallel)   reads every job's PNG into <base>.txt, `parallel` at a time;
//                            false when the program cannot be started at all
//   readFile(path)           a file's bytes, empty when it cannot be read
//
// The program is started with an argument vector, never through a shell, with standard
// output thrown away and its messages kept in <base>.log. Each process is held to one
// thread (OMP_THREAD_LIMIT=1), so `parallel` processes use `parallel` cores. The page's
// resolution is read by Tesseract from the PNG. Page segmentation is Tesseract's own
// automatic mode (3), which finds headings beside logos and reads tables row by row.
#pragma once

#include <string>
#include <vector>

namespace quality {

struct OcrJob {
    std::string image;  // a PNG
    std::string base;   // output path without ".txt"
    bool done = false;  // Tesseract ran and ended well
};

bool runOcr(std::vector<OcrJob>& jobs, int parallel);
std::string readFile(const std::string& path);

}  // namespace quality

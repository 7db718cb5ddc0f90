// pages.h — image files: counting pages, loading one, asking for a file.
//
//   PagesInFile(name)            pages of a TIFF, DCX or PDF file; 1 for one-page formats;
//                                -1 when the file cannot be read (error recorded)
//   LoadPageA(name, page)        new bitmap of page `page` (from 0), or null (error recorded);
//                                an empty name asks with PromptForOpenFilename first
//   PromptForOpenFilename(buf)   the open-file prompt; buf holds at least 256 bytes and is
//                                emptied first; 1 when a file was chosen, 0 when cancelled
#pragma once

#include "toolkit/dib.h"

int PagesInFile(const char* name);
HDIB LoadPageA(const char* name, int page);
int PromptForOpenFilename(char* buffer);

constexpr int kOpenFileNameMax = 255;

// tool_files.h — the files the tool's tests hand to tamblin-cli and read back.
//
//   fileBytes(path)          the whole file, or nothing when it cannot be read
//   writeTiff(path, pages)   one multi-page TIFF; takes the pages and frees them
#pragma once

#include <string>
#include <vector>

#include "toolkit/dib.h"

std::string fileBytes(const std::string& path);
void writeTiff(const std::string& path, const std::vector<HDIB>& pages);

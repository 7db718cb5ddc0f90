// output_names.h — where the pages of an input go.
//
//   InputStem(file)                  "scans/letter.tif" -> "letter"
//   PageFileName(dir, file, page)    DIR/NAME-pN.png
//   DocumentFileName(dir, file)      DIR/NAME.tif, all pages of one input
//   FindStemClash(files, message)    two inputs that would write the same names
//   PrepareFolder(dir, error)        makes the folder (and its parents) when missing
//   SameFolder(a, b)                 both names lead to one folder (made or not)
#pragma once

#include <string>
#include <vector>

std::string InputStem(const std::string& file);
std::string PageFileName(const std::string& dir, const std::string& file, int page);
std::string DocumentFileName(const std::string& dir, const std::string& file);

bool FindStemClash(const std::vector<std::string>& files, std::string& message);
bool PrepareFolder(const std::string& dir, std::string& error);
bool SameFolder(const std::string& a, const std::string& b);

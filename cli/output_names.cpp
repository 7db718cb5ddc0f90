// output_names.cpp — output names from input names, and the output folders.
#include "cli/output_names.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Builds output paths from a folder, the input's stem and a fixed ending, and checks the folders
// and stems before they are used. Because the input's own folder and extension are dropped,
// different inputs can lead to one output name, which FindStemClash detects. The folder passed in
// must not be empty, as its last character is read.
std::string joined(const std::string& dir, const std::string& leaf) {
    return dir.back() == '/' ? dir + leaf : dir + "/" + leaf;
}

}  // namespace

// Only the last extension goes: "scans/a.b.tif" gives "a.b", and ".hidden" stays whole.
std::string InputStem(const std::string& file) {
    const auto slash = file.find_last_of('/');
    std::string leaf = slash == std::string::npos ? file : file.substr(slash + 1);
    const auto dot = leaf.find_last_of('.');
    // A leading dot names a hidden file; it is not an extension.
    if (dot != std::string::npos && dot > 0)
        leaf.resize(dot);
    return leaf;
}

std::string PageFileName(const std::string& dir, const std::string& file, int page) {
    return joined(dir, InputStem(file) + "-p" + std::to_string(page) + ".png");
}

std::string DocumentFileName(const std::string& dir, const std::string& file) {
    return joined(dir, InputStem(file) + ".tif");
}

// "a/x.tif" and "b/x.png" clash on "x", and so does one file listed twice. The map points into
// files, which stays unchanged during the call.
bool FindStemClash(const std::vector<std::string>& files, std::string& message) {
    std::map<std::string, const std::string*> seen;
    for (const auto& file : files) {
        // emplace keeps an existing entry, so at->second is the earlier input.
        auto [at, fresh] = seen.emplace(InputStem(file), &file);
        if (!fresh) {
            message = "'" + *at->second + "' and '" + file + "' would write the same output files";
            return true;
        }
    }
    return false;
}

bool PrepareFolder(const std::string& dir, std::string& error) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // is_directory resets ec, so the reason is added below only when a call really failed.
    if (ec || !fs::is_directory(dir, ec)) {
        error = "cannot use the folder '" + dir + "'" + (ec ? ": " + ec.message() : "");
        return false;
    }
    return true;
}

bool SameFolder(const std::string& a, const std::string& b) {
    // Device and inode together identify a folder, so links and different spellings compare equal.
    struct stat first, second;
    if (stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    // Not made yet: compare the names, with links and "..", "." and trailing slashes resolved.
    std::error_code ec;
    // Appending "" ends both paths with a separator, so "out" and "out/" compare equal.
    const fs::path left = fs::weakly_canonical(fs::absolute(a) / "", ec);
    const fs::path right = fs::weakly_canonical(fs::absolute(b) / "", ec);
    return left == right;
}

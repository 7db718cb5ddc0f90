// atomic_file.h — a file written under a temporary name in its folder and renamed into
// place only when it is complete, so an interrupted run never leaves a half file behind.
//
//   AtomicFile(path, overwrite)     plans the final name; nothing is created yet
//   open(error)                     creates ".NAME.XXXXXX.part" beside the final name;
//                                   without overwrite, fails at once when NAME exists
//   commit(error)                   flushes to disk and renames; refuses to replace an
//                                   existing file unless overwrite was asked for
//   ~AtomicFile                     removes the temporary file when it was not committed
//   RemovePendingTemporaryFiles()   removes every temporary file still open; safe to call
//                                   from a signal handler
//
// Without overwrite the rename is atomic and never replaces (renameat2 RENAME_NOREPLACE,
// or a hard link where the file system lacks it), so two runs racing for one name cannot
// destroy each other's output.
#pragma once

#include <string>

constexpr int kSaveOverwrite = 1;

// Codes of the toolkit's table that the writers record.
constexpr int kErrWriteFile = 37;   // "Error writing file: %s"
constexpr int kErrFileExists = 39;  // "File already exists: %s"
constexpr int kErrPngFile = 44;     // "PNG error: %s"
constexpr int kErrEmptyImage = 57;  // "Image is empty: %s"
constexpr int kErrNoBitmap = 2;     // "No bitmap given to %s"

struct WriteError {
    int code = 0;
    std::string text;  // the argument of the code's message
    bool set(int c, std::string t) {
        code = c;
        text = std::move(t);
        return false;
    }
};

class AtomicFile {
public:
    AtomicFile(std::string finalPath, bool overwrite);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open(WriteError& error);
    bool commit(WriteError& error);

    int fd() const { return fd_; }
    const std::string& temporaryPath() const { return temporaryPath_; }
    const std::string& finalPath() const { return finalPath_; }

    // Hands the descriptor to a library that closes it itself (libtiff, stdio).
    int releaseDescriptor();

private:
    void discard();

    std::string finalPath_;
    std::string temporaryPath_;
    bool overwrite_;
    int fd_ = -1;
    int slot_ = -1;
    bool committed_ = false;
};

void RemovePendingTemporaryFiles();

// The final file exists already (a plain check, for callers that want to fail early).
bool FileExists(const std::string& path);

// atomic_file.cpp — temporary file beside the final one, flushed and renamed on commit.
//
// Temporary names are kept in a small lock-free table so that a signal handler can remove
// them (unlink is async-signal-safe) when the run is interrupted. A name is taken out of
// the table before its memory is released.
#include "toolkit/writers/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr int kPendingSlots = 256;
constexpr int kNameAttempts = 100;

std::atomic<const char*> pendingNames[kPendingSlots];

int registerPending(const char* name) {
    for (int i = 0; i < kPendingSlots; ++i) {
        const char* expected = nullptr;
        if (pendingNames[i].compare_exchange_strong(expected, name))
            return i;
    }
    return -1;  // table full: the file is still written, only not cleaned up on a signal
}

void unregisterPending(int slot) {
    if (slot >= 0)
        pendingNames[slot].store(nullptr);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string leafOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string randomTag() {
    static thread_local std::mt19937 generator{std::random_device{}()};
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string tag(6, 'x');
    for (char& c : tag)
        c = kAlphabet[generator() % (sizeof kAlphabet - 1)];
    return tag;
}

std::string withReason(const std::string& path) { return path + ": " + std::strerror(errno); }

// Renames without ever replacing an existing file.
int renameNoReplace(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    if (link(from, to) != 0)
        return -1;
    unlink(from);
    return 0;
}

}  // namespace

AtomicFile::AtomicFile(std::string finalPath, bool overwrite)
    : finalPath_(std::move(finalPath)), overwrite_(overwrite) {}

AtomicFile::~AtomicFile() {
    if (!committed_)
        discard();
}

bool AtomicFile::open(WriteError& error) {
    if (!overwrite_ && FileExists(finalPath_))
        return error.set(kErrFileExists, finalPath_);
    const std::string folder = folderOf(finalPath_);
    const std::string leaf = leafOf(finalPath_);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = folder + "." + leaf + "." + randomTag() + ".part";
        // 0666 and the umask: the finished file gets the permissions of any new file.
        // Read access too: libtiff reads back the directory it links the next page to.
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temporaryPath_ = std::move(candidate);
            slot_ = registerPending(temporaryPath_.c_str());
            return true;
        }
        if (errno != EEXIST)
            return error.set(kErrWriteFile, withReason(finalPath_));
    }
    return error.set(kErrWriteFile, finalPath_ + ": no free temporary name");
}

int AtomicFile::releaseDescriptor() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool AtomicFile::commit(WriteError& error) {
    if (temporaryPath_.empty())
        return error.set(kErrWriteFile, finalPath_ + ": nothing written");
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // The data reach the disk before the name does, so a crash leaves the old state.
    const int syncFd = ::open(temporaryPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (syncFd < 0 || fsync(syncFd) != 0) {
        error.set(kErrWriteFile, withReason(temporaryPath_));
        if (syncFd >= 0)
            ::close(syncFd);
        return false;
    }
    ::close(syncFd);

    const int renamed = overwrite_ ? std::rename(temporaryPath_.c_str(), finalPath_.c_str())
                                   : renameNoReplace(temporaryPath_.c_str(), finalPath_.c_str());
    if (renamed != 0) {
        return errno == EEXIST ? error.set(kErrFileExists, finalPath_)
                               : error.set(kErrWriteFile, withReason(finalPath_));
    }
    unregisterPending(slot_);
    slot_ = -1;
    committed_ = true;
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    unregisterPending(slot_);
    slot_ = -1;
    if (!temporaryPath_.empty())
        unlink(temporaryPath_.c_str());
}

void RemovePendingTemporaryFiles() {
    for (auto& slot : pendingNames) {
        const char* name = slot.load();
        if (name)
            unlink(name);
    }
}

bool FileExists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

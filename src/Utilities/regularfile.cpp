/*
 * Opens and creates files by name while refusing anything but a regular file, and tells of each
 * refused name once. Opening checks the descriptor it got, creating insists on a free name and
 * clears an occupied one between tries, and the stdio wrapper picks one of the two by its mode
 * string. The handler and the set of names already told are shared by all callers under one mutex.
 * The reason for a failed open is left in errno, which is saved around calls that may change it.
 */
#include "Utilities/regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex theMutex;
RegularFileWarningHandler theHandler = nullptr;
std::set<std::string> theReported;  // paths already reported

}  // namespace

void RegularFileReport(const char* path)
{
    if (!path)
        return;
    std::string message = std::string(path) + " is not a regular file; it cannot be used.";
    RegularFileWarningHandler handler;
    {
        std::lock_guard<std::mutex> lock(theMutex);
        if (!theReported.insert(path).second)
            return;
        handler = theHandler;
    }
    // Called after the lock is released: the mutex is not recursive, so a handler that reported a
    // path or replaced the handler would otherwise deadlock.
    if (handler)
        handler(message.c_str());
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

RegularFileWarningHandler RegularFileSetWarningHandler(RegularFileWarningHandler handler)
{
    std::lock_guard<std::mutex> lock(theMutex);
    const RegularFileWarningHandler previous = theHandler;
    theHandler = handler;
    return previous;
}

bool RegularFileIsOther(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

int RegularFileOpen(const char* path, int flags, mode_t mode)
{
    if (!path)
    {
        errno = EINVAL;
        return -1;
    }
    // Without O_NONBLOCK opening a FIFO waits for the other end; with it a FIFO opens at once
    // for reading (or fails with ENXIO for writing) and the check below refuses it.
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
    {
        // The stat in the check below can overwrite errno. A directory opened for writing, for
        // example, fails here with EISDIR and leaves as EINVAL after the report.
        const int error = errno;
        if (RegularFileIsOther(path))
        {
            RegularFileReport(path);
            errno = EINVAL;
        }
        else
        {
            errno = error;
        }
        return -1;
    }
    struct stat info;
    // Asks the descriptor, not the name, so the answer holds for what was opened even if the name
    // has changed since.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        RegularFileReport(path);
        errno = EINVAL;
        return -1;
    }
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
    {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool RegularFileClearName(const char* path)
{
    struct stat info;
    if (lstat(path, &info) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return unlink(path) == 0 || errno == ENOENT;
    if (rmdir(path) == 0 || errno == ENOENT)
        return true;
    const int error = errno;
    RegularFileReport(path);
    // The handler may have changed errno. POSIX lets rmdir say ENOTEMPTY or EEXIST for a directory
    // with entries; both become EISDIR.
    errno = error == ENOTEMPTY || error == EEXIST ? EISDIR : error;
    return false;
}

std::string RegularFileSeriesName(const std::string& base, int n)
{
    return n > 1 ? base + std::to_string(n) : base;
}

std::string RegularFileFreeSeriesName(const std::string& base)
{
    constexpr int kNames = 100;
    for (int n = 1; n <= kNames; ++n)
    {
        const std::string name = RegularFileSeriesName(base, n);
        struct stat info;
        // Another lstat error, such as EACCES, leaves it unknown whether the name is free, so it
        // counts as taken.
        if (lstat(name.c_str(), &info) != 0 && errno == ENOENT)
            return name;
    }
    return std::string();
}

int RegularFileCreate(const char* path, mode_t mode)
{
    if (!path)
    {
        errno = EINVAL;
        return -1;
    }
    // Something may come back under the name between its removal and the next try; a few
    // rounds tell such a race from a name that cannot be freed.
    constexpr int kTries = 3;
    for (int tries = 0;; ++tries)
    {
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        // With kTries at 3 there are at most four opens and three removals; the last EEXIST, or
        // the error of a failed removal, is left in errno.
        if (fd >= 0 || errno != EEXIST || tries == kTries || !RegularFileClearName(path))
            return fd;
    }
}

std::FILE* RegularFileFopen(const char* path, const char* mode)
{
    if (!mode)
        return nullptr;
    int fd;
    if (std::strcmp(mode, "rb") == 0)
        fd = RegularFileOpen(path, O_RDONLY);
    else if (std::strcmp(mode, "wb") == 0)
        fd = RegularFileOpen(path, O_WRONLY | O_CREAT | O_TRUNC);
    else if (std::strcmp(mode, "wbx") == 0)
        fd = RegularFileCreate(path, 0666);
    else
        return nullptr;
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, mode[0] == 'r' ? "rb" : "wb");
    if (!file)
        close(fd);
    return file;
}

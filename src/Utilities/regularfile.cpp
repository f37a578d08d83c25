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

std::FILE* RegularFileFopen(const char* path, const char* mode)
{
    if (!mode)
        return nullptr;
    int flags;
    if (std::strcmp(mode, "rb") == 0)
        flags = O_RDONLY;
    else if (std::strcmp(mode, "wb") == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else
        return nullptr;
    const int fd = RegularFileOpen(path, flags);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, mode);
    if (!file)
        close(fd);
    return file;
}

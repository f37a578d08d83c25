// Datafiles are checked against the list the content build writes (the CRC-32 and size of each)
// before the media library reads them: its loader trusts a datafile's structure, and a cut or
// damaged file makes it read past its end or free what it never allocated.
#include "Datafile/datafile.h"
#include "Datafile/dfinternal.h"
#include "Utilities/crc32.h"
#include "Utilities/regularfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Well beyond any entry (a CRC-32, a size and a path as the layer opens it): a longer line is
// refused before it is read further.
constexpr std::size_t kMaxListLine = 8192;

struct Expected
{
    std::uint32_t crc;
    std::uint64_t size;
};

std::mutex theCheckMutex;
bool theHaveList = false;
std::map<std::string, Expected> theExpected;
// Each path checked so far: empty when it matched, else what was wrong. Checked once per list.
std::map<std::string, std::string> theResults;
// The cache files that failed, with their reason, in the order found.
std::string theFailedCacheFiles;

// What is wrong with the file at path, or "" when it matches its entry.
std::string Verify(const std::string& path, const Expected* expected)
{
    if (expected == nullptr)
        return "it is not in the datafile list";
    const int fd = RegularFileOpen(path.c_str(), O_RDONLY);
    if (fd < 0)
        return errno == ENOENT ? "it is missing"
                               : std::string("it cannot be read: ") + std::strerror(errno);
    std::uint32_t reg = 0;
    Crc32Reset(&reg);
    std::uint64_t size = 0;
    std::vector<char> buffer(65536);
    ssize_t got = 0;
    while ((got = read(fd, buffer.data(), buffer.size())) != 0)
    {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        Crc32Accumulate(&reg, buffer.data(), static_cast<std::size_t>(got));
        size += static_cast<std::uint64_t>(got);
    }
    const int error = errno;
    close(fd);
    if (got < 0)
        return std::string("it cannot be read: ") + std::strerror(error);
    char text[160];
    if (size != expected->size)
    {
        std::snprintf(text, sizeof text,
                      "it is cut or damaged (%" PRIu64 " bytes, not %" PRIu64 ")", size,
                      expected->size);
        return text;
    }
    const std::uint32_t crc = ~Crc32Result(&reg);
    if (crc != expected->crc)
    {
        std::snprintf(text, sizeof text, "it is damaged (CRC-32 %08" PRIx32 ", not %08" PRIx32 ")",
                      crc, expected->crc);
        return text;
    }
    return "";
}

// The entries of the list at path; false when it cannot be read, is not a regular file (a FIFO
// would block the start for good), is empty or has a malformed line or a path given twice.
bool ReadList(const char* path, std::map<std::string, Expected>* expected)
{
    const int fd = RegularFileOpen(path, O_RDONLY);
    if (fd < 0)
        return false;
    std::string line;
    int number = 0;
    // The entry of the line just read; false when it is malformed or names a path again.
    const auto take = [&]() {
        ++number;
        if (line.empty())
            return true;
        std::istringstream fields(line);
        std::string crc, size, file, rest;
        if (!(fields >> crc >> size >> file) || (fields >> rest) || crc.size() != 8 ||
            crc.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
            size.find_first_not_of("0123456789") != std::string::npos || size.size() > 15)
            return false;
        const Expected entry = {static_cast<std::uint32_t>(std::stoul(crc, nullptr, 16)),
                                std::stoull(size)};
        if (!expected->emplace(file, entry).second)
        {
            // Which of the two is right cannot be told: the list contradicts itself.
            DfLog(1, "The datafile list %s names %s a second time (line %d).", path, file.c_str(),
                  number);
            return false;
        }
        return true;
    };
    bool ok = true;
    std::vector<char> buffer(65536);
    ssize_t got = 0;
    while (ok && (got = read(fd, buffer.data(), buffer.size())) != 0)
    {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        for (const char* c = buffer.data(); ok && c != buffer.data() + got; ++c)
        {
            if (*c == '\n')
            {
                ok = take();
                line.clear();
            }
            else if (line.size() < kMaxListLine)
                line += *c;
            else
            {
                DfLog(1, "The datafile list %s has a line longer than %zu bytes (line %d).", path,
                      kMaxListLine, number + 1);
                ok = false;
            }
        }
    }
    close(fd);
    return ok && got >= 0 && take() && !expected->empty();
}

}  // namespace

int DfLoadChecksums(const char* path)
{
    std::map<std::string, Expected> expected;
    if (path != nullptr && !ReadList(path, &expected))
        return -1;
    std::lock_guard<std::mutex> lock(theCheckMutex);
    theHaveList = path != nullptr;
    theExpected = std::move(expected);
    theResults.clear();
    theFailedCacheFiles.clear();
    return 0;
}

bool DfCheckDatafile(const char* path, DfCheckKind kind)
{
    std::lock_guard<std::mutex> lock(theCheckMutex);
    if (!theHaveList)
        return true;
    auto it = theResults.find(path);
    if (it == theResults.end())
    {
        const auto entry = theExpected.find(path);
        const std::string problem =
            Verify(path, entry == theExpected.end() ? nullptr : &entry->second);
        it = theResults.emplace(path, problem).first;
        if (!problem.empty())
        {
            if (kind == DfCheckKind::Needed)
                DfLog(0, "Cannot use the datafile %s: %s.", path, problem.c_str());
            else
            {
                DfLog(1, "Cannot use the cache datafile %s: %s; its resources are left out.", path,
                      problem.c_str());
                theFailedCacheFiles += std::string(theFailedCacheFiles.empty() ? "" : ", ") + path +
                                       " (" + problem + ")";
            }
        }
    }
    return it->second.empty();
}

std::string DfFailedCacheFiles()
{
    std::lock_guard<std::mutex> lock(theCheckMutex);
    return theFailedCacheFiles;
}

#include "Main/logger.h"

#include "Settings/folders.h"
#include "Utilities/assertion.h"
#include "Utilities/regularfile.h"

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr DestructionPhase LOGGER_PHASE = 1;
constexpr std::size_t LOG_BUFFER_SIZE = 1024;

const char* const theLevelPrefixes[] = {"ERROR: ", "WARNING: ", "LOG: "};

std::atomic<unsigned long> theLinesWritten{0};

// A file of the player's folders that is not a file: said once in the log.
void LogFileWarning(const char* message)
{
    if (const RenaiLogger* logger = RenaiLogger::GetSingleton())
        logger->Write(RENAI_LOG_WARNING, "%s", message);
}

}  // namespace

RenaiLogger::RenaiLogger()
{
    RegisterDestructor(LOGGER_PHASE);
    const std::string folder = SettingsAppDataFolder();
    if (!folder.empty())
        myLogFilePath = folder + "/log.txt";
    // Made new at each start, and appended to without following a link: whatever stood at its
    // name (a link to a file elsewhere among them) never receives the log.
    if (!myLogFilePath.empty())
    {
        const int fd = RegularFileCreate(myLogFilePath.c_str(), 0666);
        if (fd >= 0)
            close(fd);
    }
    Write(RENAI_LOG_INFO, "RenaiLogger initialized.");
    RegularFileSetWarningHandler(LogFileWarning);
}

RenaiLogger::~RenaiLogger()
{
    RegularFileSetWarningHandler(nullptr);
    Write(RENAI_LOG_INFO, "RenaiLogger deinitialized.");
}

void RenaiLogger::Write(int level, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    WriteEntry(level, format, args);
    va_end(args);
    if (level == RENAI_LOG_ERROR)
        RENAI_ASSERT(false);
}

void RenaiLogger::Fatal(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    WriteEntry(RENAI_LOG_ERROR, format, args);
    va_end(args);
    RenaiAssertFailed(__FILE__, __LINE__, "false");
}

void RenaiLogger::Quit(const char* format, ...) const
{
    char buffer[LOG_BUFFER_SIZE] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    AppendLine(std::string(theLevelPrefixes[RENAI_LOG_ERROR]) + buffer);
    std::fprintf(stderr, "brenmoor: %s\n", buffer);
    std::fflush(stderr);
    // Not exit(): the other threads still run, and the static destructors would race them.
    _exit(1);
}

void RenaiLogger::WriteEntry(int level, const char* format, va_list args) const
{
    char buffer[LOG_BUFFER_SIZE] = {};
    std::vsnprintf(buffer, sizeof buffer, format, args);

    std::string line;
    if (level >= RENAI_LOG_ERROR && level <= RENAI_LOG_INFO)
        line = theLevelPrefixes[level];
    else
        AppendLine(std::string(theLevelPrefixes[RENAI_LOG_WARNING]) + "Unknown logger type.");
    line += buffer;
    AppendLine(line);
}

void RenaiLogger::AppendLine(const std::string& line) const
{
    std::lock_guard<std::mutex> lock(myFileMutex);
    std::FILE* file = nullptr;
    const char* refusal = nullptr;  // why a file that opened is not the log's own
    if (!myLogFilePath.empty())
    {
        int fd = open(myLogFilePath.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        // Put there while the game runs: a FIFO would pass the lines to whoever reads it, and a
        // second name of a file elsewhere would have them written into that file. Checked here,
        // not by RegularFileOpen, whose report would come back to this log.
        struct stat info;
        if (fd >= 0 && fstat(fd, &info) == 0 && (!S_ISREG(info.st_mode) || info.st_nlink > 1))
        {
            refusal = S_ISREG(info.st_mode) ? "it is also a file elsewhere (a hard link)"
                                            : "not a regular file";
            close(fd);
            fd = -1;
        }
        file = fd < 0 ? nullptr : fdopen(fd, "a");
        if (fd >= 0 && file == nullptr)
            close(fd);
    }
    bool written = file != nullptr;
    int error = errno;
    if (file != nullptr)
    {
        const std::string whole = line + "\n";
        written = std::fwrite(whole.data(), 1, whole.size(), file) == whole.size() &&
                  std::fflush(file) == 0;
        error = errno;
        if (std::fclose(file) != 0 && written)
        {
            written = false;
            error = errno;
        }
    }
    if (written)
    {
        // A loss after this one is news again.
        myWriteFailureSaid = false;
        theLinesWritten.fetch_add(1, std::memory_order_release);
        return;
    }
    // No folder, a full disk or a folder gone read-only: the lines are lost, which is said once
    // until a line is written again.
    if (myWriteFailureSaid)
        return;
    myWriteFailureSaid = true;
    if (myLogFilePath.empty())
        std::fprintf(stderr,
                     "brenmoor: Cannot write the log: there is no application-data "
                     "folder.\n");
    else
        std::fprintf(stderr, "brenmoor: Cannot write the log %s: %s.\n", myLogFilePath.c_str(),
                     refusal != nullptr ? refusal : std::strerror(error));
    std::fflush(stderr);
}

unsigned long RenaiLogger::LinesWritten()
{
    return theLinesWritten.load(std::memory_order_acquire);
}

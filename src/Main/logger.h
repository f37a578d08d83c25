// The game's diagnostic log: one line per Write, appended to "log.txt" in the application-data
// folder, which every run starts empty. An error entry ends the program. Destroyed last of all
// singletons (phase 1), so every other manager can log its teardown.
#pragma once

#include "Main/singleton.h"

#include <mutex>
#include <string>

enum
{
    RENAI_LOG_ERROR = 0,
    RENAI_LOG_WARNING = 1,
    RENAI_LOG_INFO = 2,
};

class RenaiLogger : public RenaiSingleton<RenaiLogger>
{
public:
    ~RenaiLogger();

    // printf-style; the formatted text is cut after 1023 characters. Level RENAI_LOG_ERROR writes
    // its line and then fails an assertion: it never returns.
    void Write(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    const std::string& GetLogFilePath() const { return myLogFilePath; }

private:
    friend class RenaiSingleton<RenaiLogger>;
    RenaiLogger();

    void AppendLine(const std::string& line) const;

    std::string myLogFilePath;
    mutable std::mutex myFileMutex;  // keeps lines from several threads whole
};

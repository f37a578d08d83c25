// The game's diagnostic log: one line per Write, appended to "log.txt" in the application-data
// folder, which every run starts empty. An error entry ends the program. Destroyed last of all
// singletons (phase 1), so every other manager can log its teardown. A line that cannot be
// written is lost; the first loss is said on standard error with its reason, and said again when
// lines are lost after one was written.
#pragma once

#include "Main/singleton.h"

#include <cstdarg>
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

    // printf-style; the formatted text is cut after 1023 characters. Errors go through Fatal; a
    // RENAI_LOG_ERROR level given here ends the program the same way.
    void Write(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // Writes an error entry and ends the program (a failed assertion): it never returns.
    [[noreturn]] void Fatal(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // Writes an error entry, says it on standard error too and ends the program with status 1 at
    // once, from any thread: for resources that are missing or damaged, where the game cannot go
    // on but nothing is wrong with the program. Saves are written whole or not at all, so nothing
    // the player kept is lost.
    [[noreturn]] void Quit(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    const std::string& GetLogFilePath() const { return myLogFilePath; }
    // Lines written to a log file so far by every logger of this process: when it has not
    // changed, no log file has.
    static unsigned long LinesWritten();

private:
    friend class RenaiSingleton<RenaiLogger>;
    RenaiLogger();

    void AppendLine(const std::string& line) const;
    void WriteEntry(int level, const char* format, va_list args) const;

    std::string myLogFilePath;
    mutable std::mutex myFileMutex;           // keeps lines from several threads whole
    mutable bool myWriteFailureSaid = false;  // on standard error; guarded by myFileMutex
};

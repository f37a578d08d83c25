/*
 * Formats each message into a fixed stack buffer and passes it to the current sink, an atomic
 * pointer that can be replaced while other threads log.
 */
#include "Platform/platlog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

void StandardErrorSink(int level, const char* text)
{
    const char* prefix = level == PlatLogWarning ? "WARNING: " : "LOG: ";
    std::fprintf(stderr, "%s%s\n", prefix, text);
}

std::atomic<PlatLogSink> theSink{&StandardErrorSink};

}  // namespace

void PlatSetLogSink(PlatLogSink sink)
{
    theSink.store(sink ? sink : &StandardErrorSink);
}

void PlatLog(int level, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The text dies with this call, so a sink must copy what it keeps.
    theSink.load()(level, text);
}

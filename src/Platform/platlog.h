// Messages of the platform layer. The client routes them into its log; until it does, they go
// to standard error. The layer reports failures as warnings and leaves the decision to stop to
// its caller.
#pragma once

enum PlatLogLevel
{
    PlatLogWarning = 1,
    PlatLogInfo = 2,
};

using PlatLogSink = void (*)(int level, const char* text);

// Null restores the standard-error sink.
void PlatSetLogSink(PlatLogSink sink);
// printf-style; the text is cut at 1023 characters.
void PlatLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

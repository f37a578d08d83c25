// Opening the files the game keeps in the player's folders. Anything found under such a name
// that is not a regular file (a FIFO, a directory, a device) is refused instead of opened: a
// FIFO would block the open for good and a directory reads as an empty file. Each refused path
// is reported once per process through the warning handler.
#pragma once

#include <cstdio>
#include <sys/types.h>

// Where the reports go; by default standard error. Null restores the default. Returns the handler
// it replaces.
using RegularFileWarningHandler = void (*)(const char* message);
RegularFileWarningHandler RegularFileSetWarningHandler(RegularFileWarningHandler handler);

// open(2) with flags (O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, ...) that never blocks and
// succeeds only on a regular file; the descriptor is blocking again and close-on-exec. -1 on
// failure; errno is EINVAL when something other than a regular file is there.
int RegularFileOpen(const char* path, int flags, mode_t mode = 0666);

// The same as a stdio stream: mode "rb" or "wb". Null on failure.
std::FILE* RegularFileFopen(const char* path, const char* mode);

// Reports path as not a regular file, unless it was reported before.
void RegularFileReport(const char* path);

// True when something exists at path (following links) and it is not a regular file.
bool RegularFileIsOther(const char* path);

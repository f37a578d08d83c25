// Opening the files the game keeps in the player's folders. Anything found under such a name
// that is not a regular file (a FIFO, a directory, a device) is refused instead of opened: a
// FIFO would block the open for good and a directory reads as an empty file. Each refused path
// is reported once per process through the warning handler.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

// Where the reports go; by default standard error. Null restores the default. Returns the handler
// it replaces.
using RegularFileWarningHandler = void (*)(const char* message);
RegularFileWarningHandler RegularFileSetWarningHandler(RegularFileWarningHandler handler);

// open(2) with flags (O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, ...) that never blocks and
// succeeds only on a regular file; the descriptor is blocking again and close-on-exec. -1 on
// failure; errno is EINVAL when something other than a regular file is there.
int RegularFileOpen(const char* path, int flags, mode_t mode = 0666);

// Creates path as a new regular file for writing (O_CREAT | O_EXCL | O_NOFOLLOW), so that the
// data never goes through whatever stood at the name: a link to a file elsewhere or to nowhere,
// a FIFO, a device or a file cut short by a killed run is removed first, and so is an empty
// directory. A directory with something in it is not the game's to remove: it is reported and
// the call fails with EISDIR. Only for names that the game alone writes, such as its temporary
// files. The descriptor is close-on-exec; -1 on failure with errno set.
int RegularFileCreate(const char* path, mode_t mode);

// The same as a stdio stream: mode "rb", "wb", or "wbx" for a file made by RegularFileCreate.
// Null on failure.
std::FILE* RegularFileFopen(const char* path, const char* mode);

// Reports path as not a regular file, unless it was reported before.
void RegularFileReport(const char* path);

// True when something exists at path (following links) and it is not a regular file.
bool RegularFileIsOther(const char* path);

// Removes whatever stands at path without following a link: a file, a link, a FIFO or an empty
// directory. A directory with something in it is reported and stays; the call then fails with
// EISDIR. True when nothing is at path any more. Only for names that the game alone writes.
bool RegularFileClearName(const char* path);

// The n-th name (from 1) of a series of names to keep copies under: base, base2, base3, ...
std::string RegularFileSeriesName(const std::string& base, int n);

// The first name of that series at which nothing stands, not even a link to nowhere, so that no
// copy kept before is replaced; empty when the first hundred are all taken.
std::string RegularFileFreeSeriesName(const std::string& base);

/*
 * Reports a failed assertion on standard error, then ends the process through abort.
 */
#include "assertion.h"

#include <cstdio>
#include <cstdlib>

void RenaiAssertFailed(const char* file, unsigned line, const char* expression)
{
    std::fprintf(stderr, "%s:%u: failed assertion `%s'\n", file, line, expression);
    std::fflush(stderr);
    std::abort();
}

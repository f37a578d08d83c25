// Assertions that stay on in every build: a broken invariant prints
// "file:line: failed assertion `expr'" to standard error and aborts.
#pragma once

[[noreturn]] void RenaiAssertFailed(const char* file, unsigned line, const char* expression);

#define RENAI_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : RenaiAssertFailed(__FILE__, __LINE__, #expr))

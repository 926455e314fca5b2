/*
 * Reports a broken contract on stderr, flushes it so the message survives, then aborts.
 */
#include "QNAssert.h"

#include <cstdio>
#include <cstdlib>

void QNAssertFailed(const char* function, const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", expression, function, file, line);
    std::fflush(stderr);
    std::abort();
}

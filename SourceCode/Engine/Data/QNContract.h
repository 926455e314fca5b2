#pragma once

#include <cstdio>
#include <cstdlib>

// Contract checks of the data layer: active in every build, they name the function, the source
// file, the line and the failed expression, then stop the program.
[[noreturn]] inline void QNDataContractFailed(const char* expression, const char* function, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s, line %d.\n", expression, function, file, line);
    std::fflush(stderr);
    std::abort();
}

#define QN_DATA_CHECK(expression) \
    ((expression) ? static_cast<void>(0) : QNDataContractFailed(#expression, __func__, __FILE__, __LINE__))

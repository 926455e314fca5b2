#pragma once

// Contract checks for programming errors. They stay active in release builds: a broken contract
// stops the program at once, naming the function, the source file, the line and the expression.
// Never use them for anything outside input can cause.

[[noreturn]] void QNAssertFailed(const char* function, const char* file, int line, const char* expression);

#define QN_ASSERT(expression) \
    ((expression) ? static_cast<void>(0) : QNAssertFailed(__func__, __FILE__, __LINE__, #expression))

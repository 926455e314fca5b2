#pragma once

#include <stdexcept>

// A caller broke a contract of the rules core (a point outside the board, a perspective other
// than 0 or 1, a checker taken from an empty bar). The text is fixed per violation.
class _QNContractViolation : public std::logic_error
{
public:
    explicit _QNContractViolation(const char* text) : std::logic_error(text) {}
};

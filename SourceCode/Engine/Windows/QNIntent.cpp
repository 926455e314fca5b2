/*
 * Keeps the code as the flags word and runs the optional release on destruction.
 */
#include "QNIntent.h"

_QNIntent::_QNIntent(std::uint64_t code, Release release) : _release(release)
{
    _flags = code;
}

_QNIntent::~_QNIntent()
{
    if (_release)
        _release(*this);
}

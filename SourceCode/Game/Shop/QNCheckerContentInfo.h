#pragma once

#include "QNBaseContentInfo.h"

// A checker set (ids up to 1999).
class _QNCheckerContentInfo : public _QNBaseContentInfo
{
public:
    using _QNBaseContentInfo::_QNBaseContentInfo;
};

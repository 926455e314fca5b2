#pragma once

#include "QNBaseContentInfo.h"

// A board picture laid over one half of the board (ids 2000 to 2999).
class _QNBoardContentInfo : public _QNBaseContentInfo
{
public:
    using _QNBaseContentInfo::_QNBaseContentInfo;
    void ReadXml(const TiXmlElement& element) override;

    bool _colorful = false;
    bool _flipable = true;
};

#pragma once

#include "QNBaseContentInfo.h"

// A dice set (ids 3000 to 3999): the face strip, the roll frames' base name and the colour
// adjustment applied to both.
class _QNDiceContentInfo : public _QNBaseContentInfo
{
public:
    using _QNBaseContentInfo::_QNBaseContentInfo;
    void ReadXml(const TiXmlElement& element) override;

    std::string _anim;
    float _brightness = 0;
    float _contrast = 0;
    float _saturation = 0;
    float _hue = 0;  // turns, -0.5 to 0.5
};

/*
 * Reads a dice set's roll name and scales its colour values from whole numbers to fractions.
 */
#include "QNDiceContentInfo.h"

#include "TiXmlElement.h"

#include <algorithm>

namespace {

// A missing or unreadable attribute counts as 0.
int Integer(const TiXmlElement& element, const char* name)
{
    int value = 0;
    element.QueryIntAttribute(name, &value);
    return value;
}

} // namespace

void _QNDiceContentInfo::ReadXml(const TiXmlElement& element)
{
    const std::string anim = ReadName(element, "anim", _id);
    if (!anim.empty())
        _anim = anim;
    _brightness = static_cast<float>(Integer(element, "b")) / 100.0f;
    _contrast = static_cast<float>(Integer(element, "c")) / 100.0f;
    _saturation = static_cast<float>(Integer(element, "s")) / 100.0f;
    // Degrees become turns, cut at half a turn: 90 gives 0.25, 270 gives 0.75 and is cut to 0.5.
    _hue = std::clamp(static_cast<float>(Integer(element, "h")) / 360.0f, -0.5f, 0.5f);
    _QNBaseContentInfo::ReadXml(element);
}

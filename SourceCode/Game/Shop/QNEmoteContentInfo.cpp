/*
 * Reads an emote's sound, clip flag and paused time after the base attributes; an empty sound name
 * leaves the field unchanged.
 */
#include "QNEmoteContentInfo.h"

#include "TiXmlElement.h"

void _QNEmoteContentInfo::ReadXml(const TiXmlElement& element)
{
    _QNBaseContentInfo::ReadXml(element);
    if (const char* sound = element.Attribute("sound"); sound != nullptr && *sound != '\0')
        _sound = sound;
    element.QueryBoolAttribute("clip", &_clip);
    element.QueryDoubleAttribute("pausedTime", &_pausedTime);
}

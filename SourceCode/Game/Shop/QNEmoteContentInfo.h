#pragma once

#include "QNBaseContentInfo.h"

// An emote (ids 4000 to 4999): its skeleton is named by the source, in the atlas "atlas_emotes".
class _QNEmoteContentInfo : public _QNBaseContentInfo
{
public:
    using _QNBaseContentInfo::_QNBaseContentInfo;
    void ReadXml(const TiXmlElement& element) override;

    std::string _sound;  // a name in "sounds.xml"
    bool _clip = false;
    double _pausedTime = 0;
};

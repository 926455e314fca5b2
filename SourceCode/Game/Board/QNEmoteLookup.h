#pragma once

#include <string>

// An emote of the content catalog: its skeleton and the animation to play (the skeleton's name when
// the item names none). An empty skeleton: the catalog knows no such item.
struct _QNEmoteItem
{
    std::string skeleton;
    std::string animation;
};

// The player widgets ask through here, so they show emotes of whichever catalog the options own.
using _QNEmoteLookup = _QNEmoteItem (*)(int contentId);
void SetEmoteLookup(_QNEmoteLookup lookup);
_QNEmoteItem FindEmote(int contentId);

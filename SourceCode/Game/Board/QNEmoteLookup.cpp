/*
 * Forwards emote queries to one replaceable function; until it is set, items come back empty.
 */
#include "QNEmoteLookup.h"

namespace {

_QNEmoteLookup s_lookup = nullptr;

}  // namespace

void SetEmoteLookup(_QNEmoteLookup lookup)
{
    s_lookup = lookup;
}

_QNEmoteItem FindEmote(int contentId)
{
    return s_lookup ? s_lookup(contentId) : _QNEmoteItem();
}

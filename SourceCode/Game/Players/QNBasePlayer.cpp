/*
 * Stores a player's name, with null kept as an empty string.
 */
#include "QNBasePlayer.h"

const char* _QNBasePlayer::SetName(const char* text)
{
    _name = text ? text : "";
    return GetName();
}

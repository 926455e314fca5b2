#pragma once

#include "QNCallback.h"
#include "QNTouchCallback.h"

#include <cstdint>
#include <string>

class _QNBaseContentInfo;
class _QNEmoteContentInfo;
class _QNGalleryScreen;
class _QNGUISkeletalAnimation;
class _QNMyPlayer;

// What the gallery's preview and its collection panel share.
namespace gallery {

using Callback = _QNDefaultCallback<_QNGalleryScreen>;
using TouchCallback = _QNDefaultTouchCallback<_QNGalleryScreen>;

_QNMyPlayer* Account();
const _QNBaseContentInfo* Find(int32_t id);
const _QNEmoteContentInfo* FindEmote(int32_t id);
bool IsSeen(int32_t id);
void SaveOptions();
// The key with a number, through the checked formatter.
std::string NumberedKey(const char* pattern, int number);
// Shows the emote held still at its pause time; false when the catalog has no skeleton for it.
bool HoldEmote(_QNGUISkeletalAnimation* slot, int32_t id);

}  // namespace gallery

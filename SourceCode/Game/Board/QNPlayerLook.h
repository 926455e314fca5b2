#pragma once

class _QNBasePlayer;
class _QNCloud;
class _QNGUIComponent;

// What the player plate and the player badge share: which picture a player shows, the profile
// request of a tap, and the speech bubble's contents and timing.

// Every player of an online match, and any player known from the server, shows a server photo.
bool IsOnlinePlayer(const _QNBasePlayer* player, int mode);
// The stock picture of a player without a server photo: by level for the computer opponent.
const char* StockAvatar(const _QNBasePlayer* player, int mode);
// Packet 21 {Int player id}: the server answers with the player's profile.
void RequestProfile(int playerId);
// A quick phrase as the bubble shows it.
_QNGUIComponent* MakePhrase(const char* text);
// The catalog's emote playing in a holder sized for the bubble; null for an unknown id.
_QNGUIComponent* MakeEmoteHolder(int contentId);
// After the bubble took the holder: the holder grows so the emote stands on the bubble's lower
// part and may rise above it.
void StandEmote(_QNGUIComponent* holder);
// A new hidden bubble for the arrow flags, anchored at its arrow's corner.
_QNCloud* MakeBubble(int arrowFlags);
// Pops the bubble up and lets it go again 3 s later; a new pop restarts the wait.
void PopBubble(_QNCloud* bubble);
// Shrinks a shown bubble away; it stays visible at scale 0. Nothing without a bubble.
void ShrinkBubble(_QNCloud* bubble);

// The plate's and the badge's ShowEmote: the emote goes into the widget's own bubble.
template <class Widget>
_QNGUIComponent* ShowEmoteIn(Widget& widget, int contentId)
{
    _QNGUIComponent* holder = MakeEmoteHolder(contentId);
    if (!holder)
        return nullptr;
    widget.ShowInBubble(holder);
    StandEmote(holder);
    return holder;
}

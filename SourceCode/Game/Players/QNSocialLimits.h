#pragma once

#include <cstddef>

// What the game server can make the game keep, whatever it sends: lists past these sizes are
// refused with a logged error. Generous next to any real account or room; a conversation's lines
// keep the channel's own limit (_QNCommunicationChannel::kMaxUnits).
struct _QNSocialLimits
{
    static constexpr size_t kMaxFriends = 5000;
    // One conversation per friend and the notification channel: the friend cap bounds them.
    static constexpr size_t kMaxConversations = kMaxFriends + 1;
    // Participants of the chat room, present or gone: the room keeps those who left.
    static constexpr size_t kMaxRoomParticipants = 10000;
};

// The root's answers for the chat: the communication manager's channels for the game-server
// client, and friend requests (packet 66), which live in the global chat.
#include "QNEngineServices.h"

#include "QNCommunicationManager.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNInvitationMessage.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"

namespace {

constexpr int32_t kPacketFriendAnswer = 65;

// Announces a new or changed unit of the chat. With null the event is still posted, but without a
// list, which tells listeners of a change that brings no unit to show.
void PostNewUnits(_QNBaseCommunicationUnit* unit)
{
    if (g_QNEventBus == nullptr)
        return;
    // The list is a local, so the pointer given to listeners is good only for the duration of the
    // post.
    std::vector<_QNBaseCommunicationUnit*> units;
    if (unit != nullptr)
        units.push_back(unit);
    g_QNEventBus->Post(kEventNewChannelUnits, unit != nullptr ? &units : nullptr);
}

}  // namespace

void _QNEngineServices::ResetChannels()
{
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->ResetChannels();
}

std::vector<std::pair<int64_t, int32_t>> _QNEngineServices::GetChannelsOfKind(int32_t mask)
{
    // Pairs each channel's id with its largest unit id. Without a communication manager the list
    // is empty.
    std::vector<std::pair<int64_t, int32_t>> held;
    if (g_QNCommunicationManager != nullptr)
        for (const _QNCommunicationChannel* channel : g_QNCommunicationManager->GetChannelsOfKind(mask))
            held.emplace_back(channel->GetId(), channel->GetLargestUnitId());
    return held;
}

bool _QNEngineServices::HasPersonalNotifications()
{
    return g_QNCommunicationManager != nullptr && g_QNCommunicationManager->GetGlobalChat() != nullptr;
}

void _QNEngineServices::ApplyFriendRequest(const _QNFriendRequest& request)
{
    _QNCommunicationChannel* room = g_QNCommunicationManager != nullptr ? g_QNCommunicationManager->GetGlobalChat() : nullptr;
    if (room == nullptr)
        return;
    // An invitation is stored under the id of the player who sent it, so each player has one to
    // look for. A unit with that id but of another type fails the cast and the search goes on.
    _QNInvitationMessage* invitation = nullptr;
    for (const auto& unit : room->GetUnits()) {
        if (unit->GetId() == request.playerId)
            invitation = dynamic_cast<_QNInvitationMessage*>(unit.get());
        if (invitation != nullptr)
            break;
    }
    if (invitation == nullptr) {
        auto player = std::make_unique<_QNOnlinePlayer>();
        player->SetId(request.playerId);
        player->SetName(request.name.c_str());
        player->SetColor(request.colour);
        player->SetPhoto(request.photo.c_str());
        // The request's accepted value is kept as the player's pending flag, which the last branch
        // below reads when a further request arrives from the same player.
        player->SetFlag(_QNInvitationMessage::kPlayerPending, request.accepted);
        PostNewUnits(room->AddInvitation(request.playerId, CurrentTime(), std::move(player)));
        return;
    }
    _QNOnlinePlayer* player = invitation->GetPlayer();
    if (invitation->HasFlag(kUnitRemoved)) {
        // Answered before: it comes back.
        invitation->SetFlag(kUnitRead | kUnitRemoved, false);
        if (player != nullptr)
            player->SetFlag(_QNInvitationMessage::kPlayerPending, request.accepted);
        invitation->SetTime(CurrentTime());
        PostNewUnits(invitation);
        return;
    }
    // Both asked each other: the answer goes out at once.
    if (request.accepted && (player == nullptr || !player->HasFlag(_QNInvitationMessage::kPlayerPending))) {
        // The answer is a yes followed by the player's id. Send takes the packet over; with no
        // client to send it, it is deleted here.
        auto* answer = new _QNNetworkPacket(1024);
        answer->WriteBool(true);
        answer->WriteInt(request.playerId);
        if (g_QNNetworkClient != nullptr)
            g_QNNetworkClient->Send(kPacketFriendAnswer, answer);
        else
            delete answer;
        // The invitation is only marked as removed and stays in the channel, so a later request
        // from this player finds it and takes the branch above that brings it back.
        invitation->SetFlag(kUnitRemoved, true);
        PostNewUnits(nullptr);
    }
}

/*
 * Builds the signed-in account, either from an already parsed login answer or directly from the
 * login packet, and keeps its friend list. Both routes hand their friends to AddFriend, which
 * stores each one in _friendsById as the owner and, for a nonzero chat channel, a plain pointer in
 * _friendsByChannel. RemoveFriend drops the entries of both maps together, so the channel map does
 * not outlive the object it points to. A friend's id and channel must be set before it is added,
 * because the maps are keyed by them at that moment.
 */
#include "QNMyPlayer.h"

#include "QNLog.h"
#include "QNNetworkServices.h"
#include "QNPacket.h"
#include "QNSocialLimits.h"

#include <algorithm>

namespace {

// What the account and each of its friends carry alike.
template <typename Record>
void FillPlayer(_QNOnlinePlayer& player, const Record& record)
{
    player.SetId(record.id);
    player.SetName(record.name.c_str());
    player.SetPhoto(record.photo.c_str());
    player.SetColor(record.colour);
    player.SetChatChannel(record.chatChannel);
    player.SetFlag(_QNOnlinePlayer::kFlagNotifications, record.notifications);
}

} // namespace

_QNMyPlayer::_QNMyPlayer(const _QNLoginAccount& account)
{
    FillPlayer(*this, account);
    SetLevel(account.level);
    SetServerValue(account.valueA);
    SetScore(account.valueB);
    SetMoney(account.money);
    for (int32_t id : account.blackList)
        AddToBlackList(id);
    SetChatExempt(account.valueC);
    for (const _QNLoginFriend& entry : account.friends) {
        auto friendPlayer = std::make_unique<_QNOnlinePlayer>();
        FillPlayer(*friendPlayer, entry);
        friendPlayer->SetFlag(_QNOnlinePlayer::kFlagFriend, true);
        AddFriend(std::move(friendPlayer));
    }
    // The equipped items arrive as dice, board, checkers; the account keeps them as dice, checkers, board.
    SetLoginValue(0, account.diceItem);
    SetLoginValue(2, account.boardItem);
    SetLoginValue(1, account.checkersItem);
    // Emotes past the sixth are passed on too, but SetCounter ignores them.
    for (size_t i = 0; i < account.emotes.size(); ++i)
        SetCounter(static_cast<int>(i), account.emotes[i]);
    SetLoginTime(account.loginTime);
}

void _QNMyPlayer::ReadLoginReply(_QNPacket& packet, float now)
{
    _loginTime = now;
    // The reads follow the byte order of the record; moving or leaving out one shifts every field
    // behind it.
    ReadWireRecord(packet);
    SetLevel(packet.ReadByte());
    _serverValue = packet.ReadInt();
    SetScore(static_cast<float>(packet.ReadInt()));
    SetMoney(packet.ReadInt());
    SetChatChannel(packet.ReadInt());
    SetFlag(kFlagNotifications, packet.ReadBool());

    // A list stops as soon as the rest of the record cannot hold another whole entry, so a forged
    // count costs no more than the bytes that came with it.
    constexpr uint64_t kIdSize = 4;
    // Comes to 18 bytes, with each String counted at 4 whatever its text, so this is a lower
    // bound: with 17 bytes left the friend loop ends.
    constexpr uint64_t kFriendSize = 4 + 4 + 4 + 1 + 4 + 1; // Int, String, String, Byte, Int, Bool
    const int blocked = packet.ReadInt();
    // A zero or negative count reads nothing, and an id sent twice is kept once by the set.
    for (int i = 0; i < blocked && packet.GetRemaining() >= kIdSize; ++i)
        AddToBlackList(packet.ReadInt());
    _chatExempt = packet.ReadByte();

    const int friends = packet.ReadInt();
    for (int i = 0; i < friends && packet.GetRemaining() >= kFriendSize; ++i) {
        auto player = std::make_unique<_QNOnlinePlayer>();
        player->ReadWireRecord(packet);
        player->SetChatChannel(packet.ReadInt());
        player->SetFlag(kFlagNotifications, packet.ReadBool());
        player->SetFlag(kFlagFriend, true);
        AddFriend(std::move(player));
    }

    // The wire order is dice, board, checkers, hence the indexes 0, 2, 1, as in the constructor.
    _loginValues[0] = packet.ReadInt();
    _loginValues[2] = packet.ReadInt();
    _loginValues[1] = packet.ReadInt();
    const int counters = packet.ReadByte();
    for (int i = 0; i < counters && packet.GetRemaining() >= kIdSize; ++i) {
        const int value = packet.ReadInt();
        // Values past the sixth are still read but not stored: of 8 counters the last two are
        // dropped.
        if (i < 6)
            _counters[i] = value;
    }
}

void _QNMyPlayer::SetLinkedAccount(int slot, const char* text)
{
    if (slot >= 0 && slot < kLinkedAccounts)
        _linkedAccounts[slot] = text ? text : "";
}

const char* _QNMyPlayer::GetLinkedAccount(int slot) const
{
    if (slot < 0 || slot >= kLinkedAccounts || _linkedAccounts[slot].empty())
        return nullptr;
    return _linkedAccounts[slot].c_str();
}

_QNOnlinePlayer* _QNMyPlayer::AddFriend(std::unique_ptr<_QNOnlinePlayer> player)
{
    if (!player)
        return nullptr;
    const int id = static_cast<int>(player->GetId());
    // A known id skips the size check, so a full list can still replace a friend. Removing the old
    // one first also clears its channel entry, which would otherwise point to a deleted object.
    if (_friendsById.count(id) && _friendsById[id] != player)
        RemoveFriend(id); // the replaced friend is deleted here
    else if (_friendsById.size() >= _QNSocialLimits::kMaxFriends) {
        if (!_friendsFullLogged)
            _QNLog::Instance().WriteFormat(_QNLog::Error, "The friend list is full (%zu friends): friend %d and any "
                                           "other new one are refused", _friendsById.size(), id);
        _friendsFullLogged = true;
        return nullptr;
    }
    // Taken before the move empties `player`; the pointer stays valid as long as the map keeps the
    // friend.
    _QNOnlinePlayer* raw = player.get();
    _friendsById[id] = std::move(player);
    // Channel 0 is not indexed. When two friends carry the same channel, the one added last is
    // found by it.
    if (raw->GetChatChannel() != 0)
        _friendsByChannel[raw->GetChatChannel()] = raw;
    return raw;
}

std::unique_ptr<_QNOnlinePlayer> _QNMyPlayer::RemoveFriend(int id)
{
    auto it = _friendsById.find(id);
    if (it == _friendsById.end())
        return nullptr;
    std::unique_ptr<_QNOnlinePlayer> player = std::move(it->second);
    _friendsById.erase(it);
    // There is room again, so the next time the list fills up the refusal is logged anew.
    _friendsFullLogged = false;
    // Only the entry that still maps to this friend: another friend may have taken the channel since.
    auto channel = _friendsByChannel.find(player->GetChatChannel());
    if (channel != _friendsByChannel.end() && channel->second == player.get())
        _friendsByChannel.erase(channel);
    return player;
}

_QNOnlinePlayer* _QNMyPlayer::FindFriend(int id) const
{
    auto it = _friendsById.find(id);
    return it == _friendsById.end() ? nullptr : it->second.get();
}

_QNOnlinePlayer* _QNMyPlayer::FindFriendByChannel(int channel) const
{
    if (channel == 0)
        return nullptr;
    auto it = _friendsByChannel.find(channel);
    return it == _friendsByChannel.end() ? nullptr : it->second;
}

#pragma once

#include "QNOnlinePlayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct _QNLoginAccount;

// The signed-in account: linked accounts, black list and friends. The account owns its friends.
class _QNMyPlayer : public _QNOnlinePlayer
{
public:
    static constexpr int kLinkedAccounts = 5;

    _QNMyPlayer() = default;
    // The account as the game-server client read it from a successful login answer.
    explicit _QNMyPlayer(const _QNLoginAccount& account);
    _QNMyPlayer(const _QNMyPlayer&) = delete;
    _QNMyPlayer& operator=(const _QNMyPlayer&) = delete;

    // Fills the account from a successful login reply, read just behind its status; `now` is the
    // engine clock. Lists stop at the end of the record.
    void ReadLoginReply(_QNPacket& packet, float now);

    // Slot 0 e-mail, 1..4 the social networks; other slots are ignored. Null or empty clears.
    void SetLinkedAccount(int slot, const char* text);
    const char* GetLinkedAccount(int slot) const;

    void AddToBlackList(int id) { _blackList.insert(id); }
    bool RemoveFromBlackList(int id) { return _blackList.erase(id) > 0; }
    bool IsInBlackList(int id) const { return _blackList.count(id) > 0; }
    const std::set<int>& GetBlackList() const { return _blackList; }

    // Takes ownership. A friend already known under the same id is replaced and deleted. A new one
    // past _QNSocialLimits::kMaxFriends is refused (deleted, logged once while the list is full);
    // answers the friend kept, or null.
    _QNOnlinePlayer* AddFriend(std::unique_ptr<_QNOnlinePlayer> player);
    // Hands the friend back to the caller (null when unknown).
    std::unique_ptr<_QNOnlinePlayer> RemoveFriend(int id);
    bool IsFriend(int id) const { return FindFriend(id) != nullptr; }
    _QNOnlinePlayer* FindFriend(int id) const;
    // Channel 0 means no private channel and finds nobody.
    _QNOnlinePlayer* FindFriendByChannel(int channel) const;
    const std::map<int, std::unique_ptr<_QNOnlinePlayer>>& GetFriends() const { return _friendsById; }

    int GetServerValue() const { return _serverValue; }
    void SetServerValue(int value) { _serverValue = value; }
    int GetChatExempt() const { return _chatExempt; }
    void SetChatExempt(int value) { _chatExempt = value; }
    float GetLoginTime() const { return _loginTime; }
    void SetLoginTime(float now) { _loginTime = now; }
    int GetLoginValue(int i) const { return i >= 0 && i < 3 ? _loginValues[i] : 0; }
    void SetLoginValue(int i, int value)
    {
        if (i >= 0 && i < 3)
            _loginValues[i] = value;
    }
    // Slots beyond the sixth are dropped.
    int GetCounter(int i) const { return i >= 0 && i < 6 ? _counters[i] : 0; }
    void SetCounter(int i, int value)
    {
        if (i >= 0 && i < 6)
            _counters[i] = value;
    }
    int GetServerCounter(int i) const { return i >= 0 && i < 2 ? _serverCounters[i] : 0; }
    void SetServerCounter(int i, int value)
    {
        if (i >= 0 && i < 2)
            _serverCounters[i] = value;
    }
    int64_t GetAccountValue(int i) const { return i >= 0 && i < 2 ? _accountValues[i] : 0; }
    void SetAccountValue(int i, int64_t value)
    {
        if (i >= 0 && i < 2)
            _accountValues[i] = value;
    }
    const std::string& GetInfo() const { return _info; }
    void SetInfo(const char* text) { _info = text ? text : ""; }
    const std::string& GetExtraText() const { return _extraText; }
    void SetExtraText(const char* text) { _extraText = text ? text : ""; }
    std::vector<int>& GetItems() { return _items; }
    int GetReserved() const { return _reserved; }
    void SetReserved(int value) { _reserved = value; }

private:
    std::string _linkedAccounts[kLinkedAccounts];
    std::string _info;
    int64_t _accountValues[2] = {};
    int _serverValue = 0;
    std::string _extraText;
    std::set<int> _blackList;
    std::map<int, std::unique_ptr<_QNOnlinePlayer>> _friendsById;
    std::map<int, _QNOnlinePlayer*> _friendsByChannel;
    bool _friendsFullLogged = false;
    int _chatExempt = 0;
    float _loginTime = 0;
    int _reserved = 0;
    int _loginValues[3] = {};
    int _counters[6] = {};
    int _serverCounters[2] = {-1, -1};
    std::vector<int> _items;
};

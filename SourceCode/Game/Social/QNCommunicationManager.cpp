#include "QNCommunicationManager.h"

#include "QNCallback.h"
#include "QNCommunicationMessage.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNInvitationMessage.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNPlatformClock.h"
#include "QNText.h"
#include "QNTimerManager.h"

#include <cmath>

_QNCommunicationManager* g_QNCommunicationManager = nullptr;

_QNCommunicationManager::_QNCommunicationManager()
    : _newsChannel(std::make_unique<_QNCommunicationChannel>(kNewsChannelId, _QNCommunicationChannel::kNews))
{
    if (g_QNEventBus != nullptr) {
        using Callback = _QNDefaultCallback<_QNCommunicationManager>;
        g_QNEventBus->Subscribe(kEventFriendChanged, new Callback(this, &_QNCommunicationManager::OnFriendChanged));
        g_QNEventBus->Subscribe(kEventBlackListChanged,
                                new Callback(this, &_QNCommunicationManager::OnBlackListChanged));
    }
    _client = g_QNNetworkClient;
    if (_client != nullptr) {
        using Handler = _QNPacketCallback<_QNCommunicationManager>;
        _client->AddHandler(kPacketStoredMessages, new Handler(this, &_QNCommunicationManager::OnStoredMessages));
        _client->AddHandler(kPacketRoomEvents, new Handler(this, &_QNCommunicationManager::OnRoomEvents));
    }
}

_QNCommunicationManager::~_QNCommunicationManager()
{
    _retireTimer.Cancel();
    _saveTimer.Cancel();
    DropNewsQueries();
    if (g_QNEventBus != nullptr) {
        g_QNEventBus->Unsubscribe(kEventFriendChanged, this);
        g_QNEventBus->Unsubscribe(kEventBlackListChanged, this);
    }
    // The client may have gone first (it is created before the manager and normally outlives it).
    if (_client != nullptr && _client == g_QNNetworkClient) {
        _client->RemoveHandler(kPacketStoredMessages, this);
        _client->RemoveHandler(kPacketRoomEvents, this);
    }
    SaveMessages();
}

_QNMyPlayer* _QNCommunicationManager::SignedInPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Channels

void _QNCommunicationManager::ResetChannels()
{
    if (_globalChat) {
        _globalChat->SetJoined(0);
        RetireChannel(std::move(_globalChat));
    }
    _globalChat = std::make_unique<_QNCommunicationChannel>(kGlobalChatId, _QNCommunicationChannel::kGlobalChat);
    _notifications = nullptr;
    _selected = nullptr;
    _storeTrimLogged = false;
    std::vector<std::unique_ptr<_QNCommunicationChannel>> old;
    old.swap(_conversations);
    for (auto& channel : old)
        RetireChannel(std::move(channel));

    const _QNMyPlayer* player = SignedInPlayer();
    if (player == nullptr)
        return;
    // A conversation id names one conversation: a friend whose channel is taken (by an earlier
    // friend, or the player's own notification channel) gets none.
    for (const auto& [id, mate] : player->GetFriends())
        if (mate->GetChatChannel() != player->GetChatChannel())
            AddConversation(*mate, *player);
    _conversations.push_back(std::make_unique<_QNCommunicationChannel>(player->GetChatChannel(),
                                                                       _QNCommunicationChannel::kNotifications));
    _notifications = _conversations.back().get();
    LoadMessages();
    _rememberedChatMode = _chatMode = kModeGlobal;
}

void _QNCommunicationManager::AddConversation(const _QNOnlinePlayer& mate, const _QNMyPlayer& player)
{
    if (FindConversation(mate.GetChatChannel()) != nullptr)
        return;
    auto channel = std::make_unique<_QNCommunicationChannel>(mate.GetChatChannel(), _QNCommunicationChannel::kConversation);
    for (const _QNOnlinePlayer* member : {&mate, static_cast<const _QNOnlinePlayer*>(&player)})
        channel->AddParticipant(static_cast<int32_t>(member->GetId()), member->GetName(), member->GetColor(), 0,
                                member->GetPhoto(), member == &mate);
    _conversations.push_back(std::move(channel));
}

_QNCommunicationChannel* _QNCommunicationManager::FindConversation(int64_t id) const
{
    for (const auto& channel : _conversations)
        if (channel->GetId() == id)
            return channel.get();
    return nullptr;
}

std::vector<_QNCommunicationChannel*> _QNCommunicationManager::GetChannelsOfKind(int32_t mask) const
{
    std::vector<_QNCommunicationChannel*> channels;
    for (const auto& channel : _conversations)
        if ((channel->GetKind() & mask) != 0)
            channels.push_back(channel.get());
    return channels;
}

void _QNCommunicationManager::RetireChannel(std::unique_ptr<_QNCommunicationChannel> channel)
{
    if (!channel)
        return;
    _retired.push_back(std::move(channel));
    if (!_retireTimer.IsActive() && g_QNTimerManager != nullptr)
        _retireTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNCommunicationManager>(this, &_QNCommunicationManager::OnRetireTimer), nullptr,
            false, kRetireSeconds);
}

void _QNCommunicationManager::OnRetireTimer(void*)
{
    _retireTimer.Reset();
    _retired.clear();
}

// ---------------------------------------------------------------------------------------------
// Modes and selection

void _QNCommunicationManager::SetChatMode(int32_t mode)
{
    if (mode == kModeEmotes) {
        _chatMode = mode;
        return;
    }
    if (mode == kModeBack) {
        _chatMode = _rememberedChatMode;
        return;
    }
    _rememberedChatMode = _chatMode = mode;
}

void _QNCommunicationManager::SelectConversation(int32_t id)
{
    if (id != 0 && _selected != nullptr && _selected->GetId() == id)
        return;
    _selected = id > 0 ? FindConversation(id) : nullptr;
    if (_selected != nullptr)
        _selected->MarkAllRead();
}

// ---------------------------------------------------------------------------------------------
// Counts

int32_t _QNCommunicationManager::GetInboxUnreadCount() const
{
    return _newsChannel->GetUnreadCount() + (_notifications != nullptr ? _notifications->GetUnreadCount() : 0);
}

int32_t _QNCommunicationManager::GetPersonalUnreadCount() const
{
    int32_t count = 0;
    for (const _QNCommunicationChannel* channel : GetChannelsOfKind(_QNCommunicationChannel::kConversation))
        count += channel->GetUnreadCount();
    return count;
}

int32_t _QNCommunicationManager::GetChatUnreadCount() const
{
    return (_globalChat ? _globalChat->GetUnreadCount() : 0) + GetPersonalUnreadCount();
}

// ---------------------------------------------------------------------------------------------
// Flood control

int32_t _QNCommunicationManager::CheckOutgoingText(const char* text) const
{
    const int length = Utf8Length(text);
    if (length <= 0)
        return kCheckEmpty;
    if (_history.empty())
        return kCheckAccepted;
    const uint64_t pause = static_cast<uint64_t>(std::floor(length * 0.05)) + 1;
    if (PlatformMonotonicTicks() < _newestLineTicks + pause * kPlatformTicksPerSecond)
        return kCheckTooFast;
    if (length <= kRepeatLength)
        return kCheckAccepted;
    for (auto it = _history.rbegin(); it != _history.rend(); ++it) {
        const char* line = (*it)->GetText();
        if (Utf8Length(line) > kRepeatLength && CommonSubstringLength(text, line) > kRepeatLength)
            return kCheckRepeated;
    }
    return kCheckAccepted;
}

void _QNCommunicationManager::RememberOutgoingText(const char* text)
{
    if (Utf8Length(text) < 1)
        return;
    auto line = std::make_unique<_QNCommunicationMessage>();
    line->SetText(text);
    line->SetTime(CurrentTime());
    _history.push_back(std::move(line));
    _newestLineTicks = PlatformMonotonicTicks();
    if (_history.size() > kMaxHistory)
        _history.erase(_history.begin());
}

// ---------------------------------------------------------------------------------------------
// Friends and the black list

void _QNCommunicationManager::OnFriendChanged(void* argument)
{
    const _QNMyPlayer* player = SignedInPlayer();
    const auto* mate = static_cast<const _QNOnlinePlayer*>(argument);
    if (player == nullptr || mate == nullptr)
        return;
    if (mate->HasFlag(_QNOnlinePlayer::kFlagFriend)) {
        AddConversation(*mate, *player);
        if (!_globalChat)
            return;
        for (const auto& unit : _globalChat->GetUnits()) {
            const auto* invitation = dynamic_cast<const _QNInvitationMessage*>(unit.get());
            if (invitation != nullptr && invitation->GetPlayer() != nullptr &&
                invitation->GetPlayer()->GetId() == mate->GetId()) {
                unit->SetFlag(kUnitRemoved, true);
                break;
            }
        }
        return;
    }
    // Only a friend's conversation goes; the notification channel stays whatever its id.
    for (auto it = _conversations.begin(); it != _conversations.end(); ++it) {
        if ((*it)->GetId() != mate->GetChatChannel() || (*it)->GetKind() != _QNCommunicationChannel::kConversation)
            continue;
        if (_selected == it->get())
            _selected = nullptr;
        std::unique_ptr<_QNCommunicationChannel> channel = std::move(*it);
        _conversations.erase(it);
        RetireChannel(std::move(channel));
        return;
    }
}

void _QNCommunicationManager::OnBlackListChanged(void*)
{
    const _QNMyPlayer* player = SignedInPlayer();
    if (!_globalChat)
        return;
    for (const auto& unit : _globalChat->GetUnits()) {
        int64_t author = -1;
        if (const auto* invitation = dynamic_cast<const _QNInvitationMessage*>(unit.get()))
            author = invitation->GetPlayer() != nullptr ? invitation->GetPlayer()->GetId() : -1;
        else if (const auto* line = dynamic_cast<const _QNCommunicationMessage*>(unit.get());
                 line != nullptr && (line->GetKind() == _QNBaseCommunicationUnit::kText ||
                                     line->GetKind() == _QNBaseCommunicationUnit::kEmote))
            author = line->GetSender();
        const bool blocked =
            author >= 0 && player != nullptr && player->IsInBlackList(static_cast<int>(author));
        unit->SetFlag(kUnitBlackListed, blocked);
    }
}

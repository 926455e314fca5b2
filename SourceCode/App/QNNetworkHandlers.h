#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class _QNNetworkClient;
class _QNNetworkPacket;
class _QNServerServices;

// The application-wide reactions to server messages, whatever screen is shown: server texts and
// errors, bans, logout, invitations, match start and room events, purchases, money, friends,
// tournaments and the windows the server opens. The constructor registers every type these
// handlers and the features above them use; being added first, these handlers run only when no
// feature's newer handler took the packet.
class _QNNetworkHandlers
{
public:
    // Server texts shown in alerts and toasts are cut to this many bytes, on a character boundary.
    static constexpr size_t kMaxServerText = 4096;
    static constexpr float kToastSeconds = 5.0f;

    _QNNetworkHandlers(_QNNetworkClient* client, _QNServerServices* services);
    // The client deletes the handlers with its descriptors.
    ~_QNNetworkHandlers() = default;
    _QNNetworkHandlers(const _QNNetworkHandlers&) = delete;
    _QNNetworkHandlers& operator=(const _QNNetworkHandlers&) = delete;

    // The text cut to kMaxServerText bytes without splitting a character.
    static std::string CutServerText(std::string text);

    // Room events of a match whose record waits in a start intent are kept (at most this many)
    // until its game is set up; then they go to it, in order.
    static constexpr size_t kMostKeptRoomEvents = 1024;
    void DeliverKeptRoomEvents();

private:
    bool OnServerMessage(_QNNetworkPacket* packet);
    bool OnServerError(_QNNetworkPacket* packet);
    bool OnServerNotice(_QNNetworkPacket* packet);
    bool OnLogout(_QNNetworkPacket* packet);
    bool OnIgnored(_QNNetworkPacket* packet);
    bool OnMatchStart(_QNNetworkPacket* packet);
    bool OnRoomEvent(_QNNetworkPacket* packet);
    bool OnBan(_QNNetworkPacket* packet);
    bool OnBanNotice(_QNNetworkPacket* packet);
    bool OnProfileWindow(_QNNetworkPacket* packet);
    bool OnMatchStatistics(_QNNetworkPacket* packet);
    bool OnPurchaseAnswer(_QNNetworkPacket* packet);
    bool OnMoney(_QNNetworkPacket* packet);
    bool OnOpponentFound(_QNNetworkPacket* packet);
    bool OnTournamentResult(_QNNetworkPacket* packet);
    bool OnTournamentWindow(_QNNetworkPacket* packet);
    bool OnStatisticsReset(_QNNetworkPacket* packet);
    bool OnInvitation(_QNNetworkPacket* packet);
    bool OnInvitationCancelled(_QNNetworkPacket* packet);
    bool OnBlackListed(_QNNetworkPacket* packet);
    bool OnScheduleWindow(_QNNetworkPacket* packet);
    bool OnTournamentStarted(_QNNetworkPacket* packet);
    bool OnRoomPreview(_QNNetworkPacket* packet);
    bool OnFriendChanged(_QNNetworkPacket* packet);
    bool OnFriendRequest(_QNNetworkPacket* packet);
    bool OnMatchmaking(_QNNetworkPacket* packet);
    bool OnGallery(_QNNetworkPacket* packet);
    bool OnChest(_QNNetworkPacket* packet);
    bool OnChallengeWindow(_QNNetworkPacket* packet);
    bool OnResourceVersion(_QNNetworkPacket* packet);
    bool OnLinkedAccounts(_QNNetworkPacket* packet);
    bool OnIdList(_QNNetworkPacket* packet);

    // A message alert of a server text with one "OK" button.
    void ShowAlert(const char* title, const std::string& text, int32_t flags, int screenKind);
    void ShowToast(const char* key);
    // The localised format "Ban" or "UnmutedWillBeAfter" filled with the duration and the reason.
    std::string FormatPenalty(const char* format, int32_t minutes, const std::string& reason) const;
    // The current game's mode when it is not a replay; -1 otherwise.
    static int LiveGameMode();

    _QNNetworkClient* _client;
    _QNServerServices* _services;
    int32_t _awaitedMatch = 0; // the match of a start intent still queued; 0: none
    std::vector<std::unique_ptr<_QNNetworkPacket>> _keptRoomEvents;
};

extern _QNNetworkHandlers* g_QNNetworkHandlers;

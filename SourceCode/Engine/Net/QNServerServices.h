#pragma once

#include "QNNetworkPacket.h"
#include "QNNetworkServices.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// RGBA, 0..255 each.
using _QNColour = std::array<int, 4>;

// A message alert queued by the GUI manager: a title, a text and one button.
struct _QNAlertRequest
{
    std::string title;
    std::string text;
    std::string button;
    int32_t flags = 0;
    int screenKind = -1; // -1: any screen
};

// An intent for the GUI manager with its payload: numbers and texts in the order the code defines,
// and a packet the receiver owns.
struct _QNIntentRequest
{
    int32_t code = 0;
    std::vector<int64_t> numbers;
    std::vector<std::string> texts;
    std::unique_ptr<_QNNetworkPacket> packet;
};

// The pulse of a notification banner, as the GUI's pulse animation takes it.
struct _QNPulseRequest
{
    int pulsesPerGroup = 0;
    float period = 0.0f;
    float pause = 0.0f;
    float groupPause = 0.0f;
    float scaleAmplitude[2] = {0.0f, 0.0f};
    float colourAmplitude = 0.0f;
    float tint[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    bool scale = false;
    bool alpha = false;
    bool tinted = false;
    bool brightness = false;
};

// A notification banner; `seconds` is how long it stays, or the countdown it shows.
struct _QNNotificationRequest
{
    std::string text;
    int32_t flags = 0;
    float seconds = 0.0f;
    bool coloured = false;
    _QNColour colour = {255, 255, 255, 255};
    bool pulsing = false;
    _QNPulseRequest pulse;
};

// A friend request as packet 66 brings it.
struct _QNFriendRequest
{
    bool accepted = false;
    int32_t playerId = 0;
    std::string name;
    int32_t colour = 0;
    std::string photo;
};

// What the server manager and the application root's global packet handlers ask of the services
// above the network library: the GUI manager and its windows, the sound manager, sharing and social
// networks, the statistics store, the store processor, the communication manager, and the parts of
// the current game and of match records that the game library does not offer yet. The application
// root installs the implementation. Every default answers as if that service did not exist: questions
// get "no", and a packet handed to an absent receiver is deleted.
class _QNServerServices : public _QNNetworkServices
{
public:
    // Sound manager: plays the named sound at rate and volume factor 1.
    virtual void PlaySound(const char* name) { (void)name; }

    // GUI manager.
    virtual void ShowBusyOverlay(float seconds) { (void)seconds; }
    virtual void ShowMessageAlert(const _QNAlertRequest& alert) { (void)alert; }
    virtual void ShowNotEnoughMoneyAlert(const std::string& text, int screenKind)
    {
        (void)text;
        (void)screenKind;
    }
    virtual void ShowUnconfirmedAccountAlert() {}
    // A unique toast at the centre of the screen for 5 s.
    virtual void ShowToast(const std::string& text, const _QNColour& colour)
    {
        (void)text;
        (void)colour;
    }
    virtual void ShowNotification(const _QNNotificationRequest& banner) { (void)banner; }
    virtual void DestroyNotifications() {}
    virtual void PostPayloadIntent(_QNIntentRequest intent) { (void)intent; }
    virtual void ShowInvitationAlert(const _QNIntentRequest& invitation) { (void)invitation; }
    virtual void ShowTournamentStartedAlert(int32_t tournamentId) { (void)tournamentId; }
    // The kind of the current screen (0 menu, 2 gallery), -1 without one.
    virtual int GetCurrentScreenKind() { return -1; }
    virtual void SwitchScreen(int kind) { (void)kind; }
    virtual bool IsBoardScreenCurrent() { return false; }
    virtual bool IsWindowOpen(int type) { (void)type; return false; }
    // The window owns the packet (which may be null).
    virtual void OpenWindow(int type, std::unique_ptr<_QNNetworkPacket> packet) { (void)type; (void)packet; }
    virtual void CloseWindow(int type) { (void)type; }

    // The waiting-for-opponent window.
    virtual bool IsAwaitingMatchWindowOpen() { return false; }
    virtual void OnOpponentFound(int32_t rating) { (void)rating; }
    virtual void GiveAwaitingMatchData(std::unique_ptr<_QNNetworkPacket> packet) { (void)packet; }
    virtual void ShowAwaitingMatchWindow(int mode, std::unique_ptr<_QNNetworkPacket> packet)
    {
        (void)mode;
        (void)packet;
    }
    // As by its close button.
    virtual void CloseAwaitingMatchWindow() {}

    // The internet statistics window: hides its busy state, drops the server data it cached and
    // shows its main tab.
    virtual bool IsStatisticsWindowOpen() { return false; }
    virtual void ResetStatisticsWindow() {}

    // Social networks: signs out of every one.
    virtual void LogOutOfSocialNetworks() {}
    // Statistics store: keeps the record as the last online match and saves.
    virtual void StoreLastOnlineMatch(std::unique_ptr<_QNNetworkPacket> record) { (void)record; }
    // Store processor: buys the product of that server number.
    virtual void BuyProduct(int32_t productNumber) { (void)productNumber; }
    // Communication manager: whether it exists with its global chat, where friend requests live,
    // and the request applied to that chat's invitation units.
    virtual bool HasPersonalNotifications() { return false; }
    virtual void ApplyFriendRequest(const _QNFriendRequest& request) { (void)request; }

    // The current online game's room-event operation: checks the match id and applies one event.
    virtual void DeliverRoomEvent(std::unique_ptr<_QNNetworkPacket> packet);
    // Opens the match record file as a replay of a match of that mode; while a game is current the
    // replay waits for it to end.
    virtual void OpenReplay(int mode, const std::string& path);
};

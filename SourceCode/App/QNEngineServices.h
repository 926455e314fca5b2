#pragma once

#include "QNServerServices.h"

// What the game-server client, the global packet handlers and the server manager ask of the rest
// of the engine and of the game, answered from the services the root has created. A question whose
// service does not exist yet keeps the base class's answer ("no such service").
class _QNEngineServices final : public _QNServerServices
{
public:
    bool GetGameServer(std::string& host, int& port) override;
    std::string GetTestUrl() override;

    int32_t GetPackListVersion() override;
    void CheckPackListVersion(int32_t version) override;
    std::string GetLanguageCode() override;
    int32_t GetCurrentGameMode() override;
    // The current online game's room-event operation.
    void DeliverRoomEvent(std::unique_ptr<_QNNetworkPacket> packet) override;
    bool IsBoardScreenCurrent() override;
    // The game's signed-in account.
    _QNMyPlayer* CreateSession(const _QNLoginAccount& account) override;
    void DeleteSession(_QNMyPlayer* session) override;

    void PostIntent(int32_t code) override;
    // The request's numbers and texts become the intent's words: the first number in word 0, then
    // the texts (owned copies, null-terminated), then the other numbers, then the packet (owned by
    // the intent until a handler takes it by zeroing its word). So an invitation carries id, name,
    // style, length and bet in words 0 to 4, a replay its mode and path, a game start its mode and
    // packet, a gallery item or a chest its packet in word 0.
    void PostPayloadIntent(_QNIntentRequest intent) override;
    bool HasGUIManager() override;
    int GetCurrentScreenKind() override;
    void SwitchScreen(int kind) override;
    bool IsWindowOpen(int type) override;
    void OpenWindow(int type, std::unique_ptr<_QNNetworkPacket> packet) override;
    void CloseWindow(int type) override;

    // Store processor.
    void BuyProduct(int32_t productNumber) override;
    void ResetStoreServerData() override;

    void SetServerTime(double seconds) override;
    void ResendTransactions() override;
    void SendInvitationKeys() override;
    void ClearSignals() override;
    void OpenReplay(int mode, const std::string& path) override;

    void PlaySound(const char* name) override;

    // Sign-in panel and the accounts a login answer offers.
    bool IsAuthorizationShown() override;
    void LogOutOfSocialNetworks() override;
    void PostRegistrationCandidates(int32_t status, const std::vector<_QNLoginCandidate>& players) override;
    // GUI manager: alerts and overlays.
    void HideBusyOverlay() override;
    void ShowNewVersionAlert(bool required) override;
    void SetConnectionState(int level) override;
    void ShowServerError(int kind) override;
    void CloseEverythingOnDisconnect() override;
    void ShowBusyOverlay(float seconds) override;
    void ShowMessageAlert(const _QNAlertRequest& alert) override;
    void ShowNotEnoughMoneyAlert(const std::string& text, int screenKind) override;
    void ShowUnconfirmedAccountAlert() override;
    void ShowToast(const std::string& text, const _QNColour& colour) override;
    // The one pulsing banner, the restart announcement, counts its seconds down.
    void ShowNotification(const _QNNotificationRequest& banner) override;
    void DestroyNotifications() override;
    // Both ask about the queued intent of their request: the invitation's comes right after this
    // call, the tournament's right before it.
    void ShowInvitationAlert(const _QNIntentRequest& invitation) override;
    void ShowTournamentStartedAlert(int32_t tournamentId) override;

    // The waiting-for-opponent window (the GUI manager's).
    bool IsAwaitingMatchWindowOpen() override;
    void OnOpponentFound(int32_t stake) override;
    void GiveAwaitingMatchData(std::unique_ptr<_QNNetworkPacket> packet) override;
    void ShowAwaitingMatchWindow(int mode, std::unique_ptr<_QNNetworkPacket> packet) override;
    void CloseAwaitingMatchWindow() override;

    // Communication manager: its channels for the client, and friend requests (packet 66) for
    // its global chat.
    void ResetChannels() override;
    std::vector<std::pair<int64_t, int32_t>> GetChannelsOfKind(int32_t mask) override;
    bool HasPersonalNotifications() override;
    void ApplyFriendRequest(const _QNFriendRequest& request) override;

    // Statistics store and windows.
    void StoreLastOnlineMatch(std::unique_ptr<_QNNetworkPacket> record) override;
    bool IsStatisticsWindowOpen() override;
    void ResetStatisticsWindow() override;

private:
    bool _invitationAlertDue = false;
};

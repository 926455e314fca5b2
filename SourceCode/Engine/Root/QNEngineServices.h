#pragma once

#include "QNServerServices.h"

// What the game-server client, the global packet handlers and the server manager ask of the rest
// of the engine, answered from the services the root has created. A question whose service does
// not exist yet keeps the base class's answer ("no such service").
class _QNEngineServices final : public _QNServerServices
{
public:
    bool GetGameServer(std::string& host, int& port) override;
    std::string GetTestUrl() override;

    int32_t GetPackListVersion() override;
    void CheckPackListVersion(int32_t version) override;
    std::string GetLanguageCode() override;
    int32_t GetCurrentGameMode() override;

    void PostIntent(int32_t code) override;
    bool HasGUIManager() override;
    int GetCurrentScreenKind() override;
    void SwitchScreen(int kind) override;
    bool IsWindowOpen(int type) override;
    void OpenWindow(int type, std::unique_ptr<_QNNetworkPacket> packet) override;
    void CloseWindow(int type) override;

    void SetServerTime(double seconds) override;
    void ResendTransactions() override;
    void ClearSignals() override;
    void OpenReplay(int mode, const std::string& path) override;

    void PlaySound(const char* name) override;

    // Sign-in panel and the accounts a login answer offers.
    bool IsAuthorizationShown() override;
    void LogOutOfSocialNetworks() override;
    void PostRegistrationCandidates(int32_t status, const std::vector<_QNLoginCandidate>& players) override;
};

/*
 * Declares, as overrides of _QNGameServices, the calls by which the game model reaches sound,
 * statistics, screens and alerts, so the model depends on the base class alone and not on the
 * managers behind it. The class declares no fields, so these calls share no state held here.
 */
#pragma once

#include "QNGameServices.h"

// What the game model asks of the engine, answered from the services the root has created.
class _QNEngineGameServices final : public _QNGameServices
{
public:
    std::string GetAppVersion() override;
    void CountGame(int counter) override;
    void WriteCrashReport(const std::string& text) override;
    void PlaySound(const char* name) override;
    void StopSound(const char* name) override;
    const _QNMyPlayer* GetSignedInPlayer() override;
    float GetServerTimeSince(float serverSeconds) override;
    void OnGameCreated() override;

    // Statistics store.
    bool HasStatisticsStore() override;
    void AddGame(int counters) override;
    void AddWin(int counters) override;
    void AddLoss(int counters) override;
    void AddPlayTime(int counters, float seconds) override;
    // The record comes as a unique_ptr: the caller gives it up with std::move and must not use it
    // after the call.
    void SetLastMatch(MatchKind kind, std::unique_ptr<_QNNetworkPacket> record) override;
    int GetFinishedMatchCount() override;
    void SetFinishedMatchCount(int count) override;
    void SaveStatistics() override;

    // GUI manager.
    bool IsAlertQueued() override;
    bool IsScreenShown(int kind) override;
    void SwitchScreen(int kind) override;
    void PostRestartIntent(int mode, bool positionEditor) override;
    void ShowNotEnoughMoneyAlert(const char* text) override;
    void ShowVoteAlert() override;
    void ShowPlayOnlineOffer() override;
    void HideChat() override;
    bool EnqueueAlert(_QNGameAlert alert) override;
    bool ShowMessageAlert(_QNGameAlert alert) override;
};

#pragma once

#include "QNGameServices.h"

// What the game model asks of the engine, answered from the services the root has created. The
// GUI manager's questions not answered here keep the base class's "no such service" answers.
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

    // Statistics store.
    bool HasStatisticsStore() override;
    void AddGame(int counters) override;
    void AddWin(int counters) override;
    void AddLoss(int counters) override;
    void AddPlayTime(int counters, float seconds) override;
    void SetLastMatch(MatchKind kind, std::unique_ptr<_QNNetworkPacket> record) override;
    int GetFinishedMatchCount() override;
    void SetFinishedMatchCount(int count) override;
    void SaveStatistics() override;
};

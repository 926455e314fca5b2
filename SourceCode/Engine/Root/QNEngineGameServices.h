#pragma once

#include "QNGameServices.h"

// What the game model asks of the engine, answered from the services the root has created. The
// statistics store and the GUI manager are not built yet: their questions keep the base class's
// "no such service" answers.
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
};

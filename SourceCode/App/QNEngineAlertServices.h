#pragma once

#include "QNAlertServices.h"

// What the GUI manager's alerts ask of the game, answered from the current game and the signed-in
// account.
class _QNEngineAlertServices final : public _QNAlertServices
{
public:
    bool IsLocalGameRunning() override;
    void SaveMatch() override;
    int GetSignedInLevel() override;
};

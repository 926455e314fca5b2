#pragma once

#include "QNBaseTrainLobbyPage.h"

// Lobby page 4: a match of two people sharing this device.
class _QNTrainTwoLobbyPage : public _QNBaseTrainLobbyPage
{
public:
    _QNTrainTwoLobbyPage();

    void Build() override;
};

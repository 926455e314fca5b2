#pragma once

#include "QNBaseTrainLobbyPage.h"

// Lobby page 4: a match of two people sharing this device, or, through the player search, on two
// nearby devices.
class _QNTrainTwoLobbyPage : public _QNBaseTrainLobbyPage
{
public:
    _QNTrainTwoLobbyPage();

    void Build() override;

    _QNGreenButton* GetSearchButton() const { return _searchButton; }

private:
    bool OnSearchTapped(_QNGUIComponent* sender);

    _QNGreenButton* _searchButton = nullptr;
};

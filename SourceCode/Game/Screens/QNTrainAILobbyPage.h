#pragma once

#include "QNBaseTrainLobbyPage.h"

// Lobby page 3: a match against the computer, with its level ("Novice" or "Apprentice").
class _QNTrainAILobbyPage : public _QNBaseTrainLobbyPage
{
public:
    _QNTrainAILobbyPage();

    void Build() override;

    _QNCheckBox* GetLevelBox(int tag) const { return _levelBoxes[tag]; }

protected:
    void AddLevelChoice() override;

private:
    void OnLevelChanged(void* box);

    _QNCheckBox* _levelBoxes[2] = {};
};

#pragma once

#include "MenuScene.h"

#include "QNBaseTrainLobbyPage.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNLobby.h"

#include <vector>

// What the game asks of the engine: the screen it switches to.
struct ScreenRequests : _QNGameServices
{
    std::vector<int> screens;
    void SwitchScreen(int kind) override { screens.push_back(kind); }
};

// The menu's engine opened on a training page of the lobby.
class TrainingScene : public MenuScene
{
public:
    explicit TrainingScene(bool tablet = false) : MenuScene(tablet) {}

    void SetUp() override
    {
        MenuScene::SetUp();
        InstallGameServices(&game);
    }
    void TearDown() override
    {
        DestroyGame();
        InstallGameServices(nullptr);
        MenuScene::TearDown();
    }

    // The menu, then the lobby on `page` (3 or 4), shown and settled.
    _QNBaseTrainLobbyPage* OpenPage(int page)
    {
        config._lobbyTab = page;
        _QNMenuScreen* menu = StartMenu();
        if (!menu)
            return nullptr;
        menu->SetState(_QNMenuScreen::kLobby);
        Wait(1.0f);
        return dynamic_cast<_QNBaseTrainLobbyPage*>(menu->GetLobby()->GetPage(page));
    }

    ScreenRequests game;
};

#pragma once

#include "../Panels/PanelScene.h"
#include "../ShownTexts.h"

#include "QNBoard.h"
#include "QNBoardScreen.h"
#include "QNBoardSound.h"
#include "QNStartNotification.h"

#include <string>
#include <vector>

// The board screen of a new match over a headless frame of a chosen size.
class ScreenScene : public PanelScene
{
public:
    explicit ScreenScene(int width = 569, int height = 320, bool tablet = false, int scale = 2)
        : PanelScene(width, height, tablet, scale)
    {
    }

    void SetUp() override
    {
        PanelScene::SetUp();
        _QNBoardSound::SetListener([this](const char* name, float, float) { boardSounds.emplace_back(name); });
    }
    void TearDown() override
    {
        _QNBoardSound::SetListener(nullptr);
        // Toasts are the manager's: it deletes them, not the layers.
        manager->DestroyToasts();
        for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
            gui.GetLayer(layer)->RemoveAllSubviews(true);
        screen = nullptr;
        PanelScene::TearDown();
    }

    // A new match of the mode and the board screen built for it with the stored arrangement.
    _QNBoardScreen* Open(int storedMode, int mode = _QNGameMode::Computer, int length = 3)
    {
        g_QNConfig->_uiMode = storedMode;
        NewGame(mode, _QNVariant::Backgammon, length);
        return Build();
    }
    // The board screen of the current game, as the GUI manager builds it.
    _QNBoardScreen* Build()
    {
        screen = new _QNBoardScreen;
        gui.Append(screen, kLayerScreen);
        screen->BuildUI();
        return screen;
    }

    // One more frame, drawn, compared with the reference picture of this folder; its texts are the
    // table's and read on what they are drawn on.
    ::testing::AssertionResult Pictured(const std::string& name, int maxBadPixels = 120)
    {
        Step();
        host->Render().Clear(0, 0, 0, 1);
        gui.Draw();
        ::testing::AssertionResult picture = host->Matches("Game/BoardScreen", name, 3, maxBadPixels);
        return picture ? ReadsWell(gui, host->Render()) : picture;
    }

    int BoardSounds(const std::string& name) const
    {
        int n = 0;
        for (const std::string& sound : boardSounds)
            n += sound == name ? 1 : 0;
        return n;
    }

    _QNBoardScreen* screen = nullptr;
    std::vector<std::string> boardSounds;
};

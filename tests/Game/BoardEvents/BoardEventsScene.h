#pragma once

#include "../Pieces/BoardScene.h"

#include "QNBasePlayer.h"
#include "QNBoardDice.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGameBusEvent.h"
#include "QNGameRound.h"
#include "QNRoundState.h"

#include <functional>
#include <string>
#include <vector>

// A board on a headless screen over a real game made by CreateGame: the bus, the GUI manager (for
// toasts) and frames that drive the game, the animations and the timers as the root does.
struct BoardEventsScene : PhoneBoard {
    void SetUp() override
    {
        PhoneBoard::SetUp();
        game.reset();  // the scene's bare game; tests make theirs with NewGame
        match = nullptr;
        g_QNEventBus = &eventBus;
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
        _QNBoardSound::SetStopListener([this](const char* name) { stopped.emplace_back(name); });
    }
    void TearDown() override
    {
        _QNBoardSound::SetStopListener(nullptr);
        manager.reset();  // its toasts first
        g_QNGUIManager = nullptr;
        for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
            gui.GetLayer(layer)->RemoveAllSubviews(true);
        board = nullptr;
        DestroyGame();
        PhoneBoard::TearDown();
        g_QNEventBus = nullptr;
    }

    // A game of the mode with its board; the match starts at once.
    _QNBoard* NewGame(int mode, int variant, bool editor = false)
    {
        g_QNConfig->_trainingVariant = variant;
        g_QNConfig->_matchLength = 5;
        EXPECT_NE(CreateGame(mode, nullptr, editor), nullptr);
        match = g_QNGame->GetMatch();
        match->_boardSkin = 1;
        MakeBoard();
        match->Start();
        return board;
    }

    // One frame as the root runs it, drawn only when asked.
    void Step(float dt = 1.0f / 60.0f, bool draw = false)
    {
        PlatformAdvanceVirtualClock(dt);
        if (g_QNGame != nullptr)
            g_QNGame->Update();
        animations.Update(dt);
        timers.Update(dt);
        gui.Update(dt);
        if (draw) {
            host->Render().Clear(0, 0, 0, 1);
            gui.Draw();
        }
    }
    void RunFor(float seconds)
    {
        for (float t = 0.0f; t + 1e-4f < seconds; t += 1.0f / 60.0f)
            Step();
    }
    bool RunUntil(const std::function<bool()>& done, float seconds = 10.0f)
    {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) {
            if (done())
                return true;
            Step();
        }
        return done();
    }

    _QNGameRound& Round() const { return *match->GetRound(); }
    float Clock() const { return g_QNGameTime->clock; }

    // Both opening dice as given (a for side 0), thrown by the people of a one-device game.
    void ThrowOpening(int a, int b)
    {
        ASSERT_TRUE(RunUntil([&] { return board->GetThrowButton(0)->_visible; }));
        for (int side = 0; side < 2; ++side) {
            Round().GetDice(side).ClearPresets();
            Round().GetDice(side).PushValue(side == 0 ? a : b);
        }
        ASSERT_TRUE(Round().RequestThrow(0));
        ASSERT_TRUE(Round().RequestThrow(1));
    }

    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> texts;
        for (const _QNGUITextBox* toast : manager->GetToasts())
            texts.emplace_back(toast->GetText() != nullptr ? toast->GetText() : "");
        return texts;
    }

    _QNEventBus eventBus;
    std::unique_ptr<_QNGUIManager> manager;
    std::vector<std::string> stopped;
};

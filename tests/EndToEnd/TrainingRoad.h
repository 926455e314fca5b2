#pragma once
// What the roads share: choosing on the training page and playing a whole match against the
// computer by mouse, the human taking the first legal sequence of each throw.

#include "AppDelegate.h"
#include "BoardHands.h"
#include "QNBoard.h"
#include "QNBoardChip.h"
#include "QNBoardGeometry.h"
#include "QNBoardScreen.h"
#include "QNCheckBox.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNEventQueue.h"
#include "QNFinishNotification.h"
#include "QNGUIVBox.h"
#include "QNGameRound.h"
#include "QNMatch.h"
#include "QNMenuScreen.h"
#include "QNScreenFactory.h"
#include "QNTrainAILobbyPage.h"
#include "QNTurnStep.h"
#include "ScriptWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

// A fresh home for one run of the game, of its own: runs from two build trees may overlap.
inline std::string FreshHome(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_road_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder for the road: " + pattern);
    return pattern;
}

// Plays a road in this process: the game in the home, silent, headless and seeded, on the phone at
// its smallest scale (a road is long and every frame is drawn). The run's exit status.
inline int RunInProcess(AppDelegate& app, ScriptedInput::Driver& road, const std::string& home, uint32_t seed,
                        const std::string& link = "")
{
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    setenv("ALSOFT_DRIVERS", "null", 1);
    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    options.seed = seed;
    options.driver = &road;
    options.device = "phone";
    options.scale = 1;
    options.link = link;
    return app.Run(options, &_QNCoreRoot::Create);
}

class TrainingRoad : public ScriptWriter
{
public:
    using ScriptWriter::ScriptWriter;

protected:
    // Scrolls the page until the component sits inside the screen, by dragging the page's rows.
    bool Reveal(_QNBaseTrainLobbyPage* page, _QNGUIComponent* component)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            float x = 0, y = 0;
            Centre(component, x, y);
            const float bottom = _QNGUIComponent::ScreenHeight() - 30.0f;
            if (component->TakesPartInInput() && y > 60.0f && y < bottom)
                return true;
            // The scroll's left margin holds no control that would take the touch for itself.
            const float px = page->GetScroll()->GetBounds()[0] + 4.0f;
            const float by = y > bottom ? std::max(60.0f, bottom - (y - bottom) - 40.0f) : y;
            // Held still before the release, the page keeps no speed and rests on whole pixels,
            // where the window road's slow steps can bring it too. The hold comes out of the wait
            // after the drag: the frames before the match stay as many, and so does the match.
            constexpr int kHold = 30;
            Drag(px, y > bottom ? bottom : 80.0f, px, y > bottom ? by : 80.0f + (80.0f - y) + 40.0f, 30, kHold);
            Frames(60 - kHold);
        }
        return Fail("could not scroll to a row of the training page");
    }

    // Brings a check box to the wanted state with a tap (nothing when it is there already).
    bool Choose(_QNBaseTrainLobbyPage* page, _QNCheckBox* box, bool checked)
    {
        if (!box)
            return Fail("a training choice is missing");
        if (!box->_visible || box->IsChecked() == checked)
            return true;
        if (!Reveal(page, box) || !Tap(box, "a training choice"))
            return false;
        Frames(20);
        return box->IsChecked() == checked || Fail("a training choice did not take the tap");
    }

    // The human plays side 0 by mouse until the finish notification is up; the computer plays side 1.
    bool PlayMatch()
    {
        constexpr int kMostFrames = 60 * 60 * 30;
        for (int frame = 0; frame < kMostFrames; ++frame)
        {
            _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
            if (!screen)
                return Fail("the board screen went away during the match");
            if (screen->GetFinishNotification() && screen->GetFinishNotification()->_visible)
                return true;
            if (!Act(*screen->GetBoard()))
                Frames(1);
        }
        return Fail("the match did not end within half an hour of game time");
    }

    static bool Shows(const _QNGUIComponent* button)
    {
        return button && button->_visible && button->GetAlpha() >= 255.0f && button->TakesPartInInput();
    }

    // One thing the human would do now; false when there is nothing to do this frame.
    bool Act(_QNBoard& board)
    {
        _QNMatch* match = GetCurrentMatch();
        _QNGameRound* round = match ? match->GetRound() : nullptr;
        if (!round)
            return false;
        if (round->GetTurnStep() != _QNTurnStep::ThrowRequested && Shows(board.GetThrowButton(0)))
        {
            // The window road waits for this picture before its first throw: the countdown has
            // gone, the opening die rests and the button takes taps.
            if (!_throwShown && !_throwShot.empty())
            {
                _throwShown = true;
                Frames(60);
                return Shot(_throwShot);
            }
            return Tap(board.GetThrowButton(0), "the throw button");
        }
        if (Shows(board.GetEndTurnButton()))
            return Tap(board.GetEndTurnButton(), "the end-turn button");
        if (round->GetSideToMove() != 0 ||
            (round->GetTurnStep() != _QNTurnStep::MovesKnown && round->GetTurnStep() != _QNTurnStep::Moving) ||
            Busy(board, *match))
            return false;
        const _QNMove* next = hands::NextMove(*round);
        if (!next)
            return false;
        if (!_boardShown)
        {
            // The human's first throw, before any checker moves.
            _boardShown = true;
            if (!_firstMoveShot.empty())
            {
                Frames(30);
                return Shot(_firstMoveShot);
            }
        }
        const int variant = match->_variant;
        const int from = BoardPointForSide(next->from, 0, variant);
        const int to = BoardPointForSide(next->to, 0, variant);
        _QNBoardChip* checker = hands::TopChecker(board, from);
        if (!checker)
            return Fail("no checker of the human's on point " + std::to_string(from));
        float x = 0, y = 0;
        Centre(checker, x, y);
        float tx = 0, ty = 0;
        hands::Spot(board, to, tx, ty);
        Drag(x, y, tx, ty, 10);
        Frames(2);
        return true;
    }

    static bool Busy(const _QNBoard& board, const _QNMatch& match)
    {
        for (const _QNBoardChip* checker : board.GetCheckers())
            if (checker->IsMoving())
                return true;
        return !match.GetEventQueue().GetPending().empty();
    }

    bool _throwShown = false;
    bool _boardShown = false;
    std::string _throwShot;      // the shot taken before the human's first throw; none when empty
    std::string _firstMoveShot;  // the shot taken at the human's first throw; none when empty

    static int MenuState()
    {
        _QNMenuScreen* menu = GetMenuScreen();
        return menu ? menu->GetState() : -1;
    }
};

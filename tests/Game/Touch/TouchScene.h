#pragma once

#include "../Panels/PanelScene.h"

#include "QNBoard.h"
#include "QNBoardChip.h"
#include "QNBoardGeometry.h"
#include "QNBoardSound.h"
#include "QNChipMoveEvent.h"
#include "QNContentCatalog.h"
#include "QNFileManager.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGameDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// A sound request the board made.
struct TouchSound {
    std::string name;
    float rate;
    float volume;
};

// A match on a bare screen with its board (PanelScene) at a device profile, with the catalog, a
// recorder of the board's sounds, and the mouse as the single touch, entering through the input
// manager as the window's mouse does.
class TouchScene : public PanelScene
{
public:
    TouchScene(int width = 569, int height = 320, bool tablet = false, int scale = 2)
        : PanelScene(width, height, tablet, scale), _tablet(tablet)
    {
    }

    void SetUp() override
    {
        PanelScene::SetUp();
        OverrideDeviceClassFlags(_tablet ? 0x4u : 0x2u);
        fileManager = std::make_unique<_QNFileManager>();
        g_QNFileManager = fileManager.get();
        catalog = std::make_unique<_QNContentCatalog>();
        catalog->LoadItems();
        g_QNContentCatalog = catalog.get();
        _QNBoardSound::SetListener([this](const char* name, float rate, float volume) {
            sounds.push_back({name, rate, volume});
        });
    }

    void TearDown() override
    {
        _QNBoardSound::SetListener(nullptr);
        DestroyBoard();
        // The toasts go while their layer still holds them.
        if (manager)
            manager->DestroyToasts();
        PanelScene::TearDown();
        g_QNContentCatalog = nullptr;
        catalog.reset();
        g_QNFileManager = nullptr;
        fileManager.reset();
        ClearDeviceClassFlagsOverride();
    }

    // The board of the current match on the screen layer at the screen's top left.
    _QNBoard* MakeBoard()
    {
        board = new _QNBoard(&Match());
        gui.Append(board, kLayerScreen);
        return board;
    }
    void DestroyBoard()
    {
        if (board == nullptr)
            return;
        board->RemoveFromParent();
        delete board;
        board = nullptr;
    }

    void Run(float seconds) { RunFor(seconds); }
    bool RunUntilTrue(const std::function<bool()>& done, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame) {
            if (done())
                return true;
            Step();
        }
        return done();
    }

    // The mouse: button 1 pressed, moved and released at points of the screen.
    void Press(float x, float y) { Mouse(kTouchBegan, x, y); }
    void Drag(float x, float y) { Mouse(kTouchMoved, x, y); }
    void Release() { Mouse(kTouchEnded, _mouse[0], _mouse[1]); }
    void Click(float x, float y)
    {
        Press(x, y);
        Release();
    }
    void Mouse(int phase, float x, float y)
    {
        _mouse[0] = x;
        _mouse[1] = y;
        if (input.OnTouch(phase, &finger, x, y))
            input.DispatchTouches(phase);
    }

    // The checker on top of a place's stack (side 0's numbering), or null.
    _QNBoardChip* TopChecker(int side, int place) const
    {
        _QNBoardChip* top = nullptr;
        for (_QNBoardChip* checker : board->GetCheckers())
            if (checker->_side == side && checker->GetPoint() == place &&
                (top == nullptr || checker->GetStackOffset() > top->GetStackOffset()))
                top = checker;
        return top;
    }
    static _QNPoint Centre(const _QNGUIComponent* component)
    {
        const float* b = component->GetBounds();
        return {(b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f};
    }
    // A spot in the middle of a point's column, near its first slot (side 0's numbering).
    _QNPoint PointSpot(int point) const
    {
        const _QNBoardMetrics& m = _QNBoardMetrics::Current();
        const _QNPoint anchor = GetPointAnchor(0, point, 0.0f);
        const float* b = board->GetBounds();
        return {b[0] + anchor.x + m.column / 2.0f, b[1] + anchor.y + m.checker / 2.0f};
    }
    // Presses a checker, drags it in steps to (x, y) and lets go there.
    void DragTo(const _QNBoardChip* checker, _QNPoint to)
    {
        const _QNPoint from = Centre(checker);
        Press(from.x, from.y);
        for (int i = 1; i <= 4; ++i)
            Drag(from.x + (to.x - from.x) * static_cast<float>(i) / 4.0f,
                 from.y + (to.y - from.y) * static_cast<float>(i) / 4.0f);
        Release();
    }

    // The checker-move events waiting in the match's queue.
    std::vector<_QNMove> QueuedMoves() const
    {
        std::vector<_QNMove> moves;
        for (_QNBaseGameEvent* event : Match().GetEventQueue().GetPending())
            if (event->_kind == _QNGameEventKind::ChipMove)
                for (const _QNMove& move : static_cast<_QNChipMoveEvent*>(event)->_moves)
                    moves.push_back(move);
        return moves;
    }
    int SoundCount(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(sounds.begin(), sounds.end(), [&](const TouchSound& sound) {
            return sound.name.compare(0, prefix.size(), prefix) == 0;
        }));
    }
    // The texts of the toasts on the screen.
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> texts;
        for (const _QNGUITextBox* toast : manager->GetToasts())
            texts.push_back(toast->GetText() != nullptr ? toast->GetText() : "");
        return texts;
    }

    std::unique_ptr<_QNFileManager> fileManager;
    std::unique_ptr<_QNContentCatalog> catalog;
    _QNBoard* board = nullptr;
    std::vector<TouchSound> sounds;

private:
    bool _tablet;
    float _mouse[2] = {0.0f, 0.0f};
};

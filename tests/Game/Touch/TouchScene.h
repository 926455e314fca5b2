#pragma once

#include "../Match/MatchFixture.h"

#include "QNBoard.h"
#include "QNBoardChip.h"
#include "QNBoardGeometry.h"
#include "QNBoardSound.h"
#include "QNChipMoveEvent.h"
#include "QNContentCatalog.h"
#include "QNFileManager.h"
#include "QNFont.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGameDevice.h"
#include "QNGameMode.h"
#include "QNInputManager.h"
#include "QNTouchPhase.h"
#include "QNVariant.h"
#include "SceneHost.h"
#include "TiXml.h"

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

// A match on a bare screen with its board: the game model with recorded services (GameTest), a
// started GUI root over a headless frame at a device profile, the catalog, a GUI manager for
// toasts, a recorder of the board's sounds, and the mouse as the single touch, entering through
// the input manager as the window's mouse does.
class TouchScene : public fixtures::GameTest
{
public:
    TouchScene(int width = 569, int height = 320, bool tablet = false, int scale = 2)
        : _width(width), _height(height), _tablet(tablet), _scale(scale)
    {
    }

    void SetUp() override
    {
        fixtures::GameTest::SetUp();
        OverrideDeviceClassFlags(_tablet ? 0x4u : 0x2u);
        host = std::make_unique<SceneHost>(_width, _height, _tablet, _scale);
        ASSERT_TRUE(host->Ok()) << host->Error();
        const std::string suffix = "~" + std::to_string(host->Render().PixelWidth() / _width) + "x.xml";
        host->Textures().LoadAtlas(("atlas_ui_font" + suffix).c_str(), 1);
        host->Textures().LoadAtlas(("atlas_ui_outline" + suffix).c_str(), 1);
        TiXmlDocument glyphs;
        ASSERT_TRUE(glyphs.LoadFile((SceneHost::AssetDir() + "/ui_glyph_data.xml").c_str()) && glyphs.RootElement());
        LoadFontsFrom(*glyphs.RootElement(), 1);
        fileManager = std::make_unique<_QNFileManager>();
        g_QNFileManager = fileManager.get();
        catalog = std::make_unique<_QNContentCatalog>();
        catalog->LoadItems();
        g_QNContentCatalog = catalog.get();
        g_QNInputManager = &input;
        g_QNGUI = &gui;
        g_QNGUIAnimationManager = &animations;
        gui.Start(static_cast<float>(_width), static_cast<float>(_height), 1);
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
        _QNBoardSound::SetListener([this](const char* name, float rate, float volume) {
            sounds.push_back({name, rate, volume});
        });
    }

    void TearDown() override
    {
        _QNBoardSound::SetListener(nullptr);
        DestroyBoard();
        // The manager takes its toasts with it while they still stand on their layer.
        manager.reset();
        g_QNGUIManager = nullptr;
        for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
            gui.GetLayer(layer)->RemoveAllSubviews(true);
        g_QNGUI = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        fixtures::GameTest::TearDown();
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

    // The root's frame: the game on its stopwatch, timers, animations and layers.
    void Step(float dt = kFrame)
    {
        PlatformAdvanceVirtualClock(dt);
        if (g_QNGame != nullptr)
            g_QNGame->Update();
        g_QNTimerManager->Update(dt);
        animations.Update(dt);
        gui.Update(dt);
    }
    void Run(float seconds)
    {
        for (float t = 0.0f; t + kFrame / 2 < seconds; t += kFrame)
            Step();
    }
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

    std::unique_ptr<SceneHost> host;
    std::unique_ptr<_QNFileManager> fileManager;
    std::unique_ptr<_QNContentCatalog> catalog;
    _QNInputManager input;
    _QNGUIAnimationManager animations;
    _QNGUI gui;
    std::unique_ptr<_QNGUIManager> manager;
    _QNBoard* board = nullptr;
    std::vector<TouchSound> sounds;
    char finger = 0;

private:
    int _width, _height;
    bool _tablet;
    int _scale;
    float _mouse[2] = {0.0f, 0.0f};
};

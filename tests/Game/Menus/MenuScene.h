#pragma once

#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNFont.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNInputManager.h"
#include "QNIntent.h"
#include "QNMenuScreen.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNScreenFactory.h"
#include "QNTimerManager.h"
#include "QNTouchPhase.h"
#include "SceneHost.h"
#include "TiXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The sign-in panel as the menu sees it, recorded.
struct FakeAuthorization : _QNMenuSignIn
{
    int shows = 0, hides = 0;
    bool shown = false;
    void Show() override
    {
        ++shows;
        shown = true;
    }
    void Hide() override
    {
        ++hides;
        shown = false;
    }
    bool IsShown() const override { return shown; }
};

// The GUI side of a headless engine with the game's own screens: animations, input, the options,
// the sprite fonts, the GUI root over a phone (569 x 320) or a tablet (1366 x 768) screen and the
// GUI manager. The timers and the event bus are the fixture's.
class MenuGui
{
public:
    explicit MenuGui(bool tablet)
        : host(tablet ? 1366 : 569, tablet ? 768 : 320, tablet, 1), width(tablet ? 1366 : 569),
          height(tablet ? 768 : 320)
    {
    }

    void Start()
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        ASSERT_TRUE(host.LoadBakedFonts());
        // A documents folder of the test's own, unless the fixture brought its file layer.
        if (!g_QNFileManager)
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "velmora-menu-XXXXXX").string();
            ASSERT_NE(mkdtemp(pattern.data()), nullptr);
            folder = pattern;
            setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
            setenv("VELMORA_CACHE_DIR", (folder + "/cache").c_str(), 1);
            files = std::make_unique<_QNFileManager>();
            g_QNFileManager = files.get();
        }
        g_QNRandom = &random;
        g_QNGUIAnimationManager = &animations;
        g_QNInputManager = &input;
        g_QNConfig = &config;
        // Tests that start with the automatic sign-in ask for it.
        config._autoLogin = false;
        gui.emplace();
        g_QNGUI = &*gui;
        gui->Start(static_cast<float>(width), static_cast<float>(height), 1.0f);
        RegisterGameScreens();
        _QNMenuScreen::SetAuthorization(&authorization);
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
    }

    void Stop()
    {
        manager.reset();
        g_QNGUIManager = nullptr;
        _QNMenuScreen::SetAuthorization(nullptr);
        for (int kind : {0, 1, 2, 3, 4, 7})
            _QNGUIManager::SetScreenFactory(kind, nullptr);
        delete TakePendingIntent();
        gui.reset();
        g_QNGUI = nullptr;
        g_QNConfig = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNRandom = nullptr;
        if (files)
        {
            g_QNFileManager = nullptr;
            files.reset();
            unsetenv("VELMORA_DATA_DIR");
            unsetenv("VELMORA_CACHE_DIR");
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }

    // A new manager in place of the old one (a fresh start of the screens).
    void Restart()
    {
        manager.reset();
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
    }

    // The animations and the layers advance (the fixture moves the clocks and the timers).
    void Step(float dt)
    {
        animations.Update(dt);
        gui->Update(dt);
    }
    void Draw()
    {
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
    }
    // Laid out again without time passing, then drawn.
    void Redraw()
    {
        gui->Update(0);
        Draw();
    }
    std::vector<_QNGUIComponent*> Layers()
    {
        std::vector<_QNGUIComponent*> layers;
        for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
            layers.push_back(gui->GetLayer(layer));
        return layers;
    }

    void Key(int code) { input.OnKey(code); }
    void Tap(float x, float y)
    {
        if (input.OnTouch(kTouchBegan, &finger, x, y))
            input.DispatchTouches(kTouchBegan);
        if (input.OnTouch(kTouchEnded, &finger, x, y))
            input.DispatchTouches(kTouchEnded);
    }
    // Taps the middle of a component as the player would.
    void TapOn(const _QNGUIComponent* component)
    {
        const float* b = component->GetBounds();
        Tap((b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f);
    }
    std::vector<std::uint64_t> QueuedCodes() const
    {
        std::vector<std::uint64_t> codes;
        for (std::size_t i = 0; i < manager->GetIntentCount(); ++i)
            codes.push_back(manager->GetIntent(i)->GetCode());
        return codes;
    }

    SceneHost host;
    int width, height;
    std::string folder;
    std::unique_ptr<_QNFileManager> files;
    _QNRandom random{7};
    _QNGUIAnimationManager animations;
    _QNInputManager input;
    _QNConfig config;
    FakeAuthorization authorization;
    std::optional<_QNGUI> gui;
    std::unique_ptr<_QNGUIManager> manager;
    char finger = 0;
};

// The menu's engine on its own: a virtual clock, the timers and the event bus around the GUI.
class MenuScene : public ::testing::Test
{
public:
    explicit MenuScene(bool tablet = false) : ui(tablet), config(ui.config), manager(ui.manager), authorization(ui.authorization), gui(ui.gui) {}

    void SetUp() override
    {
        PlatformEnableVirtualClock(1800000000);
        g_QNTimerManager = &timers;
        g_QNEventBus = &bus;
        ui.Start();
    }

    void TearDown() override
    {
        ui.Stop();
        g_QNEventBus = nullptr;
        g_QNTimerManager = nullptr;
        PlatformDisableVirtualClock();
    }

    // Frames of dt seconds as the root runs them: timers, animations, then the layers.
    void Frames(int count, float dt = 0.05f)
    {
        for (int i = 0; i < count; ++i)
        {
            PlatformAdvanceVirtualClock(dt);
            timers.Update(dt);
            ui.Step(dt);
        }
    }
    // Runs the clock on for `seconds`.
    void Wait(float seconds, float dt = 0.05f) { Frames(static_cast<int>(seconds / dt + 0.5f), dt); }

    // Starts the manager on the menu and lets the switch finish.
    _QNMenuScreen* StartMenu()
    {
        manager->SwitchScreen(kScreenMenu);
        Wait(1.0f);
        return GetMenuScreen();
    }

    void Key(int code) { ui.Key(code); }
    void TapOn(const _QNGUIComponent* component) { ui.TapOn(component); }
    std::vector<std::uint64_t> QueuedCodes() const { return ui.QueuedCodes(); }

    _QNTimerManager timers;
    _QNEventBus bus;
    MenuGui ui;
    _QNConfig& config;
    std::unique_ptr<_QNGUIManager>& manager;
    FakeAuthorization& authorization;
    std::optional<_QNGUI>& gui;
};

#pragma once

#include "QNConfig.h"
#include "QNEventBus.h"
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

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The sign-in panel as the menu sees it, recorded.
struct FakeAuthorization : _QNAuthorization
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

// A headless engine around the GUI manager with the game's own screens: timers, animations, input,
// the event bus, the options, the sprite fonts and the GUI root over a phone (569 x 320) or a
// tablet (1366 x 768) screen.
class MenuScene : public ::testing::Test
{
public:
    explicit MenuScene(bool tablet = false)
        : host(tablet ? 1366 : 569, tablet ? 768 : 320, tablet, 1), _width(tablet ? 1366 : 569),
          _height(tablet ? 768 : 320)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        const std::string suffix = "~" + std::to_string(host.Render().PixelWidth() / _width) + "x.xml";
        host.Textures().LoadAtlas(("atlas_ui_font" + suffix).c_str(), 1);
        host.Textures().LoadAtlas(("atlas_ui_outline" + suffix).c_str(), 1);
        TiXmlDocument glyphs;
        ASSERT_TRUE(glyphs.LoadFile((SceneHost::AssetDir() + "/ui_glyph_data.xml").c_str()) && glyphs.RootElement());
        LoadFontsFrom(*glyphs.RootElement(), 1);
        PlatformEnableVirtualClock(1800000000);
        g_QNTimerManager = &timers;
        g_QNRandom = &random;
        g_QNGUIAnimationManager = &animations;
        g_QNInputManager = &input;
        g_QNEventBus = &bus;
        g_QNConfig = &config;
        // Tests that start with the automatic sign-in ask for it.
        config._autoLogin = false;
        gui.emplace();
        g_QNGUI = &*gui;
        gui->Start(static_cast<float>(_width), static_cast<float>(_height), 1.0f);
        RegisterGameScreens();
        _QNMenuScreen::SetAuthorization(&authorization);
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
    }

    void TearDown() override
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
        g_QNEventBus = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNTimerManager = nullptr;
        g_QNRandom = nullptr;
        PlatformDisableVirtualClock();
    }

    // Frames of dt seconds as the root runs them: timers, animations, then the layers.
    void Frames(int count, float dt = 0.05f)
    {
        for (int i = 0; i < count; ++i)
        {
            PlatformAdvanceVirtualClock(dt);
            timers.Update(dt);
            animations.Update(dt);
            gui->Update(dt);
        }
    }
    // Runs the clock on for `seconds`.
    void Wait(float seconds, float dt = 0.05f) { Frames(static_cast<int>(seconds / dt + 0.5f), dt); }
    void Draw()
    {
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
    }

    // Starts the manager on the menu and lets the switch finish.
    _QNMenuScreen* StartMenu()
    {
        manager->SwitchScreen(kScreenMenu);
        Wait(1.0f);
        return GetMenuScreen();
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
    _QNTimerManager timers;
    _QNRandom random{7};
    _QNGUIAnimationManager animations;
    _QNInputManager input;
    _QNEventBus bus;
    _QNConfig config;
    FakeAuthorization authorization;
    std::optional<_QNGUI> gui;
    std::unique_ptr<_QNGUIManager> manager;
    char finger = 0;

private:
    int _width, _height;
};

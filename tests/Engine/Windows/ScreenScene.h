/*
 * Runs a GUI manager without a real application and records what it does to its screens. SetUp
 * publishes the services through their globals, starts the GUI root and registers factories that
 * make fake screens; TearDown undoes this with the manager first and the services last. The fake
 * screens find the running test through a static pointer and append their events to its log, which
 * tests compare as one string. Time moves only when a test asks for frames, so animations and
 * switches can be checked at a chosen step.
 */
#pragma once

#include "QNBaseScreen.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNInputManager.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNIntent.h"
#include "QNTimerManager.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the manager asks of the application root, recorded.
struct RecordingScreenHost : _QNScreenHost
{
    int finishInits = 0;
    // Every call is kept in order, so a test can check repeated requests as well as the last
    // state.
    std::vector<bool> clamps;
    void FinishInit() override { ++finishInits; }
    void SetClamped(bool clamped) override { clamps.push_back(clamped); }
    // False until the first SetClamped call, then whatever the last one asked for.
    bool Clamped() const { return !clamps.empty() && clamps.back(); }
};

// The engine around a GUI manager, headless: timers, animations, input, the GUI root over a
// screen (by default 240 x 150 of a 1x tablet), and fake screens of every kind that write what
// happens to them into a shared log as "name:event".
class ScreenScene : public ::testing::Test
{
public:
    // Factories are plain functions without arguments, so fake screens reach their test through
    // this pointer. TearDown clears it last, since a screen still writes to the log while it is
    // deleted.
    static ScreenScene* current;

    explicit ScreenScene(int width = 240, int height = 150, bool tablet = true, int scale = 1)
        : host(width, height, tablet, scale), _width(width), _height(height), _scale(scale)
    {
    }

    // Screen kinds whose screens start not ready, and what screens do with an intent.
    bool notReady[8] = {};
    std::function<void(int kind, _QNIntent*)> onIntent;
    // Kinds whose screens show a picture.
    bool withPicture[8] = {};
    std::vector<std::string> log;
    // Screens constructed and not yet deleted, oldest first; the list does not own them.
    std::vector<_QNBaseScreen*> alive;

    static const char* Name(int kind)
    {
        static const char* names[] = {"menu", "help", "gallery", "board", "shop", "?", "?", "launch"};
        return kind >= 0 && kind < 8 ? names[kind] : "?";
    }

    class FakeScreen : public _QNBaseScreen
    {
    public:
        explicit FakeScreen(int kind) : _kind(kind)
        {
            // Read once, at construction, so a test has to set notReady before the switch that
            // makes the screen.
            _ready = !current->notReady[kind];
            Note("new");
            current->alive.push_back(this);
        }
        ~FakeScreen() override
        {
            Note("delete");
            std::erase(current->alive, this);
        }
        void BuildUI() override
        {
            Note("build");
            static const float colours[8][3] = {{31, 77, 58}, {74, 144, 217}, {224, 165, 38}, {91, 58, 30},
                                                {140, 47, 47}, {0, 0, 0},     {0, 0, 0},     {60, 74, 92}};
            SetBackgroundColor(colours[_kind][0], colours[_kind][1], colours[_kind][2], 255);
            if (current->withPicture[_kind])
            {
                auto* picture = new _QNGUIImage();
                picture->_useAtlas = false;
                picture->SetImage("test_checker.png");
                // The size is taken from the image, so SetImage has to come first.
                picture->SizeToImage();
                picture->SetPosition(10, 10);
                AddSubview(picture);
            }
        }
        void OnShow() override { Note("show"); }
        void OnShown() override
        {
            _QNBaseScreen::OnShown();
            Note("shown");
        }
        void OnLeave() override
        {
            _QNBaseScreen::OnLeave();
            Note("leave");
        }
        void OnReplace(int next) override { Note(("replace " + std::to_string(next)).c_str()); }
        void HandleIntent(_QNIntent* intent) override
        {
            _QNBaseScreen::HandleIntent(intent);
            // The prefix takes 9 characters, a 64-bit code at most 16 hex digits and the
            // terminator 1: 26 of the 40 bytes.
            char text[40];
            std::snprintf(text, sizeof text, "intent 0x%llx", static_cast<unsigned long long>(intent->GetCode()));
            // Logged before the test's handler runs, so an intent the handler posts appears after
            // this one.
            Note(text);
            if (current->onIntent)
                current->onIntent(_kind, intent);
        }
        bool HidesLoadingContent() override { return _kind == kScreenLaunch; }

        int Kind() const { return _kind; }

    private:
        void Note(const char* event) { current->log.push_back(std::string(Name(_kind)) + ":" + event); }
        int _kind;
    };

    // One function for each kind, because a factory is not told which screen to make.
    template <int Kind>
    static _QNBaseScreen* Make()
    {
        return new FakeScreen(Kind);
    }

    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        current = this;
        // Button tap guards read the engine clock: frames move it.
        PlatformEnableVirtualClock(PlatformWallClock());
        g_QNTimerManager = &timers;
        g_QNRandom = &random;
        g_QNGUIAnimationManager = &animations;
        g_QNInputManager = &input;
        // The root is constructed here and not with the fixture, so the services are already in
        // their globals when it is created and started.
        gui.emplace();
        g_QNGUI = &*gui;
        gui->Start(static_cast<float>(_width), static_cast<float>(_height), static_cast<float>(_scale));
        _QNGUIManager::SetScreenFactory(kScreenMenu, &Make<kScreenMenu>);
        _QNGUIManager::SetScreenFactory(kScreenHelp, &Make<kScreenHelp>);
        _QNGUIManager::SetScreenFactory(kScreenGallery, &Make<kScreenGallery>);
        _QNGUIManager::SetScreenFactory(kScreenBoard, &Make<kScreenBoard>);
        _QNGUIManager::SetScreenFactory(kScreenShop, &Make<kScreenShop>);
        _QNGUIManager::SetScreenFactory(kScreenLaunch, &Make<kScreenLaunch>);
        manager = std::make_unique<_QNGUIManager>(&root);
        g_QNGUIManager = manager.get();
    }
    void TearDown() override
    {
        // The manager goes while the layers, the services and the current pointer still exist for
        // what it deletes. A test may have reset it already; a second reset does nothing.
        manager.reset();
        g_QNGUIManager = nullptr;
        // Factories are static and would outlast this test; these are the kinds SetUp registered.
        for (int kind : {0, 1, 2, 3, 4, 7})
            _QNGUIManager::SetScreenFactory(kind, nullptr);
        // A parked intent waits outside the manager and would reach the next test. With none
        // parked this deletes null, which does nothing.
        delete TakePendingIntent();
        // The layers go with the root, after the manager, as at shutdown.
        gui.reset();
        g_QNGUI = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNTimerManager = nullptr;
        g_QNRandom = nullptr;
        PlatformDisableVirtualClock();
        current = nullptr;
    }

    // Frames of 0.01 s as the root runs them: timers, animations, then the layers.
    void Frames(int count, float dt = 0.01f)
    {
        for (int i = 0; i < count; ++i)
        {
            // The clock moves first, so code that reads it during the updates sees the time at the
            // end of this step. Frames(100) is one second.
            PlatformAdvanceVirtualClock(dt);
            timers.Update(dt);
            animations.Update(dt);
            gui->Update(dt);
        }
    }
    std::string Log() const
    {
        // Entries are joined in order, as in "menu:new, menu:build"; an empty log gives an empty
        // string.
        std::string text;
        for (const std::string& entry : log)
            text += (text.empty() ? "" : ", ") + entry;
        return text;
    }
    std::string TakeLog()
    {
        // Emptying the log lets the next check list just the events that came after this one.
        std::string text = Log();
        log.clear();
        return text;
    }
    _QNGUIComponent* Layer(int index) { return gui->GetLayer(index); }
    bool OnLayer(int index, const _QNGUIComponent* component)
    {
        // Only direct children are compared, and the first null from GetSubview ends the loop.
        for (int i = 0; _QNGUIComponent* child = Layer(index)->GetSubview(i); ++i)
            if (child == component)
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the manager would go before the root, and the
    // root before the services, even without TearDown.
    SceneHost host;
    _QNTimerManager timers;
    _QNRandom random{7};  // sparkles of tabs
    _QNGUIAnimationManager animations;
    _QNInputManager input;
    RecordingScreenHost root;
    std::optional<_QNGUI> gui;
    std::unique_ptr<_QNGUIManager> manager;

private:
    int _width, _height, _scale;
};

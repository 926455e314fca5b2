#pragma once

#include "QNFont.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNInputManager.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "QNTimerManager.h"
#include "QNTouchPhase.h"
#include "SceneHost.h"
#include "TiXml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A started GUI root over a headless screen with the engine services widgets lean on: input, the
// animation and timer managers, the device's sprite fonts, a seeded engine generator and a virtual
// clock that frames advance.
struct WidgetScene : ::testing::Test
{
    explicit WidgetScene(int width = 320, int height = 200, bool tablet = true, int scale = 1)
        : host(std::make_unique<SceneHost>(width, height, tablet, scale)), screen{width, height}
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(host->Ok()) << host->Error();
        // The fonts as the GUI root loads them from the packaged pack.
        ASSERT_TRUE(host->LoadBakedFonts());
        PlatformEnableVirtualClock(1800000000);
        g_QNRandom = &random;
        g_QNInputManager = &input;
        g_QNGUI = &gui;
        g_QNGUIAnimationManager = &animations;
        g_QNTimerManager = &timers;
        gui.Start(static_cast<float>(screen[0]), static_cast<float>(screen[1]), 1);
    }

    void TearDown() override
    {
        // The components go while the services they call are still there.
        for (int layer = 0; layer < _QNGUI::kLayerCount; ++layer)
            gui.GetLayer(layer)->RemoveAllSubviews(true);
        g_QNGUI = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNTimerManager = nullptr;
        g_QNRandom = nullptr;
        PlatformDisableVirtualClock();
    }

    // Adds a component on the window layer.
    template <typename Component>
    Component* Add(Component* component)
    {
        gui.Append(component, kLayerDialog);
        return component;
    }

    // One frame of `seconds`: the clock, the managers and the layers advance, then a draw.
    void Frame(float seconds = 1.0f / 60.0f)
    {
        PlatformAdvanceVirtualClock(seconds);
        animations.Update(seconds);
        timers.Update(seconds);
        gui.Update(seconds);
        host->Render().Clear(0, 0, 0, 1);
        gui.Draw();
    }
    void Frames(int count, float seconds = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Frame(seconds);
    }

    // One finger's touch: began or moved at (x, y), or ended where it last was.
    void Touch(int phase, float x = 0.0f, float y = 0.0f)
    {
        if (phase == kTouchEnded)
        {
            x = lastTouch[0];
            y = lastTouch[1];
        }
        lastTouch[0] = x;
        lastTouch[1] = y;
        if (input.OnTouch(phase, &finger, x, y))
            input.DispatchTouches(phase);
    }
    void Tap(float x, float y)
    {
        Touch(kTouchBegan, x, y);
        Touch(kTouchEnded);
    }

    std::unique_ptr<SceneHost> host;
    int screen[2];
    _QNRandom random{2026u};
    _QNInputManager input;
    _QNGUIAnimationManager animations;
    _QNTimerManager timers;
    _QNGUI gui;
    char finger = 0;
    float lastTouch[2] = {0.0f, 0.0f};
};

#pragma once

#include "QNGUIManager.h"
#include "WidgetScene.h"

#include <memory>
#include <vector>

// The widget scene with a GUI manager for the popovers, and a recorder of callback arguments.
struct ListScene : WidgetScene
{
    explicit ListScene(int width = 320, int height = 200, bool tablet = true, int scale = 1)
        : WidgetScene(width, height, tablet, scale)
    {
    }

    void SetUp() override
    {
        WidgetScene::SetUp();
        manager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = manager.get();
    }
    void TearDown() override
    {
        manager.reset();
        g_QNGUIManager = nullptr;
        WidgetScene::TearDown();
    }

    // Finger steps as the input manager reports them, each after one frame of `seconds`.
    void Drag(float x0, float y0, float dx, float dy, int steps, float seconds = 1.0f / 60.0f)
    {
        Touch(kTouchBegan, x0, y0);
        for (int i = 1; i <= steps; ++i)
        {
            Frame(seconds);
            Touch(kTouchMoved, x0 + dx * i / steps, y0 + dy * i / steps);
        }
    }

    std::unique_ptr<_QNGUIManager> manager;
};

// Records each call's argument.
struct Recorder
{
    void Note(void* argument) { calls.push_back(argument); }
    std::vector<void*> calls;
};

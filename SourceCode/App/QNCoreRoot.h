#pragma once

#include "EngineRoot.h"
#include "QNCore.h"
#include "QNInputManager.h"

#include <memory>

// The engine root as the drawing view sees it: owns one _QNCore and hands it the view's ticks,
// state changes and input.
class _QNCoreRoot : public EngineRoot
{
public:
    // What outlives every root of the process, wired once before the view starts: warnings and
    // errors also on standard error, the game's screens (the launch screen re-arms the second
    // start-up phase), and a new language in the options restarting the root on the same window.
    static void PrepareProcess();
    // The view's factory: a root with the view's sizes, name and version, not started yet.
    static std::unique_ptr<EngineRoot> Create(const EngineSetup& setup);

    explicit _QNCoreRoot(const EngineSetup& setup);

    _QNCore& Core() { return *_core; }

    void Init() override { _core->Init(); }
    void Update(float seconds) override { _core->Update(seconds); }
    void Draw() override { _core->Draw(); }
    void SetViewport(int x, int y, int width, int height) override;
    void SaveState() override { _core->SaveState(); }
    int ShownScreen() const override;
    // The states of the game and its screens that scripts wait for (QNScriptStates.cpp).
    bool IsReady(const std::string& state) const override;
    void SetActive(bool active) override { _core->SetActive(active); }
    void MuteSound() override { ::MuteSound(); }
    void UnmuteSound() override { ::UnmuteSound(); }
    void OnEnterBackground() override { _core->OnEnterBackground(); }
    void OnEnterForeground() override { _core->OnEnterForeground(); }
    void OnMemoryWarning() override { _core->OnMemoryWarning(); }

    // Input goes to the input manager while it exists.
    bool HasInput() const override { return g_QNInputManager != nullptr; }
    bool OnTouch(int phase, const void* touch, float x, float y) override
    {
        return g_QNInputManager && g_QNInputManager->OnTouch(phase, touch, x, y);
    }
    void DispatchTouches(int phase) override
    {
        if (g_QNInputManager)
            g_QNInputManager->DispatchTouches(phase);
    }
    void OnShake() override
    {
        if (g_QNInputManager)
            g_QNInputManager->OnShake();
    }
    void OnKey(int code) override
    {
        if (g_QNInputManager)
            g_QNInputManager->OnKey(code);
    }
    void OnText(const char* text) override
    {
        if (g_QNInputManager)
            g_QNInputManager->OnText(text);
    }
    void OnGesture(int state, float x, float y, float translationX, float translationY) override
    {
        if (g_QNInputManager)
            g_QNInputManager->OnGesture(state, x, y, translationX, translationY);
    }

private:
    std::unique_ptr<_QNCore> _core;
};

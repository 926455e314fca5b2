#pragma once

#include <functional>
#include <memory>
#include <string>

// What the drawing view needs of the engine's application root. The engine root implements it
// (or an adapter around it does); the view creates it through an EngineFactory, so the view can run
// before, and independently of, the engine being built.
class EngineRoot
{
public:
    virtual ~EngineRoot() = default;

    // All engine services start (called once, right after creation).
    virtual void Init() {}
    virtual void Update(float seconds) = 0;
    virtual void Draw() = 0;
    // The drawable rectangle the frame is drawn into, in GL window coordinates (pixels, origin at
    // the bottom left): set after Init and whenever the window's drawable changes.
    virtual void SetViewport(int x, int y, int width, int height) { (void)x, (void)y, (void)width, (void)height; }
    virtual void SaveState() {}
    // The screen kind the player sees once its switch has ended; -1 while none is, or one is
    // being switched to (the sync points of scripted input).
    virtual int ShownScreen() const { return -1; }
    // Whether the application is in a named state that scripted input waits for ("until").
    virtual bool IsReady(const std::string& state) const
    {
        (void)state;
        return false;
    }

    virtual void SetActive(bool active) { (void)active; }
    virtual void MuteSound() {}
    virtual void UnmuteSound() {}
    virtual void OnEnterBackground() {}
    virtual void OnEnterForeground() {}
    virtual void OnMemoryWarning() {}

    // Input; HasInput is false while the engine's input manager does not exist.
    // Phases: 0 began, 1 moved, 2 ended, 3 cancelled (no touch, ends every tracked touch).
    virtual bool HasInput() const { return false; }
    virtual bool OnTouch(int phase, const void* touch, float x, float y)
    {
        (void)phase, (void)touch, (void)x, (void)y;
        return false;
    }
    virtual void DispatchTouches(int phase) { (void)phase; }
    virtual void OnShake() {}
    // A key the engine knows (33 close, the Escape key).
    virtual void OnKey(int code) { (void)code; }
    // The platform keyboard's whole new text for the focused input; null when cleared.
    virtual void OnText(const char* text) { (void)text; }
    // A pan gesture at a logical point: state 0 began, 1 changed, 2 ended; the translation of this
    // event, signed like a finger drag.
    virtual void OnGesture(int state, float x, float y, float translationX, float translationY)
    {
        (void)state, (void)x, (void)y, (void)translationX, (void)translationY;
    }
};

struct EngineSetup
{
    float logicalWidth = 0.0f;
    float logicalHeight = 0.0f;
    float contentScale = 1.0f;  // pixels per logical unit
    std::string appName;
    std::string version;
};

using EngineFactory = std::function<std::unique_ptr<EngineRoot>(const EngineSetup&)>;

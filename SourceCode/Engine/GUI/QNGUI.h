#pragma once

#include "QNInputManager.h"
#include "QNKeyboardInput.h"

#include <vector>

class _QNFont;
class _QNGUIComponent;

// Layer indices of the GUI root, bottom first.
enum _QNGUILayer : int
{
    kLayerScreen = 0,   // screens and the windows a screen builds into itself
    kLayerDialog = 1,   // windows, popovers, toasts, chat and the other panels
    kLayerOverlay = 2,  // alerts, the screen-switch loading view, the busy overlay, banners
};

// The root of everything drawn: three full-screen layers, updated and drawn every frame and
// offered touches, keys and gestures from the top down, and the keyboard focus of the one text
// input that may own the platform keyboard. Exists once, created by the application root.
class _QNGUI
{
public:
    static constexpr int kLayerCount = 3;

    _QNGUI();
    _QNGUI(const _QNGUI&) = delete;
    _QNGUI& operator=(const _QNGUI&) = delete;
    ~_QNGUI();

    // Once: the layers, sized to the logical screen, which also becomes the screen components are
    // culled against. Nothing when started.
    void Start(float screenWidth, float screenHeight, float contentScale);
    bool IsStarted() const { return _started; }

    void Update(float dt);
    void Draw();

    bool HandleTouches(int phase, _QNInputManager::TouchSet touches);
    bool HandleKey(int code);
    bool HandleGesture(int state, float x, float y, float translationX, float translationY);

    // Adds the component on top of the layer's children; a layer outside 0..2 is fatal.
    void Append(_QNGUIComponent* component, int layer);
    _QNGUIComponent* GetLayer(int layer) const;

    // A sprite font of the registry the root loads when it starts; null when there is none.
    _QNFont* GetFont(const char* name) const;

    float GetScreenWidth() const { return _screenWidth; }
    float GetScreenHeight() const { return _screenHeight; }
    // The screen height, less the keyboard on a phone while an input has the focus.
    float GetVisibleHeight() const;

    // Keyboard focus: the one input that owns the platform keyboard. SetFocus shows the keyboard
    // for the new input (null: none) after the old one was told to unfocus; ReleaseFocus drops it
    // only when the input holds it; DropFocus hides the keyboard and clears the focus. Nothing
    // before start.
    void SetFocus(_QNKeyboardInput* input);
    void ReleaseFocus(_QNKeyboardInput* input);
    void DropFocus();
    _QNKeyboardInput* GetFocus() const { return _focus; }
    // The keyboard's whole new text goes to the focused input while it is enabled.
    void OnText(const char* text);
    // A dying input leaves the focus without being called.
    void ForgetInput(const _QNKeyboardInput* input);

private:
    std::vector<_QNGUIComponent*> _layers;  // owned, index 0 at the bottom
    float _screenWidth = 0.0f;
    float _screenHeight = 0.0f;
    _QNKeyboardInput* _focus = nullptr;  // not owned
    bool _started = false;
};

extern _QNGUI* g_QNGUI;

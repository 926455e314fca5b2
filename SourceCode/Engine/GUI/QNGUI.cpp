/*
 * Runs the GUI layers and the keyboard focus. Start builds the layers; Update and Draw go through
 * them from bottom to top, while touches, keys and gestures go from top to bottom and stop at the
 * first layer that takes them. Typed text bypasses the layers and goes straight to the focused
 * input. The methods that change the focus also keep the platform keyboard in step with it.
 */
#include "QNGUI.h"

#include "DeviceClass.h"
#include "QNAssert.h"
#include "QNFont.h"
#include "QNGUIComponent.h"
#include "QNKeyCode.h"
#include "QNRenderer.h"

#include <cmath>

_QNGUI* g_QNGUI = nullptr;

namespace {

void DrawRoot(void* root)
{
    static_cast<_QNGUI*>(root)->Draw();
}

}  // namespace

// An input deleted while focused would leave a dangling _focus. The derived part is already
// destroyed here, so ForgetInput must not call the input's virtual methods.
_QNKeyboardInput::~_QNKeyboardInput()
{
    if (g_QNGUI)
        g_QNGUI->ForgetInput(this);
}

_QNGUI::_QNGUI()
{
    // The renderer draws the root between its clear and its flush.
    _QNRenderer::SetFrameContent(&DrawRoot, this);
}

_QNGUI::~_QNGUI()
{
    // With the flag off, SetFocus, ReleaseFocus and DropFocus return at once, so calls made while
    // the layers are deleted change nothing. ForgetInput does not look at the flag.
    _started = false;
    _QNRenderer::SetFrameContent(nullptr, nullptr);
    UnloadFonts();
    for (_QNGUIComponent* layer : _layers)
        delete layer;
    _layers.clear();
}

void _QNGUI::Start(float screenWidth, float screenHeight, float contentScale)
{
    if (_started)
        return;
    LoadFonts();  // the application root has scanned the atlases just before
    _screenWidth = screenWidth;
    _screenHeight = screenHeight;
    _QNGUIComponent::SetScreen(screenWidth, screenHeight, contentScale);
    for (int i = 0; i < kLayerCount; ++i)
    {
        auto* layer = new _QNGUIComponent();
        layer->SetPosition(0.0f, 0.0f);
        layer->SetSize(screenWidth, screenHeight);
        layer->_enabled = true;
        layer->_touchable = false;
        _layers.push_back(layer);
    }
    _started = true;
}

void _QNGUI::Update(float dt)
{
    for (_QNGUIComponent* layer : _layers)
        if (layer->_visible)
            layer->Update(dt);
}

void _QNGUI::Draw()
{
    for (_QNGUIComponent* layer : _layers)
        if (layer->_visible && !layer->IsCulled())
            layer->Draw();
}

bool _QNGUI::HandleTouches(int phase, _QNInputManager::TouchSet touches)
{
    if (!_started)
        return false;
    // Start fills _layers before it sets _started, so the check above also guards this index.
    for (int i = kLayerCount - 1; i >= 0; --i)
        if (_layers[i]->TakesPartInInput() && _layers[i]->HandleTouches(phase, touches))
            return true;
    return false;
}

bool _QNGUI::HandleKey(int code)
{
    if (!_started)
        return false;
    if (code == kKeyKeyboardShown)
    {
        // Only the focused input hears of the keyboard's frame; nobody else may take the key.
        if (_focus)
            _focus->OnKeyboardFrame();
        return true;
    }
    for (int i = kLayerCount - 1; i >= 0; --i)
        if (_layers[i]->TakesPartInInput() && _layers[i]->HandleKey(code))
            return true;
    return false;
}

bool _QNGUI::HandleGesture(int state, float x, float y, float translationX, float translationY)
{
    if (!_started)
        return false;
    for (int i = kLayerCount - 1; i >= 0; --i)
        if (_layers[i]->TakesPartInInput() && _layers[i]->HandleGesture(state, x, y, translationX, translationY))
            return true;
    return false;
}

void _QNGUI::Append(_QNGUIComponent* component, int layer)
{
    // Spelled out rather than QN_ASSERT: the expression compares an int with a size.
    if (!(0 <= layer && layer < static_cast<int>(_layers.size())))
        QNAssertFailed(__func__, __FILE__, __LINE__, "0 <= layer && layer < _layers.size()");
    _layers[layer]->AddSubview(component, -1);
}

_QNFont* _QNGUI::GetFont(const char* name) const
{
    return FindFont(name);
}

_QNGUIComponent* _QNGUI::GetLayer(int layer) const
{
    // Out of range gives null here, while Append treats it as fatal. Before Start every index is
    // out of range.
    return layer >= 0 && layer < static_cast<int>(_layers.size()) ? _layers[layer] : nullptr;
}

float _QNGUI::GetVisibleHeight() const
{
    if ((DeviceClassFlags & kDeviceClassTablet) || !_focus)
        return _screenHeight;
    // With a screen 568 high and a keyboard of 216.5 this gives 568 - 216 = 352.
    return _screenHeight - std::trunc(GetKeyboardHeight());
}

void _QNGUI::SetFocus(_QNKeyboardInput* input)
{
    if (!_started || input == _focus)
        return;
    // Read before the old input is told to unfocus, so nothing done in that call alters the
    // request.
    const _QNKeyboardRequest request = input ? input->GetKeyboardRequest() : _QNKeyboardRequest();
    // An input that brings its own text skips the cleaning, as ShowKeyboard passes that text
    // below.
    if (g_QNInputManager && (!input || request.text.empty()))
        g_QNInputManager->CleanKeyboard();
    // The old input is out of the focus before it hears of it, so its unfocus may call back
    // (ReleaseFocus) harmlessly.
    if (_QNKeyboardInput* old = _focus)
    {
        _focus = nullptr;
        old->Unfocus();
    }
    _focus = input;
    if (input && g_QNInputManager)
        g_QNInputManager->ShowKeyboard(request.maxLength, request.text.c_str(), request.index, request.inputType,
                                       request.capitalizationType, request.predictionType, request.returnType);
}

void _QNGUI::ReleaseFocus(_QNKeyboardInput* input)
{
    if (_started && input && input == _focus)
        DropFocus();
}

void _QNGUI::DropFocus()
{
    if (!_started)
        return;
    // Hides the keyboard even when nothing has the focus; SetFocus then returns early, since null
    // is already the focus.
    if (g_QNInputManager)
        g_QNInputManager->HideKeyboard();
    SetFocus(nullptr);
}

void _QNGUI::OnText(const char* text)
{
    if (!_started || !_focus)
        return;
    // Text for a disabled input, or one without a component, is dropped and not kept for later.
    _QNGUIComponent* component = _focus->GetInputComponent();
    if (component && component->_enabled)
        _focus->OnKeyboardText(text);
}

void _QNGUI::ForgetInput(const _QNKeyboardInput* input)
{
    if (!input || input != _focus)
        return;
    // Does the keyboard work of DropFocus by hand, because going through SetFocus would call
    // Unfocus on the dying input.
    _focus = nullptr;
    if (g_QNInputManager)
    {
        g_QNInputManager->HideKeyboard();
        g_QNInputManager->CleanKeyboard();
    }
}

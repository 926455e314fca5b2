#include "QNGUI.h"

#include "QNAssert.h"
#include "QNFont.h"
#include "QNGUIComponent.h"
#include "QNRenderer.h"

_QNGUI* g_QNGUI = nullptr;

namespace {

void DrawRoot(void* root)
{
    static_cast<_QNGUI*>(root)->Draw();
}

}  // namespace

_QNGUI::_QNGUI()
{
    // The renderer draws the root between its clear and its flush.
    _QNRenderer::SetFrameContent(&DrawRoot, this);
}

_QNGUI::~_QNGUI()
{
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
    for (int i = kLayerCount - 1; i >= 0; --i)
        if (_layers[i]->TakesPartInInput() && _layers[i]->HandleTouches(phase, touches))
            return true;
    return false;
}

bool _QNGUI::HandleKey(int code)
{
    if (!_started)
        return false;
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
    return layer >= 0 && layer < static_cast<int>(_layers.size()) ? _layers[layer] : nullptr;
}

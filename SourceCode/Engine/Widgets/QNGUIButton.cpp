/*
 * Keeps a stack of child layers in step with a button's state. The add methods hand their
 * component to AddLayer, which stores it with a copy of the description. The touch handlers decide
 * whether a press counts and which state it leaves, and SetState repaints the layers when that
 * state differs. The tap guard and toggle latch are shared by the handlers, so a release is judged
 * by what its press recorded.
 */
#include "QNGUIButton.h"

#include "QNAssert.h"
#include "QNClock.h"
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNInputManager.h"

_QNGUIButton::_QNGUIButton()
{
    _enabled = true;
    _touchable = true;
}

// The kind is written here because ApplyLayerState casts the component by it. The returned
// reference lasts until the next layer is added, since the vector may reallocate.
_QNGUIButton::StateLayer& _QNGUIButton::AddLayer(_QNGUIComponent* component,
                                                 const _QNButtonStateDescription& description, int kind)
{
    _layers.push_back({component, description});
    StateLayer& layer = _layers.back();
    layer.description.kind = kind;
    const float* m = layer.description.margins;
    component->SetLayout(layer.description.layoutFlags, m[0], m[1], m[2], m[3]);
    component->SetSize(layer.description.width, layer.description.height);
    AddSubview(component, -1);
    ApplyLayerState(layer, kNormal);
    return layer;
}

_QNGUIImage* _QNGUIButton::AddImageState(const _QNButtonStateDescription& description)
{
    auto* image = new _QNGUIImage;
    // Names the newest image, whereas GetStateDescription finds the first layer of a kind.
    _imageLayer = image;
    AddLayer(image, description, _QNButtonStateDescription::kImage);
    return image;
}

_QNGUIStretchedImage* _QNGUIButton::AddFrameState(const _QNButtonStateDescription& description)
{
    auto* frame = new _QNGUIStretchedImage;
    _frameLayer = frame;
    AddLayer(frame, description, _QNButtonStateDescription::kFrame);
    return frame;
}

_QNGUITextBox* _QNGUIButton::AddCaptionState(const _QNButtonStateDescription& description)
{
    auto* caption = new _QNGUITextBox;
    caption->SetVerticalAlignment(1);
    caption->SetHorizontalAlignment(1);
    _captionLayer = caption;
    AddLayer(caption, description, _QNButtonStateDescription::kCaption);
    return caption;
}

void _QNGUIButton::SetText(const char* text, int horizontalAlignment, int verticalAlignment)
{
    if (!_captionLayer)
        return;
    _captionLayer->SetHorizontalAlignment(horizontalAlignment);
    _captionLayer->SetVerticalAlignment(verticalAlignment);
    _captionLayer->SetText(text);
}

_QNGUIComponent* _QNGUIButton::AddComponentState(_QNGUIComponent* component,
                                                 const _QNButtonStateDescription& description)
{
    QN_ASSERT(component != nullptr);
    AddLayer(component, description, _QNButtonStateDescription::kComponent);
    return component;
}

// An empty name leaves the picture, frame or font as it was, so a layer named for the normal state
// alone keeps that look when pressed. Colour or brightness follows for any kind, the owner's
// components included.
void _QNGUIButton::ApplyLayerState(StateLayer& layer, int state)
{
    const _QNButtonStateDescription& d = layer.description;
    const std::string& name = d.names[state];
    switch (d.kind)
    {
    case _QNButtonStateDescription::kImage:
        if (!name.empty())
            static_cast<_QNGUIImage*>(layer.component)->SetImage(name.c_str(), d.location);
        break;
    case _QNButtonStateDescription::kFrame:
        if (!name.empty())
        {
            _QNStretchedImageDescription frame;
            frame.kind = _QNStretchedImageDescription::kNinePiece;
            frame.openSide = d.frameOpenSide;
            frame.SetImage(name.c_str());
            frame.location = d.location;
            frame.tileMiddle = d.frameTileMiddle;
            frame.leftWidth = d.frameSizes[0];
            frame.middleWidth = d.frameSizes[1];
            frame.rightWidth = d.frameSizes[2];
            frame.topHeight = d.frameSizes[3];
            frame.middleHeight = d.frameSizes[4];
            frame.bottomHeight = d.frameSizes[5];
            static_cast<_QNGUIStretchedImage*>(layer.component)->Apply(frame);
        }
        break;
    case _QNButtonStateDescription::kCaption:
        if (d.fontSizes[state] != 0 && !name.empty())
            static_cast<_QNGUITextBox*>(layer.component)->SetFont(name.c_str(), d.fontSizes[state]);
        break;
    default:
        break;
    }
    if (d.colorMode == _QNButtonStateDescription::kStateColor)
    {
        const float* c = d.colors[state];
        layer.component->SetColor(c[0], c[1], c[2], c[3]);
    }
    else if (d.colorMode == _QNButtonStateDescription::kStateBrightness)
        layer.component->SetBrightness(d.brightness[state]);
}

void _QNGUIButton::ApplyState()
{
    for (StateLayer& layer : _layers)
        ApplyLayerState(layer, _state);
}

void _QNGUIButton::SetState(int state)
{
    // A description edited through GetStateDescription therefore shows after ApplyState or a real
    // change of state, not after setting the same state again.
    if (_state == state)
        return;
    _state = state;
    ApplyState();
}

_QNGUIButton* _QNGUIButton::SetTapThrottle(bool on)
{
    _tapThrottle = on;
    return this;
}

_QNButtonStateDescription& _QNGUIButton::GetStateDescription(int kind)
{
    QN_ASSERT(!_layers.empty());
    for (StateLayer& layer : _layers)
        if (layer.description.kind == kind)
            return layer.description;
    // Edits meant for a kind the button lacks land on the first layer.
    return _layers.front().description;
}

bool _QNGUIButton::OnTouchDown(_QNInputManager::Touch* touch)
{
    // The wait counts from the last accepted press, as a refused one leaves the time alone. With
    // presses at 10.0, 10.3 and 10.6 seconds, the second is refused and the third, 0.6 after the
    // first, is accepted.
    if (_tapThrottle)
    {
        _tapAccepted = false;
        const float now = _QNClock::Now();
        if (_pressRecorded && now - _lastPressTime <= kTapGuard)
            return false;
        _tapAccepted = true;
        _pressRecorded = true;
        _lastPressTime = now;
    }
    SetState(kPressed);
    return _QNGUIComponent::OnTouchDown(touch);
}

bool _QNGUIButton::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    // The release of a refused press stops here, before the base class sees it.
    if (_tapThrottle && !_tapAccepted)
        return false;
    // A toggle's first tap latches and stays pressed; its second takes the else branch, which
    // unlatches and shows normal. A plain button always takes the else branch.
    if (_sticky && !_latched)
        _latched = true;
    else
    {
        _latched = false;
        SetState(kNormal);
    }
    return _QNGUIComponent::OnTouchUpInside(touch);
}

bool _QNGUIButton::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    if (_pressRecorded && !_tapAccepted)
        return false;
    SetState(kPressed);
    return _QNGUIComponent::OnTouchMovedInside(touch);
}

bool _QNGUIButton::OnTouchMovedOutside(_QNInputManager::Touch* touch)
{
    if (_tapThrottle && !_tapAccepted)
        return false;
    // Sliding back in shows pressed again through OnTouchMovedInside.
    SetState(kNormal);
    return _QNGUIComponent::OnTouchMovedOutside(touch);
}

void _QNGUIButton::Update(float seconds)
{
    // A press that no touch holds any more (the touch went to another component, was cancelled or
    // the button was pressed by a shortcut) shows normal again.
    if (_state == kPressed && !(_sticky && _latched) &&
        (!g_QNInputManager || g_QNInputManager->GetActiveTouchCount() == 0))
        SetState(kNormal);
    _QNGUIComponent::Update(seconds);
}

void _QNGUIButton::SetPosition(float x, float y)
{
    // A pressed button that moves (a scrolled list) lets go.
    if ((x != GetMarginX() || y != GetMarginY()) && _state == kPressed)
        SetState(kNormal);
    _QNGUIComponent::SetPosition(x, y);
}

// The touch is null, so the component's handlers must not read it; the button's own just pass it
// on. A guarded button counts this press like a finger's, so a quick repeat is refused.
void SimulateClick(_QNGUIComponent* component)
{
    if (!component)
        return;
    component->OnTouchDown(nullptr);
    component->OnTouchUpInside(nullptr);
}

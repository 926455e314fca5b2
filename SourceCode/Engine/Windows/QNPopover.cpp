/*
 * Shows content on a screen-sized layer, either centred or in a bubble placed by its anchor. SetUp
 * has to come first, because Show and Hide do nothing without the content it stores. The anchored
 * kinds wrap the content in a cloud and subscribe their Place method to the anchor; Place turns
 * the anchor's bounds into an arrow side and a point. Taps run the tap callback, and Hide fades
 * the layer out and runs the closed callback.
 */
#include "QNPopover.h"

#include "DeviceClass.h"
#include "QNCallback.h"
#include "QNCloud.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIScaleAnimation.h"
#include "QNKeyCode.h"
#include "QNPlanetaryCallback.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>

namespace {

float VisibleHeight()
{
    return g_QNGUI ? g_QNGUI->GetVisibleHeight() : 0.0f;
}

// How far a bubble may reach past the screen's top or bottom edge.
float Overreach()
{
    return (DeviceClassFlags & kDeviceClassTablet) ? 24.0f : 12.0f;
}

}  // namespace

_QNPopover::_QNPopover(int style) : _style(style)
{
    SetSize(ScreenWidth(), ScreenHeight());
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
}

_QNPopover::~_QNPopover()
{
    // Callbacks still held here are deleted without being run.
    delete _tapCallback;
    delete _closedCallback;
}

void _QNPopover::SetTapCallback(_QNCallback* callback)
{
    // Setting the same callback again must return early, or the delete below would free the one
    // being kept.
    if (callback == _tapCallback)
        return;
    delete _tapCallback;
    _tapCallback = callback;
}

void _QNPopover::SetClosedCallback(_QNCallback* callback)
{
    if (callback == _closedCallback)
        return;
    delete _closedCallback;
    _closedCallback = callback;
}

// Only reports the tap. Nothing here calls Hide, so closing is up to whoever set the tap callback.
bool _QNPopover::OnAreaTapped(_QNGUIComponent*)
{
    if (_tapCallback)
        _tapCallback->Invoke(this);
    return false;
}

bool _QNPopover::HandleKey(int)
{
    return false;
}

void _QNPopover::Show()
{
    if (!_content)
        return;
    // A cloud bubble was scaled to 0 in SetUp, so without this animation it would stay invisible
    // after the fade.
    if (_style == kStyleCloud)
    {
        _QNGUIScaleAnimation* pop = _content->ScaleTo(nullptr, 1.0f, 0.35f);
        pop->_easing = kEasingSpring;
        pop->_p1 = 0.15f;
        pop->_p2 = 7.0f;
    }
    FadeIn(nullptr, true, 0.15f);
}

void _QNPopover::Hide(_QNCallback* completion)
{
    if (_closing || !_content)
    {
        // The completion is owned here, so a refused Hide deletes it without running it. Callers
        // can't count on it being called.
        delete completion;
        return;
    }
    // Set before the closed callback runs, so a nested Hide from that callback returns early. The
    // callback runs as the fade starts, not when it ends.
    _closing = true;
    if (_style == kStyleCloud)
        _content->ScaleTo(nullptr, 0.0f, 0.15f)->_easing = kEasingOut;
    FadeOut(completion, true, 0.15f);
    if (_closedCallback)
        _closedCallback->Invoke(this);
}

void _QNPopover::AnchorBounds(_QNBaseEntity* anchor, float& l, float& t, float& r, float& b) const
{
    // The anchor must be a GUI component, since the cast is unchecked. Left and right bounds of
    // 100 and 140 with offsets -5 and 5 give 95 and 145.
    const float* bounds = static_cast<_QNGUIComponent*>(anchor)->GetBounds();
    l = bounds[0] + _offsets[0];
    t = bounds[1] + _offsets[1];
    r = bounds[2] + _offsets[2];
    b = bounds[3] + _offsets[3];
}

_QNCloud* _QNPopover::MakeBubble(_QNGUIComponent* content, const _QNPopoverDescription& description, int frameKind)
{
    auto* bubble = new _QNCloud(frameKind);
    if (frameKind == _QNCloud::kPlane)
        bubble->SetPartsColor(0, 0, 0, 166);
    bubble->SetPadding(description.padding[0], description.padding[1], description.padding[2],
                       description.padding[3]);
    bubble->SetContent(content);
    AddSubview(bubble);
    _content = bubble;
    // Offsets and placement are copied because Place needs them after SetUp has returned, while
    // the description is read only once.
    std::copy(description.offsets, description.offsets + 4, _offsets);
    _placement = description.placement;
    return bubble;
}

// ---- simple ----

_QNSimplePopover::_QNSimplePopover() : _QNPopover(kStyleSimple)
{
    SetBackgroundColor(0, 0, 0, 166);
    auto* close = new _QNGUIButton();
    _QNButtonStateDescription look;
    look.SetName("close_button.png", 0);
    look.width = look.height = 19.0f;
    look.layoutFlags = kLayoutCenterX | kLayoutCenterY;
    close->AddImageState(look);
    close->SetSize(29.0f, 29.0f);
    close->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, 0.0f);
    close->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNSimplePopover>(this, &_QNSimplePopover::OnAreaTapped));
    AddSubview(close);
    _closeButton = close;
}

void _QNSimplePopover::SetUp(_QNGUIComponent* content, const _QNPopoverDescription&)
{
    // With no content _content stays null, which turns Show and Hide into no-ops.
    if (!content)
        return;
    AddSubview(content);
    content->SetCenter(std::trunc(GetWidth() / 2.0f), std::trunc(GetHeight() / 2.0f));
    _content = content;
}

// ---- cloud and smile ----

_QNCloudPopover::_QNCloudPopover() : _QNPopover(kStyleCloud)
{
    SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNCloudPopover>(this, &_QNCloudPopover::OnAreaTapped));
}

void _QNCloudPopover::SetUp(_QNGUIComponent* content, const _QNPopoverDescription& description)
{
    _QNCloud* bubble = MakeBubble(content, description, description.bubbleKind);
    bubble->SetScale(0.0f);
    if (description.anchor)
        description.anchor->Subscribe(
            bubble, new _QNDefaultPlanetaryCallback<_QNCloudPopover>(this, &_QNCloudPopover::Place), 0, true);
}

// Picks a vertical and a horizontal side separately, then points the bubble at the anchor's left
// or right edge at mid-height. On a phone 400 high, take an anchor 300,100 to 340,140 and a 200 by
// 150 bubble with the default placement. Above fails, as 100 - 150 is under -12; below fits, as
// 120 + 150 is within 412; left fits, as 300 - 200 is not negative. The bubble opens below left,
// its arrow at the top right, pointing at 300,120.
void _QNCloudPopover::Place(_QNBaseEntity* anchor, _QNBaseEntity*, int, void*)
{
    auto* bubble = static_cast<_QNCloud*>(_content);
    float l, t, r, b;
    AnchorBounds(anchor, l, t, r, b);
    const float w = bubble->GetWidth(), h = bubble->GetHeight();
    const float m = Overreach();
    const float cy = std::trunc((t + b) / 2.0f);
    const bool fitsAbove = t - h >= -m;
    const bool fitsBelow = cy + h <= VisibleHeight() + m;
    bool above;
    // When neither side fits, the preferred one is taken: above with the bit set, below without
    // it. The horizontal choice falls back the same way.
    if (_placement & _QNPopoverDescription::kPreferAbove)
        above = fitsAbove || !fitsBelow;
    else
        above = fitsAbove && !fitsBelow;
    const float W = ScreenWidth();
    const bool fitsLeft = l - w >= 0.0f;
    const bool fitsRight = r + w <= W;
    bool left;
    if (_placement & _QNPopoverDescription::kPreferLeft)
        left = fitsLeft || !(r + w < W);
    else
        left = fitsLeft && !fitsRight;
    bubble->SetArrow((above ? kArrowBottom : kArrowTop) | (left ? kArrowRight : kArrowLeft));
    // The pop grows from the arrow's corner.
    bubble->SetAnchor(left ? 1.0f : 0.0f, above ? 1.0f : 0.0f);
    bubble->PointAt(left ? l : r, cy);
}

bool _QNSmilePopover::HandleKey(int keyCode)
{
    if (keyCode != kKeyClose)
        return false;
    // The close key takes the same path as a tap, through the tap callback. Returning true marks
    // the key as handled.
    OnAreaTapped(this);
    return true;
}

// ---- combo ----

_QNComboPopover::_QNComboPopover() : _QNPopover(kStyleCombo)
{
    SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNComboPopover>(this, &_QNComboPopover::OnAreaTapped));
}

void _QNComboPopover::SetUp(_QNGUIComponent* content, const _QNPopoverDescription& description)
{
    _QNCloud* bubble = MakeBubble(content, description, _QNCloud::kAnim);
    if (description.anchor)
        description.anchor->Subscribe(
            bubble, new _QNDefaultPlanetaryCallback<_QNComboPopover>(this, &_QNComboPopover::Place), 0, true);
}

void _QNComboPopover::Place(_QNBaseEntity* anchor, _QNBaseEntity*, int, void*)
{
    auto* bubble = static_cast<_QNCloud*>(_content);
    float l, t, r, b;
    AnchorBounds(anchor, l, t, r, b);
    const float w = bubble->GetWidth(), h = bubble->GetHeight();
    const float m = Overreach();
    // "Fits below" is measured from the anchor's middle, though the list starts at its top.
    const bool down = t - h < -m || VisibleHeight() + m >= h + std::trunc((t + b) / 2.0f);
    bubble->SetArrow(down ? kArrowTop : kArrowBottom);
    // Half the list's width is taken off the anchor's middle, which centres the list on it.
    bubble->PointAt(std::trunc((l + r) / 2.0f) - std::trunc(w / 2.0f), down ? t : b);
}

// ---- rect ----

_QNRectPopover::_QNRectPopover() : _QNPopover(kStyleRect)
{
    SetBackgroundColor(0, 0, 0, 127);
    _swallowTouches = true;
    SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNRectPopover>(this, &_QNRectPopover::OnAreaTapped));
}

void _QNRectPopover::SetUp(_QNGUIComponent* content, const _QNPopoverDescription& description)
{
    _QNCloud* bubble = MakeBubble(content, description, _QNCloud::kAnim);
    bubble->_enabled = false;  // its content takes no touches
    if (description.anchor)
        description.anchor->Subscribe(
            bubble, new _QNDefaultPlanetaryCallback<_QNRectPopover>(this, &_QNRectPopover::Place), 0, true);
}

void _QNRectPopover::Place(_QNBaseEntity* anchor, _QNBaseEntity*, int, void*)
{
    auto* bubble = static_cast<_QNCloud*>(_content);
    float l, t, r, b;
    AnchorBounds(anchor, l, t, r, b);
    const float w = bubble->GetWidth(), h = bubble->GetHeight();
    bubble->SetArrow(0x30);  // no arrow: no side mirrors
    const float x = l + _offsets[0] + std::trunc((r - w) / 2.0f);
    float y = t + _offsets[1] + std::trunc((b - h) / 2.0f);
    // Keeps the panel on screen vertically: at height 480 a panel 200 high wanted at 350 moves up
    // to 280, and a negative y becomes 0. x is not limited.
    y = y < 0.0f ? 0.0f : std::min(y, VisibleHeight() - h);
    bubble->PointAt(x, y);
}

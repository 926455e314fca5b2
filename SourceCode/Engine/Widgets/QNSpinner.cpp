/*
 * Lays items out on one strip and moves, scales and tints them around a selected index. Items are
 * added first, then Start makes the two tap areas and selects without animation; from then on a
 * tap goes through OnPrevious or OnNext to Select, which does all the placing. The spinner's size
 * must be set before Start, because the tap areas and the item positions are computed from it.
 */
#include "QNSpinner.h"

#include "QNCallback.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNSoundManager.h"

#include <cmath>
#include <cstdlib>

_QNSpinner::_QNSpinner()
{
    _enabled = true;
    _touchable = true;
    _clipping = true;
    _strip = new _QNGUIComponent();
    AddSubview(_strip);
    _strip->FillParent();
}

_QNSpinner::~_QNSpinner()
{
    // The strip and the tap areas are subviews and are not deleted here.
    delete _changeCallback;
}

void _QNSpinner::AddItem(_QNGUIComponent* item)
{
    _strip->AddSubview(item);
}

_QNGUIButton* _QNSpinner::MakeTapArea(float width, bool (_QNSpinner::*step)(_QNGUIComponent*))
{
    auto* area = new _QNGUIButton();
    area->_swallowTouches = _swallowTouches;
    // Each area covers one side of the centred item: a spinner 300 wide with an item of 100 gives
    // two areas of 100. The touch setting is copied too, so a later change to it reaches them only
    // through another Start.
    area->SetSize(std::trunc((_size[0] - width) * 0.5f), _size[1]);
    area->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNSpinner>(this, step));
    return area;
}

void _QNSpinner::Start(int index, _QNCallback* callback)
{
    if (_strip->GetSubviewCount() == 0)
        return;
    ReplaceOwned(_changeCallback, callback);
    // The first item's width stands for all of them when the tap areas are sized.
    const float width = _strip->GetSubview(0)->GetWidth();
    for (_QNGUIButton** area : {&_previous, &_next})
    {
        if (!*area)
            continue;
        (*area)->RemoveFromParent();
        delete *area;
        *area = nullptr;
    }
    _previous = MakeTapArea(width, &_QNSpinner::OnPrevious);
    _next = MakeTapArea(width, &_QNSpinner::OnNext);
    _next->SetAlignment(kLayoutRight | kLayoutTop, 0.0f, 0.0f);
    AddSubview(_previous);
    AddSubview(_next);
    // A new start shows its index whatever was selected before.
    _selectedIndex = -1;
    // An index out of range leaves the selection at -1 and the items unplaced.
    Select(index, false);
}

bool _QNSpinner::OnPrevious(_QNGUIComponent*)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound("button_sound", 1.0f, 1.0f);
    Select(_selectedIndex - 1, true);
    return true;
}

bool _QNSpinner::OnNext(_QNGUIComponent*)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound("button_sound", 1.0f, 1.0f);
    Select(_selectedIndex + 1, true);
    return true;
}

void _QNSpinner::Select(int index, bool animated)
{
    const int count = _strip->GetSubviewCount();
    // This range check also stops steps past either end and taps on an empty strip.
    if (index < 0 || index >= count || index == _selectedIndex)
        return;
    _selectedIndex = index;
    const float seconds = animated ? kStepSeconds : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        _QNGUIComponent* item = _strip->GetSubview(i);
        // Positive for items left of the selection. In a spinner 300 wide with items of 100, the
        // selected one lands at x 100, its left neighbour (d = 1) at 10 and its right one (d = -1)
        // at 190, both at scale 0.8.
        const int d = index - i;
        const float distance = static_cast<float>(std::abs(d));
        const float w = item->GetWidth(), h = item->GetHeight();
        item->ScaleTo(nullptr, 1.0f - 0.2f * distance, seconds);
        // In the strip's own space, which is the spinner's: centred, neighbours overlapping by 10.
        item->MoveTo(nullptr,
                     std::trunc(_size[0] * 0.5f) - std::trunc(w * 0.5f) - (w - 10.0f) * static_cast<float>(d),
                     std::trunc((_size[1] - h) * 0.5f), seconds);
        _QNGUIColorAnimation* colour = item->ColorTo();
        colour->_animateSaturation = true;
        colour->_endSaturation = -0.5f * distance;
        colour->_animateBrightness = true;
        colour->_endBrightness = -0.3f * distance;
        colour->SetDuration(seconds);
    }
    if (_previous)
        _previous->_visible = index != 0;
    if (_next)
        _next->_visible = index != count - 1;
    // Called last, so the callback already reads the new index and tap area visibility.
    if (animated && _changeCallback)
        _changeCallback->Invoke(this);
}

void _QNSpinner::Clear()
{
    delete _changeCallback;
    _changeCallback = nullptr;
    // The tap areas stay until the next Start replaces them.
    _strip->RemoveAllSubviews(true);
    _selectedIndex = -1;
}

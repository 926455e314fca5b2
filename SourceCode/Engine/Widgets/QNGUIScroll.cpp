/*
 * Scrolls by moving the children themselves: SetContentOffset limits the offset and shifts each
 * child by the change. Finger drags, pan gestures, animations and inertia all end in that method,
 * and Update advances the timed ones frame by frame. A drag records a velocity that becomes
 * inertia on release. The scrollbar is itself a child, so the methods that measure, count, reorder
 * or remove children treat it apart, and its placing waits for Update through a dirty flag.
 */
#include "QNGUIScroll.h"

#include "QNCallback.h"
#include "QNClock.h"
#include "QNDevicePair.h"
#include "QNGUIStretchedImage.h"

#include <algorithm>
#include <cmath>

namespace {

// A per-second decay over one frame; a step long enough to pass zero stops instead of reversing.
float Decay(float perSecond, float seconds)
{
    // At 2 per second a 0.1 second frame keeps 0.8 of the value; a 0.6 second frame would give
    // -0.2 and yields 0.
    return std::max(0.0f, 1.0f - perSecond * seconds);
}

}  // namespace

_QNGUIScroll::_QNGUIScroll() : _stopwatch(std::make_unique<_QNClock>())
{
    _stopwatch->Start();
    _enabled = true;
    _touchable = true;
    _clipping = true;
}

_QNGUIScroll::~_QNGUIScroll()
{
    delete _gestureCallback;
    delete _scrollEndCallback;
    delete _scrollCallback;
}

// ---- offset and content ----

void _QNGUIScroll::SetContentOffset(float x, float y)
{
    // The offset is held between zero and content minus view, and an axis that hits a limit loses
    // its inertia. With content 500 and view 200, a request for 350 becomes 300; coming from 280,
    // the children move by -20.
    _previousOffset[0] = _contentOffset[0];
    _previousOffset[1] = _contentOffset[1];
    float offset[2] = {x, y};
    const float view[2] = {_size[0], _size[1]};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (offset[axis] < 0.0f)
        {
            offset[axis] = 0.0f;
            _inertia[axis] = 0.0f;
        }
        // Content that fits the view cannot be scrolled on that axis.
        if (_contentSize[axis] <= view[axis])
        {
            offset[axis] = 0.0f;
            _inertia[axis] = 0.0f;
        }
        else if (offset[axis] > _contentSize[axis] - view[axis])
        {
            offset[axis] = _contentSize[axis] - view[axis];
            _inertia[axis] = 0.0f;
        }
    }
    _contentOffset[0] = offset[0];
    _contentOffset[1] = offset[1];
    // Comes before the early return, so that the end is noticed even when the offset does not
    // change.
    if (_stickToBottom && !_dragging && view[1] + offset[1] >= _contentSize[1])
        _atBottom = true;
    // Old minus new: a growing offset moves the children up or left.
    float dx = _previousOffset[0] - offset[0], dy = _previousOffset[1] - offset[1];
    if (dx == 0.0f && dy == 0.0f)
        return;
    // Moving a child may not change the list, but a snapshot keeps the walk honest all the same.
    std::vector<_QNGUIComponent*> children(_subviews);
    for (_QNGUIComponent* child : children)
        MoveChild(child, dx, dy);
    OffsetChanged();
}

// For children that have just been laid out at their unscrolled places. Zeroing the offset first
// makes SetContentOffset shift them by the full amount; children that are already scrolled would
// be shifted twice.
void _QNGUIScroll::ReapplyContentOffset()
{
    float x = _contentOffset[0], y = _contentOffset[1];
    _contentOffset[0] = _contentOffset[1] = 0.0f;
    SetContentOffset(x, y);
}

void _QNGUIScroll::SetContentSize(float width, float height)
{
    const float viewHeight = _size[1];
    // Needs the old size, so it runs before the new one is stored. Content that grows from less
    // than the view to at least its height counts as being at the bottom: with view 200, going
    // from 150 to 260 leads to the scroll to 60 below.
    if (_stickToBottom && !_dragging && _contentSize[1] < viewHeight && _contentSize[1] < height &&
        height >= viewHeight)
        _atBottom = true;
    // A size given by hand stays until replaced, as OnLayoutChanged then returns at once.
    _autoContentSize = false;
    _contentSize[0] = width;
    _contentSize[1] = height;
    UpdateAutoScrollbar(height);
    ContentChanged();
    // Shrinking content can leave the offset past the end. With view 200 and offset 300, a new
    // height of 300 brings it back to 100.
    if (_contentSize[0] < _contentOffset[0] + _size[0] || _contentSize[1] < _contentOffset[1] + viewHeight)
        SetContentOffset(_contentOffset[0], _contentOffset[1]);
    if (_atBottom && _contentOffset[1] + viewHeight < _contentSize[1] && !_dragging)
        ScrollToAnimated(0.0f, _contentSize[1] - viewHeight, kFollowSeconds);
}

void _QNGUIScroll::OnLayoutChanged()
{
    if (!_autoContentSize)
        return;
    bool any = false;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    for (_QNGUIComponent* child : _subviews)
    {
        // The bar is placed against the view, so counting it would distort the size of the
        // content.
        if (child == _scrollbar)
            continue;
        float x = child->GetMarginX(), y = child->GetMarginY();
        if (!any)
        {
            minX = x;
            minY = y;
            maxX = x + child->GetWidth();
            maxY = y + child->GetHeight();
            any = true;
            continue;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x + child->GetWidth());
        maxY = std::max(maxY, y + child->GetHeight());
    }
    // The box always includes the origin, so space before the first child counts: children from 20
    // to 220 measure 220. Scrolled children from -50 to 250 measure 300.
    float width = any ? std::max(0.0f, maxX) - std::min(0.0f, minX) : 0.0f;
    float height = any ? std::max(0.0f, maxY) - std::min(0.0f, minY) : 0.0f;
    if (height > 0.0f)
        height += _bottomSpace;
    _contentSize[0] = width;
    _contentSize[1] = height;
    UpdateAutoScrollbar(height);
    ContentChanged();
}

void _QNGUIScroll::UpdateAutoScrollbar(float contentHeight)
{
    if (!_autoScrollbar)
        return;
    bool taller = contentHeight > _size[1];
    if (_scrollbarShown && !taller)
        ShowScrollbar(false);
    else if (!_scrollbarShown && taller)
        ShowScrollbar(true);
}

void _QNGUIScroll::ScrollToTop()
{
    SetContentOffset(0.0f, 0.0f);
}

void _QNGUIScroll::ScrollToBottom()
{
    SetContentOffset(0.0f, std::max(0.0f, _contentSize[1] - _size[1]));
}

void _QNGUIScroll::ScrollToAnimated(float x, float y, float seconds)
{
    // A finger that is dragging the content wins over an animation.
    if (_fingerMoved || (_contentOffset[0] == x && _contentOffset[1] == y))
        return;
    _animationTarget[0] = x;
    _animationTarget[1] = y;
    _animationDelta[0] = x - _contentOffset[0];
    _animationDelta[1] = y - _contentOffset[1];
    // Inertia would otherwise go on changing the offset in the same Update as the animation.
    _inertia[0] = _inertia[1] = 0.0f;
    _animating = true;
    // Zero seconds is fine: the next Update finds no time remaining and jumps to the target before
    // any division by the duration.
    _animationRemaining = _animationDuration = seconds;
    // Drops a scroll-end call still waiting from an earlier drag.
    _scrollEndDelay = 0.0f;
}

void _QNGUIScroll::OffsetChanged()
{
    if (_scrollbarShown)
        _scrollbarDirty = true;
    if (_scrollCallback)
        _scrollCallback->Invoke(nullptr);
}

void _QNGUIScroll::ContentChanged()
{
    if (_scrollbarShown)
        _scrollbarDirty = true;
}

void _QNGUIScroll::MoveChild(_QNGUIComponent* child, float dx, float dy)
{
    child->SetPosition(child->GetMarginX() + dx, child->GetMarginY() + dy);
}

// ---- the bar ----

void _QNGUIScroll::ShowScrollbar(bool show)
{
    // Stored first: adding the bar refreshes the content size, which asks the automatic bar.
    _scrollbarShown = show;
    if (!_scrollbar)
    {
        _scrollbar = new _QNGUIStretchedImage();
        _scrollbar->SetAlignment(kLayoutRight | kLayoutTop, 0.0f, 0.0f);
        _QNStretchedImageDescription bar;
        bar.kind = _QNStretchedImageDescription::kVertical;
        bar.openSide = 15;
        bar.SetImage("frame_scrollbar.png");
        bar.hue = 0.0f;
        bar.width = TabletOrPhone(8.0f, 4.0f);
        bar.topHeight = bar.middleHeight = bar.bottomHeight = TabletOrPhone(4.0f, 2.0f);
        _scrollbar->Apply(bar);
        // The bar's own add: no content size, no re-ordering of the other children.
        _QNGUIComponent::AddSubview(_scrollbar, _scrollbarInFront ? -1 : 0);
        SetScrollbarStyle(_scrollbarStyle);
        _scrollbarDirty = true;
    }
    _scrollbar->_visible = show;
}

void _QNGUIScroll::SetScrollbarStyle(int style)
{
    _scrollbarStyle = style;
    if (!_scrollbar)
        return;
    if (style == 1)
        _scrollbar->SetPartsColor(255.0f, 255.0f, 255.0f, 150.0f);
    else if (style == 0)
        _scrollbar->SetPartsColor(0.0f, 0.0f, 0.0f, 150.0f);
    _scrollbar->SetAlpha(kBarAlpha);
}

void _QNGUIScroll::SetScrollbarInFront(bool front)
{
    _scrollbarInFront = front;
    if (!_scrollbar)
        return;
    if (front)
        _QNGUIComponent::BringSubviewToFront(_scrollbar);
    else
        _QNGUIComponent::SendSubviewToBack(_scrollbar);
}

_QNGUIScroll* _QNGUIScroll::SetStickToBottom(bool on)
{
    _stickToBottom = on;
    return this;
}

_QNGUIScroll* _QNGUIScroll::SetAutoScrollbar(bool on)
{
    _autoScrollbar = on;
    return this;
}

float _QNGUIScroll::GetUsableWidth() const
{
    // An automatic bar takes its room even while hidden, so the usable width stays the same when
    // it appears. A bar in front overlaps the content and takes none.
    if ((_scrollbarShown || _autoScrollbar) && !_scrollbarInFront)
        return _size[0] - TabletOrPhone(10.0f, 5.0f) - _scrollbarInset;
    return _size[0];
}

float _QNGUIScroll::GetUsableHeight() const
{
    if ((_scrollbarShown || _autoScrollbar) && !_scrollbarInFront)
        return _size[1] - TabletOrPhone(10.0f, 5.0f) - _scrollbarInset;
    return _size[1];
}

void _QNGUIScroll::PlaceScrollbar()
{
    _scrollbarDirty = false;
    const float view = _size[1], content = _contentSize[1];
    float length = view, top = 0.0f;
    bool taller = content > view;
    // The bar's length is to the view as the view is to the content. With view 200, content 500
    // and offset 150, it is 80 long and starts at 60.
    if (taller)
    {
        length = std::trunc(view * view / content);
        top = view * _contentOffset[1] / content;
    }
    _scrollbar->_visible = taller && _scrollbarShown;
    float height = std::max(length, TabletOrPhone(8.0f, 4.0f));
    // Keeps a margin of 2 at both ends: at the full offset of 300 the top would be 120, and is
    // held at 118.
    top = std::max(std::min(top, view - height - 2.0f), 2.0f);
    _scrollbar->SetSize(TabletOrPhone(8.0f, 5.0f), height);
    _scrollbar->SetPosition(_verticalScroll ? _scrollbarInset : 0.0f, top + (_horizontalScroll ? _scrollbarInset : 0.0f));
}

// ---- children: the bar survives and keeps its place ----

int _QNGUIScroll::GetContentChildCount() const
{
    int count = static_cast<int>(_subviews.size());
    // The bar is left out, so a box holding nothing else counts as empty and HBox adds no spacing
    // before its first child.
    return _scrollbar && _scrollbar->GetParent() == this ? count - 1 : count;
}

void _QNGUIScroll::AddSubview(_QNGUIComponent* child, int index)
{
    _QNGUIComponent::AddSubview(child, index);
    // The base class's method is called directly, because the bar must be raised without passing
    // through this class's own ordering again.
    if (_scrollbar && _scrollbarInFront && child != _scrollbar)
        _QNGUIComponent::BringSubviewToFront(_scrollbar);
}

void _QNGUIScroll::BringSubviewToFront(_QNGUIComponent* child)
{
    _QNGUIComponent::BringSubviewToFront(child);
    if (_scrollbar && _scrollbarInFront && child != _scrollbar)
        _QNGUIComponent::BringSubviewToFront(_scrollbar);
}

void _QNGUIScroll::SendSubviewToBack(_QNGUIComponent* child)
{
    _QNGUIComponent::SendSubviewToBack(child);
    if (_scrollbar && !_scrollbarInFront && child != _scrollbar)
        _QNGUIComponent::SendSubviewToBack(_scrollbar);
}

void _QNGUIScroll::RemoveAllSubviews(bool destroy)
{
    auto bar = std::find(_subviews.begin(), _subviews.end(), _scrollbar);
    bool kept = _scrollbar && bar != _subviews.end();
    // Taken out of the list first so that the base class neither removes nor destroys the bar,
    // which _scrollbar still points to.
    if (kept)
        _subviews.erase(bar);
    _QNGUIComponent::RemoveAllSubviews(destroy);
    if (kept)
        _subviews.push_back(_scrollbar);
}

// ---- frame ----

void _QNGUIScroll::Update(float seconds)
{
    // A finger that rests before lifting lets the velocity fade, so the release does not fling the
    // content.
    if (_dragging)
    {
        float keep = Decay(2.0f, seconds);
        _dragVelocity[0] *= keep;
        _dragVelocity[1] *= keep;
    }
    if (_scrollEndDelay > 0.0f)
    {
        _scrollEndDelay -= seconds;
        if (_scrollEndDelay <= 0.0f)
        {
            _scrollEndDelay = 0.0f;
            if (_scrollEndCallback)
                _scrollEndCallback->Invoke(this);
        }
    }
    if (_animating)
    {
        _animationRemaining -= seconds;
        if (_animationRemaining > 0.0f)
        {
            // The share of the way still to go, giving an even speed: from 40 to 100 with half the
            // time left, the offset is 100 - 60 * 0.5 = 70.
            float left = _animationRemaining / _animationDuration;
            SetContentOffset(_animationTarget[0] - _animationDelta[0] * left,
                             _animationTarget[1] - _animationDelta[1] * left);
        }
        else
        {
            // Cleared before the last step, so an animation started by the scroll callback during
            // that step is kept.
            _animating = false;
            SetContentOffset(_animationTarget[0], _animationTarget[1]);
        }
    }
    if (_inertia[0] != 0.0f || _inertia[1] != 0.0f)
    {
        float keep = Decay(_friction, seconds);
        // Slow remains are cut to zero, which ends the motion, since a decay by a factor would go
        // on creeping.
        for (float& v : _inertia)
        {
            v *= keep;
            if (std::fabs(v) < kMinInertia)
                v = 0.0f;
            v = std::clamp(v, -kMaxInertia, kMaxInertia);
        }
        SetContentOffset(_contentOffset[0] + _inertia[0] * seconds, _contentOffset[1] + _inertia[1] * seconds);
    }
    // Runs after the offset steps. Scrolling has moved the bar along with the other children, and
    // this puts it back for the final offset of the frame.
    if (_scrollbar && _scrollbarDirty)
        PlaceScrollbar();
    _QNGUIComponent::Update(seconds);
}

// ---- finger drags ----

void _QNGUIScroll::DragBegan(_QNInputManager::Touch* touch)
{
    if (!CanScroll())
        return;
    _lastTouch[0] = _dragStart[0] = touch->startX;
    _lastTouch[1] = _dragStart[1] = touch->startY;
    // Touching the content stops a running fling or animation.
    _inertia[0] = _inertia[1] = 0.0f;
    _dragVelocity[0] = _dragVelocity[1] = 0.0f;
    _stopwatch->GetElapsed(true);
    // Content that grows no longer pulls the view down until the end is reached again.
    _atBottom = false;
    _dragging = true;
    _animating = false;
}

void _QNGUIScroll::DragMoved(_QNInputManager::Touch* touch)
{
    // Fractions are dropped, so 0.7 counts as no movement. A slightly shaky finger leaves the
    // moved flag unset, and the touch can still be a tap.
    float moveX = std::trunc(touch->deltaX), moveY = std::trunc(touch->deltaY);
    if (!_horizontalScroll || _contentSize[0] <= _size[0])
        moveX = 0.0f;
    if (!_verticalScroll || _contentSize[1] <= _size[1])
        moveY = 0.0f;
    // Leaves the stopwatch and last touch alone, so the next measured step covers both the
    // distance and the time of the ignored ones.
    if (moveX == 0.0f && moveY == 0.0f)
        return;
    if (!_fingerMoved)
    {
        if (_scrollbar)
            _scrollbar->SetAlpha(255.0f);
        _fingerMoved = true;
    }
    _dragging = true;
    // The content follows the finger: moving down lowers the offset.
    SetContentOffset(_contentOffset[0] - moveX, _contentOffset[1] - moveY);
    // Two events at one instant (several motion reports in a frame, a stopped clock) measure no
    // time: the velocity of the last measured step stands.
    float elapsed = _stopwatch->GetElapsed(true);
    if (elapsed > 0.0f)
    {
        // Last minus current gives the velocity of the offset, not of the finger. From y 300 to
        // 280 in 0.02 seconds is 1000 per second towards the end.
        _dragVelocity[0] = (_lastTouch[0] - touch->x) / elapsed;
        _dragVelocity[1] = (_lastTouch[1] - touch->y) / elapsed;
    }
    _lastTouch[0] = touch->x;
    _lastTouch[1] = touch->y;
}

void _QNGUIScroll::DragEnded(_QNInputManager::Touch*)
{
    if (!CanScroll())
        return;
    _inertia[0] = _horizontalScroll ? _dragVelocity[0] : 0.0f;
    _inertia[1] = _verticalScroll ? _dragVelocity[1] : 0.0f;
    _dragging = false;
    _fingerMoved = false;
    // Update makes the call when this delay has run out, counted from the release, whether or not
    // inertia is still moving the content.
    if (_scrollEndCallback)
        _scrollEndDelay = kScrollEndDelay;
    if (_scrollbar)
        _scrollbar->SetAlpha(kBarAlpha);
}

bool _QNGUIScroll::OnTouchDown(_QNInputManager::Touch* touch)
{
    _QNGUIComponent::OnTouchDown(touch);
    DragBegan(touch);
    return true;
}

bool _QNGUIScroll::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    _QNGUIComponent::OnTouchUpInside(touch);
    DragEnded(touch);
    return true;
}

bool _QNGUIScroll::OnTouchUpOutside(_QNInputManager::Touch* touch)
{
    _QNGUIComponent::OnTouchUpOutside(touch);
    DragEnded(touch);
    return true;
}

bool _QNGUIScroll::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    _QNGUIComponent::OnTouchMovedInside(touch);
    DragMoved(touch);
    return true;
}

bool _QNGUIScroll::OnTouchMovedOutside(_QNInputManager::Touch* touch)
{
    _QNGUIComponent::OnTouchMovedOutside(touch);
    DragMoved(touch);
    return true;
}

// ---- pan gestures ----

bool _QNGUIScroll::OnGesture(int state, float x, float y, float translationX, float translationY)
{
    if (!CanScroll())
        return false;
    _lastGestureState = state;
    _lastGesture[0] = x;
    _lastGesture[1] = y;
    _lastGesture[2] = translationX;
    _lastGesture[3] = translationY;
    // The callback is asked once, at state 0. If it returns true, the reports that follow are
    // acknowledged but move nothing until another state 0.
    if (state == 0)
        _gestureTaken = !(_gestureCallback && _gestureCallback->Invoke(this));
    if (!_gestureTaken)
        return true;
    _animating = false;
    _atBottom = false;
    _dragging = false;
    _dragVelocity[0] = _dragVelocity[1] = 0.0f;
    _inertia[0] = _inertia[1] = 0.0f;
    // Restarted by each report taken, so the call comes after the last one.
    if (_scrollEndCallback)
        _scrollEndDelay = kScrollEndDelay;
    // The translation is applied as a step from the current offset, not as a total since the
    // gesture began.
    SetContentOffset(_contentOffset[0] - translationX, _contentOffset[1] - translationY);
    return true;
}

// ---- callbacks ----

float _QNGUIScroll::GetDragElapsed() const
{
    // Reads the time without restarting the stopwatch, which would spoil the velocity of the next
    // drag step.
    return _stopwatch ? _stopwatch->GetElapsed(false) : 0.0f;
}

void _QNGUIScroll::SetGestureCallback(_QNTouchCallback* callback)
{
    ReplaceOwned(_gestureCallback, callback);
}

void _QNGUIScroll::SetScrollEndCallback(_QNCallback* callback)
{
    ReplaceOwned(_scrollEndCallback, callback);
}

void _QNGUIScroll::SetScrollCallback(_QNCallback* callback)
{
    ReplaceOwned(_scrollCallback, callback);
}

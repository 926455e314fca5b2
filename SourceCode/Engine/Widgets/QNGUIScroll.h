#pragma once

#include "QNGUIComponent.h"

#include <memory>

class _QNCallback;
class _QNClock;
class _QNGUIStretchedImage;

// A clipped container whose children form a content area larger than itself, moved by finger
// drags with inertia, pan gestures, jumps and linear animated scrolls, with an optional bar. The
// content is no layer of its own: every child moves when the offset changes, so a child's position
// is always its content position minus the offset.
class _QNGUIScroll : public _QNGUIComponent
{
public:
    static constexpr float kMaxInertia = 2100.0f;  // units per second
    static constexpr float kMinInertia = 80.0f;
    static constexpr float kScrollEndDelay = 0.1f;
    static constexpr float kFollowSeconds = 0.3f;  // stick to bottom
    static constexpr float kBarAlpha = 182.0f;

    _QNGUIScroll();
    ~_QNGUIScroll() override;

    void Update(float seconds) override;
    void AddSubview(_QNGUIComponent* child, int index = -1) override;
    void OnLayoutChanged() override;
    void RemoveAllSubviews(bool destroy) override;
    void BringSubviewToFront(_QNGUIComponent* child) override;
    void SendSubviewToBack(_QNGUIComponent* child) override;
    bool OnTouchDown(_QNInputManager::Touch* touch) override;
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;
    bool OnTouchUpOutside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedInside(_QNInputManager::Touch* touch) override;
    bool OnTouchMovedOutside(_QNInputManager::Touch* touch) override;
    bool OnGesture(int state, float x, float y, float translationX, float translationY) override;

    virtual void OffsetChanged();
    virtual void ContentChanged();
    virtual void DragBegan(_QNInputManager::Touch* touch);
    virtual void DragMoved(_QNInputManager::Touch* touch);
    virtual void DragEnded(_QNInputManager::Touch* touch);
    virtual void MoveChild(_QNGUIComponent* child, float dx, float dy);

    void SetContentOffset(float x, float y);
    // Applies the offset again from (0, 0): for children added at unscrolled positions.
    void ReapplyContentOffset();
    void SetContentSize(float width, float height);
    void ScrollToTop();
    void ScrollToBottom();
    void ScrollToAnimated(float x, float y, float seconds);
    void ShowScrollbar(bool show);
    // 0 black, 1 white.
    void SetScrollbarStyle(int style);
    void SetScrollbarInFront(bool front);
    void SetHorizontalScroll(bool on) { _horizontalScroll = on; }
    void SetVerticalScroll(bool on) { _verticalScroll = on; }
    _QNGUIScroll* SetStickToBottom(bool on);
    _QNGUIScroll* SetAutoScrollbar(bool on);
    // The width (height) left for content beside a bar that is not drawn over it.
    float GetUsableWidth() const;
    float GetUsableHeight() const;
    // Seconds since the last drag event, without restarting the stopwatch.
    float GetDragElapsed() const;
    // Owned; each replaces (and deletes) the one held before.
    void SetGestureCallback(_QNTouchCallback* callback);
    void SetScrollEndCallback(_QNCallback* callback);
    void SetScrollCallback(_QNCallback* callback);

    float GetOffsetX() const { return _contentOffset[0]; }
    float GetOffsetY() const { return _contentOffset[1]; }
    float GetContentWidth() const { return _contentSize[0]; }
    float GetContentHeight() const { return _contentSize[1]; }
    float GetInertiaX() const { return _inertia[0]; }
    float GetInertiaY() const { return _inertia[1]; }
    float GetDragVelocityX() const { return _dragVelocity[0]; }
    float GetDragVelocityY() const { return _dragVelocity[1]; }
    bool IsAnimating() const { return _animating; }
    bool IsDragging() const { return _dragging; }
    bool IsAtBottom() const { return _atBottom; }
    bool HasFingerMoved() const { return _fingerMoved; }
    float GetScrollEndDelay() const { return _scrollEndDelay; }
    _QNGUIStretchedImage* GetScrollbar() const { return _scrollbar; }
    bool IsScrollbarShown() const { return _scrollbarShown; }
    bool IsScrollbarInFront() const { return _scrollbarInFront; }
    bool GetHorizontalScroll() const { return _horizontalScroll; }
    bool GetVerticalScroll() const { return _verticalScroll; }

    // Written directly by owners.
    float _friction = 2.0f;
    float _scrollbarInset = 0.0f;
    float _topSpace = 0.0f;
    float _bottomSpace = 0.0f;

protected:
    bool CanScroll() const { return _horizontalScroll || _verticalScroll; }
    void UpdateAutoScrollbar(float contentHeight);
    void PlaceScrollbar();
    // Children other than the bar.
    int GetContentChildCount() const;

    bool _horizontalScroll = false;
    bool _verticalScroll = true;
    float _contentSize[2] = {0.0f, 0.0f};
    float _previousOffset[2] = {0.0f, 0.0f};
    float _inertia[2] = {0.0f, 0.0f};
    float _lastTouch[2] = {0.0f, 0.0f};
    float _dragStart[2] = {0.0f, 0.0f};
    float _dragVelocity[2] = {0.0f, 0.0f};
    std::unique_ptr<_QNClock> _stopwatch;
    float _animationTarget[2] = {0.0f, 0.0f};
    float _animationDelta[2] = {0.0f, 0.0f};
    bool _animating = false;
    float _animationRemaining = 0.0f;
    float _animationDuration = 0.0f;
    bool _stickToBottom = false;
    bool _atBottom = false;
    bool _dragging = false;
    bool _scrollbarShown = false;
    bool _scrollbarInFront = true;
    bool _fingerMoved = false;
    bool _gestureTaken = false;
    _QNGUIStretchedImage* _scrollbar = nullptr;  // a child
    bool _scrollbarDirty = false;
    int _scrollbarStyle = 0;
    bool _autoScrollbar = false;
    float _lastGesture[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int _lastGestureState = -1;
    _QNTouchCallback* _gestureCallback = nullptr;
    _QNCallback* _scrollEndCallback = nullptr;
    _QNCallback* _scrollCallback = nullptr;
    float _scrollEndDelay = 0.0f;
    float _contentOffset[2] = {0.0f, 0.0f};
    bool _autoContentSize = true;
};

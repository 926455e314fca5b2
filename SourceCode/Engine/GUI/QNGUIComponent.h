#pragma once

#include "QNBaseEntity.h"
#include "QNInputManager.h"
#include "QNKeyPressCallback.h"
#include "QNMath.h"
#include "QNMatrix3.h"
#include "QNTouchCallback.h"
#include "QNVertex.h"

#include <cstdint>
#include <vector>

class _QNCallback;
class _QNGUIColorAnimation;
class _QNGUIMoveAnimation;
class _QNGUIPulseAnimation;
class _QNGUIResizeAnimation;
class _QNGUIRotateAnimation;
class _QNGUIScaleAnimation;

// Layout bits of a component.
enum _QNLayoutFlags : int
{
    kLayoutLeft = 1,
    kLayoutTop = 2,
    kLayoutRight = 4,
    kLayoutBottom = 8,
    kLayoutCenterX = 0x10,
    kLayoutCenterY = 0x20,
    kLayoutFill = 15,
};

struct _QNColor
{
    float r = 255.0f, g = 255.0f, b = 255.0f, a = 255.0f;
};

// The base of everything the engine draws: a rectangle in its parent's space with a layout rule,
// a 2-D transform, a colour and alpha inherited down the tree, brightness/contrast/saturation
// accumulated down the tree, an optional background quad, and an owned list of children drawn in
// list order (last on top). Work is lazy: setters mark what is dirty and Update does it.
class _QNGUIComponent : public _QNBaseEntity
{
public:
    _QNGUIComponent();
    ~_QNGUIComponent() override;

    virtual void Update(float seconds);
    virtual void Draw();

    // ---- input: dispatch through the tree (children first, top down), then the component ----
    virtual bool HandleTouches(int phase, _QNInputManager::TouchSet touches);
    virtual bool HandleKey(int keyCode);
    virtual bool HandleGesture(int state, float x, float y, float translationX, float translationY);

    virtual void SetMargins(float left, float top, float right, float bottom);
    virtual void SetLayout(int flags, float left, float top, float right, float bottom);
    virtual void SetAlignment(int flags, float x, float y);
    virtual void SetPosition(float x, float y);
    virtual void SetCenter(float x, float y);
    virtual void SetSize(float width, float height);

    virtual void SetColor(float r, float g, float b, float a);
    virtual void SetColorMultiplier(float r, float g, float b, float a);
    virtual void SetBackgroundColor(float r, float g, float b, float a);
    virtual void SetCornerColors(const float colors[16]);
    virtual void SetInheritColor(bool inherit);
    virtual void SetAlpha(float alpha);
    virtual void SetBrightness(float value);
    virtual void SetContrast(float value);
    virtual void SetSaturation(float value);

    virtual void SetScale(float scale);
    virtual void SetScaleXY(float sx, float sy);
    virtual void SetRotation(float degrees);
    virtual void SetClipping(bool on);
    virtual void SetEnabled(bool on);
    virtual void SetAnchor(float x, float y);
    virtual void SetCustomMatrix(const _QNMatrix3* matrix);

    virtual void UpdateColor();
    virtual void ResetColorMultiplier();

    // ---- animations ----
    // Each creates its animation, hands it to the animation manager (which owns it) and returns it;
    // the caller may set further fields before its first update. A new animation replaces the
    // component's running ones of its kind (pulses are finished silently, the others cancelled).
    virtual _QNGUIColorAnimation* FadeOut(_QNCallback* completion, bool startOpaque, float seconds);
    virtual _QNGUIColorAnimation* FadeIn(_QNCallback* completion, bool startTransparent, float seconds);
    virtual _QNGUIColorAnimation* ColorTo();
    virtual _QNGUIPulseAnimation* Pulse();
    virtual _QNGUIMoveAnimation* MoveTo(_QNCallback* completion, float x, float y, float seconds);
    virtual _QNGUIScaleAnimation* ScaleTo(_QNCallback* completion, float scale, float seconds);
    virtual _QNGUIResizeAnimation* ResizeTo(_QNCallback* completion, float width, float height, float seconds);
    virtual _QNGUIRotateAnimation* RotateTo(_QNCallback* completion, float seconds);
    // ---- end of animations ----

    virtual void AddSubview(_QNGUIComponent* child, int index = -1);
    virtual void AddSubviewAtBottom(_QNGUIComponent* child);
    virtual void InsertSubviewBefore(_QNGUIComponent* child, _QNGUIComponent* sibling);
    virtual void SetParent(_QNGUIComponent* parent);
    virtual void RemoveSubview(_QNGUIComponent* child);
    virtual void RemoveFromParent();
    virtual void OnLayoutChanged() {}
    virtual void RemoveAllSubviews(bool destroy);
    virtual void BringSubviewToFront(_QNGUIComponent* child);
    virtual void SendSubviewToBack(_QNGUIComponent* child);
    virtual void MoveSubviewBelow(_QNGUIComponent* child, _QNGUIComponent* sibling);
    virtual void MoveSubviewAbove(_QNGUIComponent* child, _QNGUIComponent* sibling);

    // ---- input: the component's own handlers ----
    virtual void OnTimer();
    virtual bool OnTouchDown(_QNInputManager::Touch* touch);
    virtual bool OnTouchUpInside(_QNInputManager::Touch* touch);
    virtual bool OnTouchUpOutside(_QNInputManager::Touch* touch);
    virtual bool OnTouchMovedInside(_QNInputManager::Touch* touch);
    virtual bool OnTouchMovedOutside(_QNInputManager::Touch* touch);
    virtual bool OnKeyPress(int keyCode);
    virtual bool OnGesture(int state, float x, float y, float translationX, float translationY);
    virtual void SetSwallowTouches(bool swallow) { _swallowTouches = swallow; }

    virtual float GetSaturation() const { return _saturation; }
    virtual float GetContrast() const { return _contrast; }
    virtual float GetBrightness() const { return _brightness; }
    virtual float GetTotalSaturation() const { return _totalSaturation; }
    virtual float GetTotalContrast() const { return _totalContrast; }
    virtual float GetTotalBrightness() const { return _totalBrightness; }

    virtual void DrawSelf();
    virtual void DrawSubviews();
    virtual void UpdateTransform();
    virtual void UpdateVertices();
    virtual void UpdateVertexColors();
    virtual void LoadShader();

    void Layout();
    _QNGUIComponent* GetParent() const { return _parent; }
    _QNGUIComponent* GetSubview(int index) const;
    int GetSubviewCount() const { return static_cast<int>(_subviews.size()); }
    _QNGUIComponent* FindSubviewByTag(int tag) const;
    void BringToFront();
    void SendToBack();
    void MoveBelow(_QNGUIComponent* sibling);
    void FillParent() { SetAlignment(kLayoutFill, 0.0f, 0.0f); }
    bool ContainsPoint(float x, float y) const { return IsPointInQuad(_quad, x, y); }
    void CountAnimation(bool add) { _animationCount += add ? 1 : -1; }
    // ---- animations ----
    // Puts back what the running pulses changed.
    void StopPulse();
    // Finishes every animation of the component silently: start values back, no completion.
    void StopAllAnimations();
    // What the animations capture of their target.
    float GetAlpha() const { return _alpha; }
    const _QNColor& GetOwnColor() const { return _ownColor; }
    const float* GetCornerColors() const { return _cornerColors; }
    // Left and top margins: the position last given to SetPosition.
    float GetMarginX() const { return _margins[0]; }
    float GetMarginY() const { return _margins[1]; }
    float GetScaleX() const { return _scale[0]; }
    float GetScaleY() const { return _scale[1]; }
    const float* GetColorMultiplier() const { return _colorMultiplier; }
    // Skipped for drawing and input: outside its parent while culling, or outside the screen.
    bool IsCulled() const { return (_cullOutsideParent && _outsideParent) || _outsideScreen; }
    // ---- end of animations ----

    // ---- input: callbacks (owned; a setter deletes the callback it replaces) and hold timer ----
    // The hold timer starts at touch-down and fires `callback` after `interval` seconds held,
    // once per touch-down when one-shot, else every interval.
    void SetTimerCallback(_QNTouchCallback* callback, float interval, bool oneShot);
    void SetTouchUpInsideCallback(_QNTouchCallback* callback);
    void SetTouchUpOutsideCallback(_QNTouchCallback* callback);
    void SetTouchDownCallback(_QNTouchCallback* callback);
    void SetKeyPressCallback(_QNKeyPressCallback* callback);
    // Offered input by its parent (and a layer by the GUI root).
    bool TakesPartInInput() const { return _visible && _enabled && !IsCulled(); }
    bool IsTimerRunning() const { return _timerRunning; }

    float GetWidth() const { return _size[0]; }
    float GetHeight() const { return _size[1]; }
    float GetX() const { return _position[0]; }
    float GetY() const { return _position[1]; }
    const _QNPoint* GetQuad() const { return _quad; }
    const float* GetBounds() const { return _bounds; }
    const _QNMatrix3& GetMatrix() const { return _matrix; }
    float GetRotation() const { return _rotation; }
    const _QNColor& GetColor() const { return _color; }
    float GetEffectiveAlpha() const { return _effectiveAlpha; }
    int GetLayoutFlags() const { return _layoutFlags; }

    // The logical screen every component is culled against and clipped in (the GUI root's size and
    // the application's content scale).
    static void SetScreen(float width, float height, float scale);
    static float ScreenWidth();
    static float ScreenHeight();
    static float ScreenScale();
    // Draw calls issued since the counter was last reset (for the frame statistics).
    static std::uint64_t& DrawCalls();

    // Fields owners and subclasses set directly.
    int _tag = 0;
    int _animationCount = 0;
    bool _inheritColor = true;
    bool _visible = true;
    bool _enabled = false;
    bool _touchable = false;
    bool _sharedTouches = false;
    bool _exclusiveTouch = true;
    bool _cullOutsideParent = true;
    bool _swallowTouches = true;
    bool _colorDirty = false;
    bool _transformDirty = false;
    bool _verticesDirty = false;
    bool _shaderPending = true;

protected:
    // ---- input: owned callbacks and the hold timer ----
    _QNTouchCallback* _timerCallback = nullptr;
    _QNTouchCallback* _touchUpInsideCallback = nullptr;
    _QNTouchCallback* _touchUpOutsideCallback = nullptr;
    _QNTouchCallback* _touchDownCallback = nullptr;
    _QNTouchCallback* _touchMovedInsideCallback = nullptr;
    _QNTouchCallback* _touchMovedOutsideCallback = nullptr;
    _QNKeyPressCallback* _keyPressCallback = nullptr;
    float _timerElapsed = 0.0f;
    float _timerInterval = 0.0f;
    bool _timerRunning = false;
    bool _timerOneShot = false;

    float _position[2] = {0.0f, 0.0f};
    std::int32_t _shaderProgram[4] = {-1, -1, -1, -1};  // program, position, colour, matrix
    _QNGUIComponent* _parent = nullptr;
    std::vector<_QNGUIComponent*> _subviews;
    float _margins[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    _QNPoint _quad[4];
    float _bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    _QNMatrix3 _matrix;
    _QNMatrix3 _customMatrix;
    bool _hasCustomMatrix = false;
    float _size[2] = {0.0f, 0.0f};
    int _layoutFlags = kLayoutLeft | kLayoutTop;
    float _rotation = 0.0f;
    float _anchor[2] = {0.5f, 0.5f};
    bool _outsideParent = false;
    bool _outsideScreen = false;
    float _cornerColors[16] = {0};
    float _alpha = 255.0f;
    float _effectiveAlpha = 255.0f;
    _QNVertex* _vertices = nullptr;
    _QNColor _color;
    _QNColor _ownColor;
    _QNColor _inheritedColor;
    float _colorMultiplier[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool _clipping = false;
    float _scale[2] = {1.0f, 1.0f};
    float _brightness = 0.0f, _totalBrightness = 0.0f;
    float _contrast = 0.0f, _totalContrast = 0.0f;
    float _saturation = 0.0f, _totalSaturation = 0.0f;

private:
    void DetachChild(_QNGUIComponent* child);
};

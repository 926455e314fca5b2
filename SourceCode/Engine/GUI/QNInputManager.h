#pragma once

#include "QNKeyboardInput.h"
#include "QNTouchPhase.h"

#include <cstdint>
#include <vector>

class _QNGUIComponent;

// Sits between the platform's drawing view and the GUI root: tracks at most two touches as touch
// records with phases, hands them to the GUI root, and forwards keys, typed text, the shake and
// pan gestures. Main thread only.
class _QNInputManager
{
public:
    static constexpr int kMaxTouches = 2;

    struct Touch
    {
        int phase = kTouchIdle;
        float startX = 0.0f, startY = 0.0f;  // logical point where the touch began
        float x = 0.0f, y = 0.0f;            // last reported point
        float deltaX = 0.0f, deltaY = 0.0f;  // movement of the last move report
        const void* platformTouch = nullptr; // null: the record is free
        bool exclusive = false;              // captured by one component: no new touch is accepted
        std::vector<_QNGUIComponent*> owners;  // in address order

        bool HasOwner(const _QNGUIComponent* component) const;
        void AddOwner(_QNGUIComponent* component);
        void RemoveOwner(const _QNGUIComponent* component);
    };

    // The touches of one dispatch, in address order. A plain value: every layer and component
    // gets its own copy, and copying allocates nothing.
    class TouchSet
    {
    public:
        void Insert(Touch* touch);
        int size() const { return _count; }
        bool empty() const { return _count == 0; }
        Touch* operator[](int i) const { return _items[i]; }
        Touch* const* begin() const { return _items; }
        Touch* const* end() const { return _items + _count; }

    private:
        Touch* _items[kMaxTouches] = {};
        int _count = 0;
    };

    _QNInputManager() = default;
    _QNInputManager(const _QNInputManager&) = delete;
    _QNInputManager& operator=(const _QNInputManager&) = delete;
    ~_QNInputManager();

    // One platform touch at a logical point; true when accepted. A repeated began of a tracked
    // touch reuses its record.
    bool OnTouch(int phase, const void* platformTouch, float x, float y);
    // After a batch of accepted OnTouch calls: hands the touches to the GUI root, then frees the
    // records of ended touches.
    void DispatchTouches(int phase);

    void OnKey(int code);
    void OnShake();
    // The keyboard's whole new text (null when cleared) for the focused input.
    void OnText(const char* text);
    // The keyboard's cursor moved: characters after it, for the focused input.
    void OnCursor(int charactersAfter);
    // A pan gesture (_QNGestureState) at a logical point, with the translation of this event.
    void OnGesture(int state, float x, float y, float translationX, float translationY);

    // The platform keyboard; without one these do nothing. A missing text is sent empty.
    void ShowKeyboard(int maxLength, const char* text, int index, int inputType, int capitalizationType,
                      int predictionType, int returnType);
    void HideKeyboard();
    void CleanKeyboard();
    // Not owned; disposed of when the input manager goes.
    void SetKeyboard(_QNKeyboard* keyboard) { _keyboard = keyboard; }

    // At a screen switch: a touch in progress reaches nothing of the new screen.
    void ForgetTouches();
    // The records holding a touch that list the component among their owners.
    TouchSet GetComponentTouches(const _QNGUIComponent* component) const;
    // A dying component leaves every owner set.
    void ForgetComponent(const _QNGUIComponent* component);

    std::uint64_t GetActiveTouchCount() const { return _activeCount; }
    const Touch& GetRecord(int i) const { return _records[i]; }

private:
    static void Free(Touch& touch);

    std::uint64_t _activeCount = 0;
    _QNKeyboard* _keyboard = nullptr;
    Touch _records[kMaxTouches];  // an array: address order is index order
};

extern _QNInputManager* g_QNInputManager;

/*
 * Keeps up to two platform touches in fixed records and passes input on to the GUI root and the
 * platform keyboard. OnTouch only updates records; DispatchTouches later hands the held ones to
 * the root as pointers into those records, then frees the ended ones. Handlers therefore work on
 * the live records, and what they write to the owners or the exclusive flag steers later calls.
 * Keys, text and gestures bypass the records and are dropped while there is no GUI root.
 */
#include "QNInputManager.h"

#include "QNGUI.h"
#include "QNKeyCode.h"

#include <algorithm>

_QNInputManager* g_QNInputManager = nullptr;

bool _QNInputManager::Touch::HasOwner(const _QNGUIComponent* component) const
{
    // Works only while owners stays sorted, which AddOwner ensures by inserting at the lower
    // bound.
    return std::binary_search(owners.begin(), owners.end(), component);
}

void _QNInputManager::Touch::AddOwner(_QNGUIComponent* component)
{
    auto at = std::lower_bound(owners.begin(), owners.end(), component);
    if (at == owners.end() || *at != component)
        owners.insert(at, component);
}

void _QNInputManager::Touch::RemoveOwner(const _QNGUIComponent* component)
{
    auto at = std::lower_bound(owners.begin(), owners.end(), component);
    if (at != owners.end() && *at == component)
        owners.erase(at);
}

void _QNInputManager::TouchSet::Insert(Touch* touch)
{
    if (_count == kMaxTouches || std::find(begin(), end(), touch) != end())
        return;
    Touch** at = std::lower_bound(_items, _items + _count, touch);
    // Shifts the later pointers up one slot: with one item held and a lower address coming in, the
    // held one moves to slot 1 and the new one takes slot 0. The full check above keeps the extra
    // slot inside the array.
    std::move_backward(at, _items + _count, _items + _count + 1);
    *at = touch;
    ++_count;
}

_QNInputManager::~_QNInputManager()
{
    // The keyboard is told to dispose, not deleted, so it must still exist when the manager is
    // destroyed.
    if (_keyboard)
        _keyboard->Dispose();
}

void _QNInputManager::Free(Touch& touch)
{
    touch.platformTouch = nullptr;
    touch.exclusive = false;
    touch.owners.clear();  // keeps its storage for the next touch
}

bool _QNInputManager::OnTouch(int phase, const void* platformTouch, float x, float y)
{
    switch (phase)
    {
    case kTouchBegan:
    {
        if (!platformTouch)
            return false;
        Touch* record = nullptr;
        for (Touch& touch : _records)
        {
            // Tested before a record is chosen, so a captured touch blocks the free record as
            // well.
            if (touch.platformTouch && touch.exclusive)
                return false;
            // The record already holding this touch wins over a free one before it, so one finger
            // never holds both records.
            if (touch.platformTouch == platformTouch)
                record = &touch;
        }
        if (!record)
            for (Touch& touch : _records)
                if (!touch.platformTouch)
                {
                    record = &touch;
                    break;
                }
        // An ended touch holds its record until DispatchTouches, so both records can still be
        // taken here after a finger has lifted.
        if (!record)
            return false;
        record->phase = kTouchBegan;
        record->platformTouch = platformTouch;
        record->startX = record->x = x;
        record->startY = record->y = y;
        record->deltaX = record->deltaY = 0.0f;
        return true;
    }
    case kTouchMoved:
        for (Touch& touch : _records)
            if (touch.platformTouch && touch.platformTouch == platformTouch)
            {
                touch.phase = kTouchMoved;
                // The delta must be taken before x and y are overwritten. Two moves in one batch,
                // 10 to 14 to 15, leave a delta of 1, not 5.
                touch.deltaX = x - touch.x;
                touch.deltaY = y - touch.y;
                touch.x = x;
                touch.y = y;
                return true;
            }
        return false;
    case kTouchEnded:
        for (Touch& touch : _records)
            if (touch.platformTouch && touch.platformTouch == platformTouch)
            {
                touch.phase = kTouchEnded;
                return true;
            }
        return false;
    // Ends all held touches, whatever pointer came with the call.
    case kTouchCancelled:
        for (Touch& touch : _records)
            if (touch.platformTouch)
                touch.phase = kTouchEnded;
        return true;
    default:
        return false;
    }
}

void _QNInputManager::DispatchTouches(int phase)
{
    TouchSet touches;
    for (Touch& touch : _records)
        if (touch.platformTouch)
            touches.Insert(&touch);
    _activeCount = static_cast<std::uint64_t>(touches.size());
    if (touches.empty())
        return;
    if (g_QNGUI)
        g_QNGUI->HandleTouches(phase, touches);
    // A handler may have forgotten the touches (a screen switch): count what is still held.
    _activeCount = 0;
    for (Touch& touch : _records)
    {
        if (touch.phase == kTouchEnded)
            Free(touch);
        // A phase lasts for one dispatch: a finger that then rests is idle at the next one.
        touch.phase = kTouchIdle;
        if (touch.platformTouch)
            ++_activeCount;
    }
}

void _QNInputManager::OnKey(int code)
{
    if (g_QNGUI)
        g_QNGUI->HandleKey(code);
}

void _QNInputManager::OnShake()
{
    OnKey(kKeyShake);
}

void _QNInputManager::OnText(const char* text)
{
    if (g_QNGUI)
        g_QNGUI->OnText(text);
}

void _QNInputManager::OnCursor(int charactersAfter)
{
    if (g_QNGUI && g_QNGUI->GetFocus())
        g_QNGUI->GetFocus()->OnKeyboardCursor(charactersAfter);
}

void _QNInputManager::ShowKeyboard(int maxLength, const char* text, int index, int inputType, int capitalizationType,
                                   int predictionType, int returnType)
{
    if (!_keyboard)
        return;
    _QNKeyboardRequest request;
    request.maxLength = maxLength;
    request.text = text ? text : "";
    request.index = index;
    request.inputType = inputType;
    request.capitalizationType = capitalizationType;
    request.predictionType = predictionType;
    request.returnType = returnType;
    _keyboard->ShowKeyboard(request);
}

void _QNInputManager::HideKeyboard()
{
    if (_keyboard)
        _keyboard->HideKeyboard();
}

void _QNInputManager::CleanKeyboard()
{
    if (_keyboard)
        _keyboard->CleanKeyboard();
}

void _QNInputManager::OnGesture(int state, float x, float y, float translationX, float translationY)
{
    if (g_QNGUI)
        g_QNGUI->HandleGesture(state, x, y, translationX, translationY);
}

// Clears the records in place, so a touch set still used by a running dispatch keeps valid
// pointers. Later moves or ends of a finger that is still down match no record, and OnTouch
// returns false for them.
void _QNInputManager::ForgetTouches()
{
    for (Touch& touch : _records)
    {
        Free(touch);
        touch.phase = kTouchIdle;
    }
    _activeCount = 0;
}

_QNInputManager::TouchSet _QNInputManager::GetComponentTouches(const _QNGUIComponent* component) const
{
    TouchSet touches;
    for (const Touch& touch : _records)
        if (touch.platformTouch && touch.HasOwner(component))
            touches.Insert(const_cast<Touch*>(&touch));
    return touches;
}

// Compares addresses without reading the component, so a destructor can call it. An entry left
// behind could match a new component created at the same address.
void _QNInputManager::ForgetComponent(const _QNGUIComponent* component)
{
    for (Touch& touch : _records)
        touch.RemoveOwner(component);
}

#pragma once

#include "QNGUIComponent.h"

class _QNGUIImage;
class _QNGUIRadialProgress;
class _QNGUITextBox;
class _QNTimerEffect;

// The round clock of time-limited matches: a glass ring that empties as the move's time runs down,
// then the reserve's ring in its own colours, the seconds left in the middle and sparks running
// round the edge. It only counts and draws; the round decides what expiry means.
class _QNTurnTimer : public _QNGUIComponent
{
public:
    explicit _QNTurnTimer(bool withBackground);
    ~_QNTurnTimer() override;

    // The reserve is cut to its total.
    void Setup(bool ticking, float moveLeft, float moveTotal, float reserveLeft, float reserveTotal);
    void Start();
    void Stop();
    void Pause();
    // Start with the restore sound, unless the game is fast-forwarding.
    void Restore();
    void Reset();
    void Update(float seconds) override;

    float GetMoveLeft() const { return _moveLeft; }
    float GetReserveLeft() const { return _reserveLeft; }
    float GetReserveTotal() const { return _reserveTotal; }
    bool IsRunning() const { return _running; }
    bool IsReserveMode() const { return _reserveMode; }
    _QNGUITextBox* GetText() const { return _text; }
    // 0 reserve ring, 1 reserve track, 2 move ring, 3 move track.
    _QNGUIRadialProgress* GetRing(int index) const { return _rings[index]; }
    _QNTimerEffect* GetSparks(int index) const { return _sparks[index]; }

private:
    void SetMode(bool reserve, bool sound);
    void Redraw();
    static float Now();

    _QNGUIImage* _back = nullptr;
    _QNGUIRadialProgress* _rings[4] = {};
    _QNGUITextBox* _text = nullptr;
    _QNTimerEffect* _sparks[2] = {};
    float _moveLeft = 0.0f;
    float _reserveLeft = 0.0f;
    float _moveTotal = 0.0f;
    float _reserveTotal = 0.0f;
    float _lastClock = 0.0f;
    bool _running = false;
    bool _needsRefresh = true;
    bool _ticking = false;
    bool _reserveMode = false;
};

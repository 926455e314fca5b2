#pragma once

#include <cstdint>

class _QNCallback;
class _QNGUIComponent;

// What an animation changes; stopping with kAnimationAll matches every kind.
enum _QNAnimationKind : std::int32_t
{
    kAnimationAll = -1,
    kAnimationColor = 0,
    kAnimationMove = 1,
    kAnimationRotate = 2,
    kAnimationScale = 3,
    kAnimationPulse = 4,
    kAnimationResize = 5,
};

// How a move, scale or rotation ramp follows its time.
enum _QNEasingMode : std::int32_t
{
    kEasingLinear = 0,
    kEasingOut = 1,         // m^1.8
    kEasingSpring = 2,      // overshoots and settles, shaped by p1 (decay) and p2 (frequency)
    kEasingSquareRoot = 3,  // rotation ramps only
};

// The eased remaining fraction for m (1 at the start, 0 at the end) in modes 0 to 2; any other
// mode is linear.
float EaseRemaining(int mode, float m, float p1, float p2);

// A timed change of one component, run by the animation manager: it waits out its delay, captures
// its start values from the target when it starts, runs for its duration and ends by Finish (end
// state, hiding, completion), FinishSilently (start values back, no completion) or Cancel (the
// target keeps what it shows). The target is not owned; the completion is.
class _QNGUIBaseAnimation
{
public:
    // The smallest delay: a countdown at 0 would never start the animation.
    static constexpr float kMinDelay = 0.0001f;

    _QNGUIBaseAnimation() = default;
    _QNGUIBaseAnimation(const _QNGUIBaseAnimation&) = delete;
    _QNGUIBaseAnimation& operator=(const _QNGUIBaseAnimation&) = delete;
    virtual ~_QNGUIBaseAnimation();

    // Advances by dt; true while the subclass should apply its interpolated value this frame.
    virtual bool Update(float dt);
    // Marks the animation started; a duration of exactly 0 finishes it at once (false).
    virtual bool Start();
    // Sets the duration and what remains of it.
    virtual void SetDuration(float seconds);
    // Captures the start values from the target.
    virtual void OnStart() {}
    // Sets the end state (after FinishSilently: puts the start values back).
    virtual void ApplyFinal() {}

    void Finish();
    void FinishSilently();
    void Cancel();
    _QNGUIBaseAnimation* SetTarget(_QNGUIComponent* target);
    // Takes ownership; deletes the previous one. The completion gets the animation as its argument.
    _QNGUIBaseAnimation* SetCompletion(_QNCallback* completion);
    // Delays the start by at least kMinDelay.
    void SetDelay(float seconds);
    // Not done, with a target that is visible.
    bool IsRunnable() const;

    _QNGUIComponent* GetTarget() const { return _target; }
    bool IsStarted() const { return _started; }
    bool IsDone() const { return _done; }
    float GetDelay() const { return _delay; }
    float GetRemaining() const { return _remaining; }

    // Set directly by creators.
    std::int32_t _kind = kAnimationColor;
    bool _hideTargetAtEnd = false;

protected:
    // Remaining fraction of the duration: 1 at the start, 0 at the end; 1 while no duration is set.
    float RemainingFraction() const { return _remaining / _duration; }

    _QNCallback* _completion = nullptr;
    bool _started = false;
    float _delay = 0.0f;
    float _duration = -1.0f;
    bool _silent = false;
    bool _done = false;
    float _delayCountdown = kMinDelay;
    float _remaining = -1.0f;
    _QNGUIComponent* _target = nullptr;

private:
    friend class _QNGUIAnimationManager;
    // The manager's book-keeping: the target it is filed under, and whether it has joined the
    // running ones.
    const _QNGUIComponent* _filedUnder = nullptr;
    bool _joined = false;
};

#pragma once

#include "QNGUIComponent.h"

class _QNGUIDynamicImage;

// The roulette's attention button: grey and still while inactive; active, it sparkles and loops
// two animations of its wheel (a wind-up, then a spin with a pulse). No screen places it yet.
class _QNRouletteButton : public _QNGUIComponent
{
public:
    static constexpr const char* kModel = "roulette_button";
    static constexpr int kIdle = 0;
    static constexpr int kWindUp = 1;
    static constexpr int kSpin = 2;
    static constexpr float kSpinSpeed = 2.0f;

    _QNRouletteButton();

    void SetActive(bool active);
    void Update(float seconds) override;

    _QNGUIDynamicImage* GetInnerImage() const { return _innerImage; }
    int GetActive() const { return _active; }

private:
    enum Phase : int { kNone = 0, kPhaseA = 1, kPhaseB = 2 };

    void PhaseA();
    void PhaseB();
    void OnWindUpEnd(void* image);
    void OnSpinEnd(void* image);

    _QNGUIDynamicImage* _innerImage = nullptr;  // a child
    int _active = -1;
    // The phase to start after the frame's update: an animation's end must not restart it from
    // inside its own finish callback.
    int _nextPhase = kNone;
};

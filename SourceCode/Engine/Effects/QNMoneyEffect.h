#pragma once

#include "QNBaseParticleEffect.h"

// Coins and gems flying along raised curves for 2.8 s, then no more.
class _QNMoneyEffect : public _QNBaseParticleEffect
{
public:
    _QNMoneyEffect();

    // Each coin flies from the emitter point plus (sx, sy) to it plus (ex, ey), its curve's control
    // point at (cx, cy) raised at random.
    void SetFlight(float sx, float sy, float ex, float ey, float cx, float cy);

    // Coins (frames 0 and 1) nine times in ten, gems (frames 2 and 3) otherwise.
    int NextFrame() override;

    _QNParticleEmitter* GetEmitter() const { return _emitter; }

private:
    _QNParticleEmitter* _emitter = nullptr;
};

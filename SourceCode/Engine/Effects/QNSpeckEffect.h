#pragma once

#include "QNBaseParticleEffect.h"

// Coloured specks drifting down from a disc round the effect's origin and shrinking away.
class _QNSpeckEffect : public _QNBaseParticleEffect
{
public:
    _QNSpeckEffect();

    _QNParticleEmitter* GetEmitter() const { return _emitter; }

private:
    _QNParticleEmitter* _emitter = nullptr;
};

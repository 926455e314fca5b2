#pragma once

#include "QNBaseParticleEffect.h"

// Short sparkles over an area, coming and going in bursts. Attached to a component as its child
// with tag 1001.
class _QNBlinkEffect : public _QNBaseParticleEffect
{
public:
    static constexpr int kTag = 1001;

    _QNBlinkEffect();

    // Makes the emitter for the effect's current size: an elongated area emits from the whole
    // rectangle whatever the shape; a near-square one from a centred circle (shape 2) or the whole
    // rectangle (shape 1).
    void Setup(int shape);

    // Adds a sparkle over (x, y, width, height) of the component unless it has one already.
    static void AttachTo(_QNGUIComponent* component, int shape, float x, float y, float width, float height);
    static void DetachFrom(_QNGUIComponent* component);
    static void SetVisibleOn(_QNGUIComponent* component, bool visible);

    _QNParticleEmitter* GetEmitter() const { return _emitter; }

private:
    _QNParticleEmitter* _emitter = nullptr;
};

/*
 * Builds a short-lived sparkle and manages it as a tagged child of a component. The constructor
 * fixes the look and the affectors, while Setup adds the emitter, whose geometry is copied from
 * the effect's size at that moment. AttachTo therefore sizes the effect before calling Setup.
 * DetachFrom and SetVisibleOn keep no pointer and find the child again through kTag.
 */
#include "QNBlinkEffect.h"

#include "QNColorInterpolationAffector.h"
#include "QNDevicePair.h"
#include "QNRotationAffector.h"
#include "QNScaleAffector.h"

#include <algorithm>

_QNBlinkEffect::_QNBlinkEffect()
{
    SetTexture("particle_blink.png");
    const float factor = TabletOrPhone(16.0f, 12.0f);
    SetParticleSizeFactor(factor, factor);
    SetMaxParticles(10);
    SetNewParticlesFirst(true);
    SetBlend(GL_DST_ALPHA, GL_ONE);

    auto* color = new _QNColorInterpolationAffector;
    color->SetStage(0, 0, 0, 0, 0, 0.0f);
    // With a life of 0.3 s the particle brightens for 0.15 s and fades for the other 0.15 s.
    color->SetStage(1, 200, 200, 255, 255, 0.5f);
    color->SetStage(2, 0, 0, 0, 0, 1.0f);
    AddAffector(color);
    AddAffector(new _QNScaleAffector(TabletOrPhone(25.0f, 10.0f)));
    AddAffector(new _QNRotationAffector(0.0f, 359.0f, -0.5f, 0.5f));
}

void _QNBlinkEffect::Setup(int shape)
{
    const float w = GetWidth(), h = GetHeight();
    const float ratio = SafeRatio(w, h);
    auto* e = new _QNParticleEmitter(shape);
    // Ratios from 0.75 to 1.25 count as near-square. A kPoint shape in such an area matches
    // neither branch and keeps emitting from the origin.
    if (ratio > 1.25f || ratio < 0.75f || shape == _QNParticleEmitter::kRectangle)
    {
        // A rectangle asked for a near-square area covers it too (all from one point would be wrong).
        e->shape = _QNParticleEmitter::kRectangle;
        e->rectangle[2] = w;
        e->rectangle[3] = h;
    }
    else if (shape == _QNParticleEmitter::kCircle)
    {
        // Halves are cut to whole numbers: 75 x 81 gives the centre (37, 40) and the radius 37,
        // the smaller half, so the circle stays inside the area.
        const float halfW = static_cast<float>(static_cast<int>(w / 2.0f));
        const float halfH = static_cast<float>(static_cast<int>(h / 2.0f));
        e->radius = std::min(halfW, halfH);
        e->offset[0] = halfW;
        e->offset[1] = halfH;
    }
    e->spread = 360.0f;
    // At 12 a second and at most 0.35 s of life, about four particles live at once, under the cap
    // of 10.
    e->rate = 12.0f;
    e->size[0] = 0.9f;
    e->size[1] = 1.0f;
    e->life[0] = 0.25f;
    e->life[1] = 0.35f;
    e->activeTime[0] = 1.0f;
    e->activeTime[1] = 1.5f;
    e->pause[0] = 0.5f;
    e->pause[1] = 2.0f;
    // Each call adds a further emitter, and GetEmitter returns the latest.
    AddEmitter(e);
    _emitter = e;
}

void _QNBlinkEffect::AttachTo(_QNGUIComponent* component, int shape, float x, float y, float width, float height)
{
    // An existing sparkle keeps its old place and size; to change them, detach it first.
    if (!component || component->FindSubviewByTag(kTag))
        return;
    auto* effect = new _QNBlinkEffect;
    effect->SetPosition(x, y);
    effect->SetSize(width, height);
    effect->Setup(shape);
    effect->_tag = kTag;
    component->AddSubview(effect, -1);
}

void _QNBlinkEffect::DetachFrom(_QNGUIComponent* component)
{
    _QNGUIComponent* effect = component ? component->FindSubviewByTag(kTag) : nullptr;
    if (!effect)
        return;
    effect->RemoveFromParent();
    delete effect;
}

void _QNBlinkEffect::SetVisibleOn(_QNGUIComponent* component, bool visible)
{
    if (_QNGUIComponent* effect = component ? component->FindSubviewByTag(kTag) : nullptr)
        effect->_visible = visible;
}

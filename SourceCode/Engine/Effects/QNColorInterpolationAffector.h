#pragma once

#include "QNBaseAffector.h"

// Takes a particle's colour through up to five stage colours, arriving at stage k at the fraction
// times[k] of its life. Stages after the first whose time is 0 never start.
class _QNColorInterpolationAffector : public _QNBaseAffector
{
public:
    static constexpr int kStages = 5;

    _QNColorInterpolationAffector() : _QNBaseAffector(kColorInterpolation) {}

    void Apply(_QNParticle& particle, float seconds) override;
    void SetStage(int stage, float r, float g, float b, float a, float time);

    float colors[kStages][4] = {};
    float times[kStages] = {};
};

#pragma once

// Where, how often and how a particle effect makes particles. Ranges are [minimum, maximum), drawn
// per particle.
struct _QNParticleEmitter
{
    enum Shape
    {
        kPoint = 0,
        kRectangle = 1,
        kCircle = 2,
        kTriangle = 3,
    };

    explicit _QNParticleEmitter(int shapeKind = kPoint) : shape(shapeKind) {}

    int shape;
    float spread = 90.0f;  // degrees; the direction is tilted at random by up to half of it
    float offset[2] = {0.0f, 0.0f};
    float direction[2] = {0.0f, 0.0f};  // its length scales the speed
    float radius = 0.0f;
    float triangle[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float rectangle[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x0, y0, x1, y1
    float colorMin[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    float colorMax[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    float activeTime[2] = {0.0f, 0.0f};  // a maximum of 0: no limit
    float size[2] = {1.0f, 1.0f};
    float pivot[2] = {0.5f, 0.5f};
    float rate = 10.0f;  // particles per second
    float speed[2] = {1.0f, 2.0f};
    float pause[2] = {0.0f, 0.0f};  // a maximum of 0: no automatic restart
    float life[2] = {1.0f, 1.0f};   // seconds
    bool active = true;
    bool followsPath = false;
    float pathStart[4] = {0.0f, 0.0f, 0.0f, 0.0f};    // minimum x, y, maximum x, y
    float pathEnd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float pathControl[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float pathExponent = 1.0f;

    float accumulator = 0.0f;  // emission time not yet spent
    float pauseTimer = 0.0f;
    float pauseLength = 0.0f;  // 0 while none is drawn
    float activeTimer = 0.0f;
    float activeLength = 0.0f;

    void SetFollowsPath(bool follows, float exponent)
    {
        followsPath = follows;
        pathExponent = exponent;
    }
};

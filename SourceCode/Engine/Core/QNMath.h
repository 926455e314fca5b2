#pragma once

// Geometry and interpolation helpers. Angles in degrees use pi as the float 3.1415927.

constexpr float kQNPi = 3.1415927f;

struct _QNPoint {
    float x = 0;
    float y = 0;
};

// (x, y) turned by radians about (cx, cy).
_QNPoint RotatePoint(float x, float y, float cx, float cy, float radians);
// Four points turned in place by degrees about (cx, cy); 0 degrees leaves them as they are.
void RotatePoints(_QNPoint points[4], float degrees, float cx, float cy);

float Lerp(float a, float b, float t);
_QNPoint LerpPoint(_QNPoint p0, _QNPoint p1, float t);
void Lerp4(const float a[4], const float b[4], float t, float out[4]);
// p0 (1 - t) + p1 t.
_QNPoint MixPoints(_QNPoint p0, _QNPoint p1, float t);
// (1 - t)² p0 + 2 (1 - t) t p1 + t² p2, in double precision; one coordinate, or a point.
float QuadraticBezier(float p0, float p1, float p2, float t);
_QNPoint QuadraticBezier(_QNPoint p0, _QNPoint p1, _QNPoint p2, float t);
// 1 - e^(-t / decay) cos(frequency t); a decay of 0 counts as 0.05.
float DampedOscillation(float t, float decay, float frequency);
// The lines p1-p2 and p3-p4: false when either is degenerate or they are parallel; otherwise s is
// the parameter on the first line and t on the second.
bool IntersectLines(_QNPoint p1, _QNPoint p2, _QNPoint p3, _QNPoint p4, float& s, float& t);
// Inside the triangle (q0, q1, q2) or (q1, q2, q3).
bool IsPointInQuad(const _QNPoint quad[4], float x, float y);
// a / b, 0 when b is 0.
float SafeRatio(float a, float b);

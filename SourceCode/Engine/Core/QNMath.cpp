/*
 * Turns and blends points, and answers simple questions about lines and quads. The functions hold
 * no state: the point versions apply the scalar ones to each coordinate, and the quad test rests
 * on two triangle tests. Blend parameters are not clamped, so values outside 0 to 1 extrapolate.
 */
#include "QNMath.h"

#include <cmath>

_QNPoint RotatePoint(float x, float y, float cx, float cy, float radians)
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c};
}

void RotatePoints(_QNPoint points[4], float degrees, float cx, float cy)
{
    // The exact test leaves the points bit for bit unchanged, without rounding from a turn.
    if (degrees == 0.0f)
        return;
    const float radians = degrees * kQNPi / 180.0f;
    for (int i = 0; i < 4; ++i)
        points[i] = RotatePoint(points[i].x, points[i].y, cx, cy, radians);
}

float Lerp(float a, float b, float t)
{
    // Lerp(10, 20, 1.5) gives 25.
    return a + (b - a) * t;
}

_QNPoint LerpPoint(_QNPoint p0, _QNPoint p1, float t)
{
    return {Lerp(p0.x, p1.x, t), Lerp(p0.y, p1.y, t)};
}

void Lerp4(const float a[4], const float b[4], float t, float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = Lerp(a[i], b[i], t);
}

_QNPoint MixPoints(_QNPoint p0, _QNPoint p1, float t)
{
    // With finite points, t = 1 gives exactly p1; the form a + (b - a) t can miss it by rounding.
    return {p0.x * (1.0f - t) + p1.x * t, p0.y * (1.0f - t) + p1.y * t};
}

float QuadraticBezier(float p0, float p1, float p2, float t)
{
    const double u = 1.0 - static_cast<double>(t);
    const double v = static_cast<double>(t);
    return static_cast<float>(u * u * p0 + 2.0 * u * v * p1 + v * v * p2);
}

_QNPoint QuadraticBezier(_QNPoint p0, _QNPoint p1, _QNPoint p2, float t)
{
    return {QuadraticBezier(p0.x, p1.x, p2.x, t), QuadraticBezier(p0.y, p1.y, p2.y, t)};
}

float DampedOscillation(float t, float decay, float frequency)
{
    if (decay == 0.0f)
        decay = 0.05f;
    return 1.0f - std::exp(-t / decay) * std::cos(frequency * t);
}

namespace {
float Dot(_QNPoint a, _QNPoint b) { return a.x * b.x + a.y * b.y; }
bool NearZero(_QNPoint v) { return std::fabs(v.x) < 0.0001f && std::fabs(v.y) < 0.0001f; }
} // namespace

bool IntersectLines(_QNPoint p1, _QNPoint p2, _QNPoint p3, _QNPoint p4, float& s, float& t)
{
    const _QNPoint u {p2.x - p1.x, p2.y - p1.y};
    const _QNPoint v {p4.x - p3.x, p4.y - p3.y};
    const _QNPoint w {p1.x - p3.x, p1.y - p3.y};
    if (NearZero(u) || NearZero(v))
        return false;
    const float uu = Dot(u, u), vv = Dot(v, v), uv = Dot(u, v);
    // This is |u|² |v|² sin² of the angle between the lines, so it nears 0 as they become
    // parallel.
    const float denominator = uu * vv - uv * uv;
    if (std::fabs(denominator) < 0.0001f)
        return false;
    const float wv = Dot(w, v), uw = Dot(u, w);
    // For (0,0)-(2,0) and (1,-1)-(1,1): uu = vv = 4, uv = 0, wv = 2, uw = -2, so s = 8 / 16 = 0.5
    // and t = 2 / 4 = 0.5.
    s = (wv * uv - uw * vv) / denominator;
    t = (wv + uv * s) / vv;
    return true;
}

namespace {

// (p - c) × (b - c) < 0, the side test of one triangle edge.
bool Negative(_QNPoint p, _QNPoint b, _QNPoint c)
{
    return (p.x - c.x) * (b.y - c.y) - (p.y - c.y) * (b.x - c.x) < 0.0f;
}

bool IsPointInTriangle(_QNPoint p, _QNPoint a, _QNPoint b, _QNPoint c)
{
    // Inside means the same side of all three edges, so either winding works.
    const bool first = Negative(p, b, c);
    const bool second = Negative(p, a, b);
    const bool third = Negative(p, c, a);
    return first == second && second == third;
}

} // namespace

bool IsPointInQuad(const _QNPoint quad[4], float x, float y)
{
    const _QNPoint p {x, y};
    // The triangles share the edge q1-q2, so corners go in strip order: (0,0), (1,0), (0,1),
    // (1,1).
    return IsPointInTriangle(p, quad[0], quad[1], quad[2]) || IsPointInTriangle(p, quad[1], quad[2], quad[3]);
}

float SafeRatio(float a, float b)
{
    return b == 0.0f ? 0.0f : a / b;
}

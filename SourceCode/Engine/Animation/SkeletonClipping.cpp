/*
 * Cuts textured triangles down to the part inside a convex polygon. ClipStart puts the polygon
 * into world space and notes its winding, ClipTriangles cuts each batch against it and replaces
 * the previous result, and ClipEnd drops the polygon. ClipTriangles does not check whether
 * clipping is on, so callers ask IsClipping first. Its vertices must be in the same world space as
 * the polygon.
 */
#include "SkeletonClipping.h"

#include "Skeleton.h"

namespace skel
{

void SkeletonClipping::ClipStart(const Slot& slot, const ClippingAttachment* clip)
{
    // Clips do not nest: while one is active another is ignored. Six floats make three corners,
    // the least that encloses an area.
    if (_clipping || !clip || clip->vertices.size() < 6)
        return;
    _polygon.resize(clip->vertices.size());
    clip->ComputeWorldVertices(slot, _polygon.data());
    // Shoelace sum, twice the signed area. Corners (0,0), (1,0), (1,1) add 0, 1 and 0, so the
    // winding is 1; in reverse order it is -1.
    float area = 0.0f;
    std::size_t n = _polygon.size() / 2;
    for (std::size_t i = 0; i < n; ++i)
    {
        std::size_t j = (i + 1) % n;
        area += _polygon[i * 2] * _polygon[j * 2 + 1] - _polygon[j * 2] * _polygon[i * 2 + 1];
    }
    if (area == 0.0f)
        return;  // a degenerate polygon clips nothing away: draw as usual
    _winding = area > 0.0f ? 1.0f : -1.0f;
    _endSlot = clip->endSlot;
    _clipping = true;
}

void SkeletonClipping::ClipEnd(const Slot& slot)
{
    // If the end slot never comes by, clipping stays on until the plain ClipEnd() is called.
    if (_clipping && slot.data->index == _endSlot)
        ClipEnd();
}

void SkeletonClipping::ClipEnd()
{
    _clipping = false;
    _endSlot = -1;
    _polygon.clear();
}

void SkeletonClipping::ClipTriangles(const float* vertices, const std::uint16_t* triangles,
                                     std::size_t triangleIndexCount, const float* uvs)
{
    _clippedVertices.clear();
    _clippedUVs.clear();
    _clippedTriangles.clear();
    std::size_t corners = _polygon.size() / 2;
    for (std::size_t t = 0; t + 2 < triangleIndexCount; t += 3)
    {
        _input.clear();
        for (int k = 0; k < 3; ++k)
        {
            std::size_t v = triangles[t + static_cast<std::size_t>(k)];
            _input.insert(_input.end(), {vertices[v * 2], vertices[v * 2 + 1], uvs[v * 2], uvs[v * 2 + 1]});
        }
        // Sutherland-Hodgman against each edge; texture coordinates follow the points linearly.
        for (std::size_t e = 0; e < corners && !_input.empty(); ++e)
        {
            float x1 = _polygon[e * 2], y1 = _polygon[e * 2 + 1];
            float x2 = _polygon[((e + 1) % corners) * 2], y2 = _polygon[((e + 1) % corners) * 2 + 1];
            // Multiplying by the winding makes the inside 0 or more for either corner order; a
            // point on the edge counts as inside.
            auto side = [&](const float* p) { return ((x2 - x1) * (p[1] - y1) - (y2 - y1) * (p[0] - x1)) * _winding; };
            _output.clear();
            std::size_t points = _input.size() / 4;
            for (std::size_t i = 0; i < points; ++i)
            {
                // These point into _input, which is why the results go to a second buffer until
                // the swap.
                const float* a = &_input[i * 4];
                const float* b = &_input[((i + 1) % points) * 4];
                float sa = side(a), sb = side(b);
                if (sa >= 0.0f)
                    _output.insert(_output.end(), a, a + 4);
                if ((sa >= 0.0f) != (sb >= 0.0f))
                {
                    // The signs differ here, so the divisor is never 0. With sa 1 and sb -3, f is
                    // 0.25: the cut lies a quarter of the way from a to b.
                    float f = sa / (sa - sb);
                    for (int k = 0; k < 4; ++k)
                        _output.push_back(a[k] + (b[k] - a[k]) * f);
                }
            }
            _input.swap(_output);
        }
        std::size_t points = _input.size() / 4;
        if (points < 3)
            continue;
        std::size_t base = _clippedVertices.size() / 2;
        // Indices are 16 bits wide. Once a piece no longer fits, it and the remaining triangles
        // are left out.
        if (base + points > 65535)
            break;
        for (std::size_t i = 0; i < points; ++i)
        {
            _clippedVertices.push_back(_input[i * 4]);
            _clippedVertices.push_back(_input[i * 4 + 1]);
            _clippedUVs.push_back(_input[i * 4 + 2]);
            _clippedUVs.push_back(_input[i * 4 + 3]);
        }
        // The cut piece is convex, so a fan from its first point fills it: base 7 with four points
        // gives (7, 8, 9) and (7, 9, 10).
        for (std::size_t i = 1; i + 1 < points; ++i)
            _clippedTriangles.insert(_clippedTriangles.end(), {static_cast<std::uint16_t>(base),
                                                               static_cast<std::uint16_t>(base + i),
                                                               static_cast<std::uint16_t>(base + i + 1)});
    }
}

}  // namespace skel

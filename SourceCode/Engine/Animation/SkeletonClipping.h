#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skel
{

class ClippingAttachment;
struct Slot;

// Clips triangles to the polygon of a clipping attachment, from the slot that holds it through its
// end slot. The polygon must be convex (either winding).
class SkeletonClipping
{
public:
    void ClipStart(const Slot& slot, const ClippingAttachment* clip);
    // Ends clipping when this slot is the clip's end slot.
    void ClipEnd(const Slot& slot);
    void ClipEnd();
    bool IsClipping() const { return _clipping; }

    // Clips the triangles (x, y and u, v per vertex); the result replaces the previous one.
    void ClipTriangles(const float* vertices, const std::uint16_t* triangles, std::size_t triangleIndexCount,
                       const float* uvs);
    const std::vector<float>& GetClippedVertices() const { return _clippedVertices; }
    const std::vector<float>& GetClippedUVs() const { return _clippedUVs; }
    const std::vector<std::uint16_t>& GetClippedTriangles() const { return _clippedTriangles; }

private:
    bool _clipping = false;
    int _endSlot = -1;
    std::vector<float> _polygon;  // x, y per corner
    float _winding = 1.0f;
    std::vector<float> _clippedVertices, _clippedUVs;
    std::vector<std::uint16_t> _clippedTriangles;
    std::vector<float> _input, _output;  // x, y, u, v per point
};

}  // namespace skel

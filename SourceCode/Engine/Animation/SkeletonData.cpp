/*
 * Prepares attachments for drawing and provides the lookups on loaded skeleton data. Setup does
 * the work that depends only on the attachment and its atlas region, so ComputeWorldVertices
 * merely applies the bone's current matrix. It must therefore run before vertices or texture
 * coordinates are used, and again if the inputs change. Skins map a slot and name to an attachment
 * they own, and an animation passes its time to its timelines.
 */
#include "SkeletonData.h"

#include "Skeleton.h"

#include <cmath>

namespace skel
{

namespace
{
constexpr float kRadians = 3.14159265358979323846f / 180.0f;
}

void RegionAttachment::Setup(const AtlasRegion* region)
{
    _region = region;
    // These defaults serve when there is no region or original size: sx and sy then reduce to the
    // attachment's scale, and the quad spans its full width and height.
    float regionWidth = width, regionHeight = height, originalWidth = width, originalHeight = height;
    float offsetX = 0.0f, offsetY = 0.0f;
    if (region && region->originalWidth > 0 && region->originalHeight > 0)
    {
        originalWidth = static_cast<float>(region->originalWidth);
        originalHeight = static_cast<float>(region->originalHeight);
        regionWidth = static_cast<float>(region->width);
        regionHeight = static_cast<float>(region->height);
        offsetX = region->offsetX;
        offsetY = region->offsetY;
    }
    // Trimmed pixels scale with the attachment: the stored rectangle keeps its place in the original.
    float sx = originalWidth > 0.0f ? width / originalWidth * scaleX : 0.0f;
    float sy = originalHeight > 0.0f ? height / originalHeight * scaleY : 0.0f;
    // sx already contains scaleX, so the offset is not scaled again. Width 100, original 200,
    // stored 150, offset 20 and scale 1 give sx 0.5, x1 = -50 + 10 = -40 and x2 = -40 + 75 = 35.
    float x1 = -width / 2.0f * scaleX + offsetX * sx, y1 = -height / 2.0f * scaleY + offsetY * sy;
    float x2 = x1 + regionWidth * sx, y2 = y1 + regionHeight * sy;
    float cs = std::cos(rotation * kRadians), sn = std::sin(rotation * kRadians);
    // Corners: bottom-left, top-left, top-right, bottom-right (y up).
    const float xs[4] = {x1, x1, x2, x2}, ys[4] = {y1, y2, y2, y1};
    // Rotate about the attachment's centre first, then move by x, y; the result is in the bone's
    // space.
    for (int i = 0; i < 4; ++i)
    {
        _offset[i * 2] = xs[i] * cs - ys[i] * sn + x;
        _offset[i * 2 + 1] = xs[i] * sn + ys[i] * cs + y;
    }
    float u = 0, v = 0, u2 = 1, v2 = 1;
    if (region)
        u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    if (region && region->rotate)
    {
        // In a turned region the image's upward direction runs along the page's u, so bottom-left
        // takes (u, v) and top-left (u2, v).
        const float uv[8] = {u, v, u2, v, u2, v2, u, v2};
        std::copy(uv, uv + 8, _uvs);
    }
    else
    {
        // Page v grows downwards while y points up, so the bottom corners take v2.
        const float uv[8] = {u, v2, u, v, u2, v, u2, v2};
        std::copy(uv, uv + 8, _uvs);
    }
}

void RegionAttachment::ComputeWorldVertices(const Bone& bone, float* out) const
{
    // `out` must have room for 8 floats, x and y per corner.
    for (int i = 0; i < 4; ++i)
        bone.LocalToWorld(_offset[i * 2], _offset[i * 2 + 1], out[i * 2], out[i * 2 + 1]);
}

void MeshAttachment::Setup(const AtlasRegion* region)
{
    _region = region;
    _uvs.resize(regionUVs.size());
    float u = 0, v = 0, u2 = 1, v2 = 1;
    if (region)
        u = region->u, v = region->v, u2 = region->u2, v2 = region->v2;
    bool rotate = region && region->rotate;
    for (std::size_t i = 0; i + 1 < regionUVs.size(); i += 2)
    {
        float s = regionUVs[i], t = regionUVs[i + 1];
        if (rotate)
        {
            // The same quarter turn as for regions: the bottom-left point s 0, t 1 lands on (u,
            // v), and the top-left s 0, t 0 on (u2, v).
            _uvs[i] = u + (1.0f - t) * (u2 - u);
            _uvs[i + 1] = v + s * (v2 - v);
        }
        else
        {
            _uvs[i] = u + s * (u2 - u);
            _uvs[i + 1] = v + t * (v2 - v);
        }
    }
}

void MeshAttachment::ComputeWorldVertices(const Slot& slot, float* out) const
{
    // `out` needs as many floats as `vertices`; the points follow the slot's bone alone.
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2)
        slot.bone->LocalToWorld(vertices[i], vertices[i + 1], out[i], out[i + 1]);
}

void ClippingAttachment::ComputeWorldVertices(const Slot& slot, float* out) const
{
    for (std::size_t i = 0; i + 1 < vertices.size(); i += 2)
        slot.bone->LocalToWorld(vertices[i], vertices[i + 1], out[i], out[i + 1]);
}

void Skin::Set(int slot, const std::string& name, std::unique_ptr<Attachment> attachment)
{
    // A second attachment under the same slot and name destroys the first, so pointers handed out
    // by Get for it become invalid.
    _attachments[{slot, name}] = std::move(attachment);
}

Attachment* Skin::Get(int slot, const std::string& name) const
{
    auto it = _attachments.find({slot, name});
    return it == _attachments.end() ? nullptr : it->second.get();
}

void Animation::Apply(Skeleton& skeleton, float time, bool loop, float alpha) const
{
    // With duration 2, time 4.5 becomes 0.5 and exactly 2 becomes 0, the start of the next round.
    // The duration check avoids fmod by 0. Without looping, times past the end reach the timelines
    // unchanged.
    if (loop && _duration > 0.0f)
        time = std::fmod(time, _duration);
    for (const auto& timeline : _timelines)
        timeline->Apply(skeleton, time, alpha);
}

const BoneData* SkeletonData::FindBone(const std::string& boneName) const
{
    // The first match wins, and the pointer leads into the data's own list, so it is good only
    // while that data lives.
    for (const BoneData& bone : bones)
        if (bone.name == boneName)
            return &bone;
    return nullptr;
}

const SlotData* SkeletonData::FindSlot(const std::string& slotName) const
{
    for (const SlotData& slot : slots)
        if (slot.name == slotName)
            return &slot;
    return nullptr;
}

const Animation* SkeletonData::FindAnimation(const std::string& animationName) const
{
    // Names are compared exactly, in list order; the data keeps ownership of the animation.
    for (const auto& animation : animations)
        if (animation->GetName() == animationName)
            return animation.get();
    return nullptr;
}

}  // namespace skel

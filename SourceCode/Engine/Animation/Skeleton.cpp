/*
 * Keeps one posed instance of shared skeleton data: local bone values and slot states that start
 * at the setup pose, the world matrices computed from them, and a bounding box. A change to a
 * local value, to the skeleton's position or scale, or to the y direction reaches the matrices
 * only through UpdateWorldTransform, so GetBounds must come after it. The data is pointed to, not
 * copied, and must outlive the skeleton.
 */
#include "Skeleton.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace skel
{

namespace
{
// Shared by all skeletons. UpdateWorldTransform reads it once per call, so one pass never mixes
// both directions.
std::atomic<bool> s_yDown{false};

constexpr float kRadians = 3.14159265358979323846f / 180.0f;
}  // namespace

void Skeleton::SetYDown(bool yDown)
{
    s_yDown = yDown;
}

bool Skeleton::IsYDown()
{
    return s_yDown;
}

void Bone::SetToSetupPose()
{
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
    shearX = data->shearX;
    shearY = data->shearY;
}

Skeleton::Skeleton(const SkeletonData* data) : _data(data)
{
    // Sized once, before any address is taken: bones, slots and the draw order point into these
    // vectors, and growing them later would leave those pointers dangling.
    _bones.resize(data->bones.size());
    for (std::size_t i = 0; i < _bones.size(); ++i)
    {
        _bones[i].data = &data->bones[i];
        // A negative index marks a root.
        int parent = data->bones[i].parent;
        _bones[i].parent = parent >= 0 ? &_bones[static_cast<std::size_t>(parent)] : nullptr;
    }
    _slots.resize(data->slots.size());
    for (std::size_t i = 0; i < _slots.size(); ++i)
    {
        _slots[i].data = &data->slots[i];
        _slots[i].bone = &_bones[static_cast<std::size_t>(data->slots[i].bone)];
        _drawOrder.push_back(&_slots[i]);
    }
    SetToSetupPose();
}

void Skeleton::UpdateWorldTransform()
{
    // Parents come before their children in the bone list (the reader refuses anything else).
    const float flip = IsYDown() ? -1.0f : 1.0f;
    for (Bone& bone : _bones)
    {
        // The bone's x axis points along rx, its y axis along ry. Rotation 90 with scale 1 and no
        // shear gives (0 -1 / 1 0), which takes local (1, 0) to (0, 1).
        float rx = (bone.rotation + bone.shearX) * kRadians;
        float ry = (bone.rotation + 90.0f + bone.shearY) * kRadians;
        float la = std::cos(rx) * bone.scaleX, lb = std::cos(ry) * bone.scaleY;
        float lc = std::sin(rx) * bone.scaleX, ld = std::sin(ry) * bone.scaleY;
        if (!bone.parent)
        {
            // Skeleton scale and flip enter at the roots only; children inherit them through the
            // parent's matrix. The skeleton's own y is not flipped: at scale 1, y 100 and bone y
            // 10 give 90 when flipped.
            float sx = scaleX, sy = scaleY * flip;
            bone.a = la * sx;
            bone.b = lb * sx;
            bone.c = lc * sy;
            bone.d = ld * sy;
            bone.worldX = bone.x * sx + x;
            bone.worldY = bone.y * sy + y;
            continue;
        }
        const Bone& p = *bone.parent;
        // The child's origin is a point in the parent's space, and its axes are the parent's
        // matrix times the local one.
        bone.worldX = p.a * bone.x + p.b * bone.y + p.worldX;
        bone.worldY = p.c * bone.x + p.d * bone.y + p.worldY;
        bone.a = p.a * la + p.b * lc;
        bone.b = p.a * lb + p.b * ld;
        bone.c = p.c * la + p.d * lc;
        bone.d = p.c * lb + p.d * ld;
    }
}

// Leaves the world matrices and the skeleton's own position, scale and colour as they are.
void Skeleton::SetToSetupPose()
{
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose()
{
    for (Bone& bone : _bones)
        bone.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose()
{
    for (std::size_t i = 0; i < _slots.size(); ++i)
    {
        Slot& slot = _slots[i];
        // Puts the draw order back to slot order as well.
        _drawOrder[i] = &slot;
        slot.color = slot.data->color;
        slot.dark = slot.data->dark;
        slot.attachment = slot.data->attachmentName.empty()
                              ? nullptr
                              : GetAttachment(static_cast<int>(i), slot.data->attachmentName);
    }
}

Attachment* Skeleton::GetAttachment(int slot, const std::string& name) const
{
    // The skin keeps ownership, so skeletons built on the same data share one attachment object.
    return _data->defaultSkin ? _data->defaultSkin->Get(slot, name) : nullptr;
}

void Skeleton::GetBounds(float& outX, float& outY, float& width, float& height, std::vector<float>& scratch) const
{
    // The limits start crossed, so the first vertex replaces them all, and minX still above maxX
    // at the end means nothing was shown.
    float minX = std::numeric_limits<float>::max(), minY = minX;
    float maxX = std::numeric_limits<float>::lowest(), maxY = maxX;
    for (const Slot* slot : _drawOrder)
    {
        if (!slot->attachment || !slot->bone->active)
            continue;
        // Stays 0 for clipping shapes, which therefore do not widen the box.
        std::size_t count = 0;
        if (slot->attachment->GetType() == AttachmentType::Region)
        {
            scratch.resize(8);
            static_cast<const RegionAttachment*>(slot->attachment)->ComputeWorldVertices(*slot->bone, scratch.data());
            count = 8;
        }
        else if (slot->attachment->GetType() == AttachmentType::Mesh)
        {
            const auto* mesh = static_cast<const MeshAttachment*>(slot->attachment);
            count = mesh->vertices.size();
            scratch.resize(count);
            mesh->ComputeWorldVertices(*slot, scratch.data());
        }
        for (std::size_t i = 0; i + 1 < count; i += 2)
        {
            minX = std::min(minX, scratch[i]);
            maxX = std::max(maxX, scratch[i]);
            minY = std::min(minY, scratch[i + 1]);
            maxY = std::max(maxY, scratch[i + 1]);
        }
    }
    if (minX > maxX)
    {
        outX = outY = width = height = 0.0f;
        return;
    }
    outX = minX;
    outY = minY;
    width = maxX - minX;
    height = maxY - minY;
}

}  // namespace skel

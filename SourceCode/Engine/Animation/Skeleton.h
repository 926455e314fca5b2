#pragma once

#include "SkeletonData.h"

#include <vector>

namespace skel
{

struct Bone
{
    const BoneData* data = nullptr;
    Bone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    // World transform: (a b worldX / c d worldY).
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    bool active = true;

    void SetToSetupPose();
    void LocalToWorld(float lx, float ly, float& wx, float& wy) const
    {
        wx = a * lx + b * ly + worldX;
        wy = c * lx + d * ly + worldY;
    }
};

struct Slot
{
    const SlotData* data = nullptr;
    Bone* bone = nullptr;
    Color color;
    Color dark;
    Attachment* attachment = nullptr;
};

class Skeleton
{
public:
    // Bones grow downwards on screen when set (the GUI's convention); a process-wide switch.
    static void SetYDown(bool yDown);
    static bool IsYDown();

    explicit Skeleton(const SkeletonData* data);
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    void UpdateWorldTransform();
    void SetToSetupPose();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // The attachment of the default skin for a slot, or null.
    Attachment* GetAttachment(int slot, const std::string& name) const;
    // Axis-aligned box around every region and mesh attachment shown (0s when none).
    void GetBounds(float& x, float& y, float& width, float& height, std::vector<float>& scratch) const;

    const SkeletonData* GetData() const { return _data; }
    std::vector<Bone>& GetBones() { return _bones; }
    std::vector<Slot>& GetSlots() { return _slots; }
    const std::vector<Slot*>& GetDrawOrder() const { return _drawOrder; }

    float x = 0, y = 0, scaleX = 1, scaleY = 1;
    Color color;

private:
    const SkeletonData* _data;
    std::vector<Bone> _bones;
    std::vector<Slot> _slots;
    std::vector<Slot*> _drawOrder;
};

}  // namespace skel

#pragma once

#include "SkeletalAtlas.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skel
{

class Skeleton;
struct Bone;
struct Slot;

struct Color
{
    float r = 1, g = 1, b = 1, a = 1;
};

enum class BlendMode
{
    Normal,
    Additive,
    Multiply,
    Screen,
};

struct BoneData
{
    int index = 0;
    std::string name;
    int parent = -1;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SlotData
{
    int index = 0;
    std::string name;
    int bone = 0;
    Color color;
    bool hasDark = false;
    Color dark;
    std::string attachmentName;  // the setup pose's attachment, empty for none
    BlendMode blend = BlendMode::Normal;
};

enum class AttachmentType
{
    Region,
    Mesh,
    Clipping,
};

class Attachment
{
public:
    Attachment(std::string name, AttachmentType type) : _name(std::move(name)), _type(type) {}
    virtual ~Attachment() = default;
    const std::string& GetName() const { return _name; }
    AttachmentType GetType() const { return _type; }

private:
    std::string _name;
    AttachmentType _type;
};

// A picture on a bone: four corners, indices 0 1 2 2 3 0.
class RegionAttachment : public Attachment
{
public:
    explicit RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Region) {}
    // Places the corners and texture coordinates from the fields and the region.
    void Setup(const AtlasRegion* region);
    // Eight floats: the corners in skeleton coordinates.
    void ComputeWorldVertices(const Bone& bone, float* out) const;
    const float* GetUVs() const { return _uvs; }
    const AtlasRegion* GetRegion() const { return _region; }

    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Color color;

private:
    const AtlasRegion* _region = nullptr;
    float _offset[8] = {};
    float _uvs[8] = {};
};

// Triangles with vertices in the bone's space (unweighted).
class MeshAttachment : public Attachment
{
public:
    explicit MeshAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Mesh) {}
    void Setup(const AtlasRegion* region);
    // Two floats per vertex.
    void ComputeWorldVertices(const Slot& slot, float* out) const;
    const AtlasRegion* GetRegion() const { return _region; }
    const std::vector<float>& GetUVs() const { return _uvs; }

    std::vector<float> vertices;    // x, y per vertex
    std::vector<float> regionUVs;   // within the region, v down
    std::vector<std::uint16_t> triangles;
    int hullLength = 0;
    Color color;

private:
    const AtlasRegion* _region = nullptr;
    std::vector<float> _uvs;
};

// A polygon (in its slot's bone space) that clips the slots after it up to and including endSlot.
class ClippingAttachment : public Attachment
{
public:
    explicit ClippingAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Clipping) {}
    void ComputeWorldVertices(const Slot& slot, float* out) const;

    std::vector<float> vertices;
    int endSlot = -1;
    Color color;
};

class Skin
{
public:
    void Set(int slot, const std::string& name, std::unique_ptr<Attachment> attachment);
    Attachment* Get(int slot, const std::string& name) const;

private:
    std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>> _attachments;
};

// A value over time: keys at increasing times, each linear or stepped towards the next.
class Timeline
{
public:
    virtual ~Timeline() = default;
    // Sets the pose at `time`, blended with what the skeleton holds by alpha (1 replaces).
    virtual void Apply(Skeleton& skeleton, float time, float alpha) const = 0;
};

class Animation
{
public:
    Animation(std::string name, float duration) : _name(std::move(name)), _duration(duration) {}
    const std::string& GetName() const { return _name; }
    float GetDuration() const { return _duration; }
    void Add(std::unique_ptr<Timeline> timeline) { _timelines.push_back(std::move(timeline)); }
    void Apply(Skeleton& skeleton, float time, bool loop, float alpha) const;

private:
    std::string _name;
    float _duration;
    std::vector<std::unique_ptr<Timeline>> _timelines;
};

class SkeletonData
{
public:
    const BoneData* FindBone(const std::string& name) const;
    const SlotData* FindSlot(const std::string& name) const;
    const Animation* FindAnimation(const std::string& name) const;

    std::string name;
    float x = 0, y = 0, width = 0, height = 0;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::unique_ptr<Skin> defaultSkin;
    std::vector<std::unique_ptr<Animation>> animations;
    // The atlas pages its attachments draw from, each once.
    std::vector<const AtlasPage*> pages;
};

// Reads the JSON skeleton format; regions of attachments come from the atlas.
class SkeletonJson
{
public:
    explicit SkeletonJson(const Atlas* atlas) : _atlas(atlas) {}
    // Null on a malformed document, a dangling reference or a region the atlas lacks (see GetError).
    std::unique_ptr<SkeletonData> Read(const char* text, std::size_t length);
    std::unique_ptr<SkeletonData> ReadFile(const std::string& path);
    const std::string& GetError() const { return _error; }

private:
    const Atlas* _atlas;
    std::string _error;
};

}  // namespace skel

#pragma once

#include "SkeletonData.h"

#include <string>
#include <vector>

namespace skel
{

// Keys of `Width` values each; every key is linear or stepped towards the next one.
template <int Width>
class KeyedTimeline : public Timeline
{
public:
    void AddKey(float time, const float (&values)[Width], bool stepped)
    {
        _times.push_back(time);
        _values.insert(_values.end(), values, values + Width);
        _stepped.push_back(stepped);
    }
    std::size_t KeyCount() const { return _times.size(); }

protected:
    // The values at `time`; false before the first key.
    bool Sample(float time, float (&out)[Width]) const;

private:
    std::vector<float> _times;
    std::vector<float> _values;
    std::vector<bool> _stepped;
};

enum class BoneProperty
{
    Rotate,
    Translate,
    Scale,
};

class BoneTimeline : public KeyedTimeline<2>
{
public:
    BoneTimeline(int bone, BoneProperty property) : _bone(bone), _property(property) {}
    void Apply(Skeleton& skeleton, float time, float alpha) const override;

private:
    int _bone;
    BoneProperty _property;
};

class ColorTimeline : public KeyedTimeline<4>
{
public:
    explicit ColorTimeline(int slot) : _slot(slot) {}
    void Apply(Skeleton& skeleton, float time, float alpha) const override;

private:
    int _slot;
};

// Switches a slot's attachment by name (empty: none) at each key.
class AttachmentTimeline : public Timeline
{
public:
    explicit AttachmentTimeline(int slot) : _slot(slot) {}
    void AddKey(float time, std::string name)
    {
        _times.push_back(time);
        _names.push_back(std::move(name));
    }
    void Apply(Skeleton& skeleton, float time, float alpha) const override;

private:
    int _slot;
    std::vector<float> _times;
    std::vector<std::string> _names;
};

}  // namespace skel

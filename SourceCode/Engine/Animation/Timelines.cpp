/*
 * Samples keyed values at a given time and mixes them into a skeleton's current pose. Each Apply
 * finds the surrounding keys and then moves the held value towards the target by alpha, so
 * applying several animations in turn layers them, and the order of the calls affects the result.
 * Bone keys are relative to the setup pose, colour keys are absolute.
 */
#include "Timelines.h"

#include "Skeleton.h"

#include <algorithm>
#include <cmath>

namespace skel
{

template <int Width>
bool KeyedTimeline<Width>::Sample(float time, float (&out)[Width]) const
{
    // Ruling out earlier times also keeps the subtraction below from going under zero.
    if (_times.empty() || time < _times.front())
        return false;
    // The last key at or before the time.
    std::size_t i = static_cast<std::size_t>(std::upper_bound(_times.begin(), _times.end(), time) - _times.begin()) - 1;
    const float* a = &_values[i * Width];
    if (i + 1 >= _times.size() || _stepped[i])
    {
        std::copy(a, a + Width, out);
        return true;
    }
    const float* b = &_values[(i + 1) * Width];
    float span = _times[i + 1] - _times[i];
    // Guards the division when two keys share a time.
    float t = span > 0.0f ? (time - _times[i]) / span : 0.0f;
    for (int k = 0; k < Width; ++k)
        out[k] = a[k] + (b[k] - a[k]) * t;
    return true;
}

// The body of Sample lives in this source file, so each width in use must be instantiated here or
// it will not link.
template class KeyedTimeline<2>;
template class KeyedTimeline<4>;

void BoneTimeline::Apply(Skeleton& skeleton, float time, float alpha) const
{
    float v[2];
    if (!Sample(time, v))
        return;
    Bone& bone = skeleton.GetBones()[static_cast<std::size_t>(_bone)];
    const BoneData& setup = *bone.data;
    switch (_property)
    {
    case BoneProperty::Rotate: {
        // The shorter way round from the pose held now.
        float delta = setup.rotation + v[0] - bone.rotation;
        // Brings the difference into -180 to 180: from 10 to 350 degrees it is 340, which becomes
        // -20.
        delta -= 360.0f * std::round(delta / 360.0f);
        bone.rotation += delta * alpha;
        break;
    }
    case BoneProperty::Translate:
        bone.x += (setup.x + v[0] - bone.x) * alpha;
        bone.y += (setup.y + v[1] - bone.y) * alpha;
        break;
    case BoneProperty::Scale:
        bone.scaleX += (setup.scaleX * v[0] - bone.scaleX) * alpha;
        bone.scaleY += (setup.scaleY * v[1] - bone.scaleY) * alpha;
        break;
    }
}

void ColorTimeline::Apply(Skeleton& skeleton, float time, float alpha) const
{
    float v[4];
    if (!Sample(time, v))
        return;
    Color& c = skeleton.GetSlots()[static_cast<std::size_t>(_slot)].color;
    c.r += (v[0] - c.r) * alpha;
    c.g += (v[1] - c.g) * alpha;
    c.b += (v[2] - c.b) * alpha;
    c.a += (v[3] - c.a) * alpha;
}

void AttachmentTimeline::Apply(Skeleton& skeleton, float time, float alpha) const
{
    // An attachment cannot be half shown: the pose that weighs more wins.
    if (alpha < 0.5f || _times.empty() || time < _times.front())
        return;
    std::size_t i = static_cast<std::size_t>(std::upper_bound(_times.begin(), _times.end(), time) - _times.begin()) - 1;
    Slot& slot = skeleton.GetSlots()[static_cast<std::size_t>(_slot)];
    slot.attachment = _names[i].empty() ? nullptr : skeleton.GetAttachment(_slot, _names[i]);
}

}  // namespace skel

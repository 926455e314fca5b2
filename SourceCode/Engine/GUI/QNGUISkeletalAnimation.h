#pragma once

#include "QNAnimationCallback.h"
#include "QNGUIComponent.h"
#include "QNSkeletalAnimationDescription.h"

#include <GLES2/gl2.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace skel
{
class Skeleton;
class SkeletonClipping;
class SkeletonData;
class AnimationState;
class AnimationStateData;
}  // namespace skel
class _QNTexture2D;

// The batch code of a slot's blend mode (it selects the GL blend factors).
enum SkeletalBlendCode : int
{
    kSkeletalBlendAdditive = 1,
    kSkeletalBlendMultiply = 15,
    kSkeletalBlendNormal = 17,
    kSkeletalBlendScreen = 22,
};

// One vertex of the skeletal batch: position after the component's matrix, texture coordinate,
// light colour (premultiplied) and dark colour.
struct _QNSkeletalVertex
{
    float x, y, u, v;
    float r, g, b, a;
    float dr, dg, db, da;
};
static_assert(sizeof(_QNSkeletalVertex) == 12 * sizeof(float), "twelve packed floats");

// A skeleton from the animation manager's cache shown as a component: it stands on the bottom
// centre of the component, plays named animations on tracks and draws its region and mesh
// attachments in as few draw calls as its blend modes and page textures allow.
class _QNGUISkeletalAnimation : public _QNGUIComponent
{
public:
    _QNGUISkeletalAnimation();
    ~_QNGUISkeletalAnimation() override;

    // (Re)loads: the component stays empty (its background only) when the data cannot be had.
    void Load(const char* skeletonName, const char* atlasName);
    // The entry started or queued; null (and nothing changed) without data or for an unknown name.
    virtual skel::TrackEntry* Play(const _QNSkeletalAnimationDescription& description);
    skel::TrackEntry* FindAnimation(const char* name) const;
    bool StopNamedAnimation(const char* name);
    bool StopCurrentAnimation();
    void ClearTracks();
    void SetDefaultMix(float seconds);
    void SetTimeScale(float factor);

    void Update(float seconds) override;
    void DrawSelf() override;
    void LoadShader() override;

    void OnAnimationEvent(skel::AnimationState* state, skel::EventType type, skel::TrackEntry* entry, skel::Event* event);

    skel::Skeleton* GetSkeleton() const { return _skeleton.get(); }
    skel::AnimationState* GetState() const { return _state.get(); }
    const std::map<skel::TrackEntry*, _QNSkeletalAnimationDescription>& GetPlaying() const { return _playing; }
    const std::deque<_QNSkeletalAnimationDescription>& GetHistory() const { return _history; }
    const std::string& GetSkeletonName() const { return _skeletonName; }
    std::size_t GetListenerCount() const { return _listeners.size(); }

    // Set by features before Load (1 on tablets, 0.5 on phones, for example).
    float _scaleFactor = 1.0f;
    // Sends each slot's dark colour through the two-colour program.
    bool _twoColorTint = false;
    // How many played descriptions the history keeps (0: none).
    int _historyLimit = 0;

private:
    void Unload();
    void Flush();
    void Append(const float* positions, const float* uvs, std::size_t vertexCount, const std::uint16_t* indices,
                std::size_t indexCount, const float light[4], const float dark[4]);

    std::string _skeletonName, _atlasName;
    int _blendCode = kSkeletalBlendNormal;
    _QNTexture2D* _batchTexture = nullptr;
    GLuint _buffers[2] = {0, 0};  // vertices, indices
    std::vector<_QNSkeletalVertex> _batchVertices;
    std::vector<std::uint16_t> _batchIndices;
    std::vector<float> _worldVertices;
    std::unique_ptr<skel::SkeletonClipping> _clipper;
    struct Locations
    {
        int program = -1, position = -1, texCoord = -1, color = -1, matrix = -1, texture = -1, cbs = -1, dark = -1;
    } _loc;
    const skel::SkeletonData* _data = nullptr;
    // The page textures of _data, held while loaded so a purge keeps their pixels.
    std::vector<_QNTexture2D*> _heldPages;
    std::unique_ptr<skel::Skeleton> _skeleton;
    std::unique_ptr<skel::AnimationStateData> _stateData;
    std::unique_ptr<skel::AnimationState> _state;
    float _defaultMix = 0.0f;
    std::map<skel::TrackEntry*, _QNSkeletalAnimationDescription> _playing;
    std::map<skel::TrackEntry*, std::unique_ptr<_QNAnimationCallback<_QNGUISkeletalAnimation>>> _listeners;
    std::deque<_QNSkeletalAnimationDescription> _history;
    // Cleared by the destructor: a callback that deletes the component ends the walk it ran in.
    std::shared_ptr<bool> _alive;
};

#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class _QNGUIBaseAnimation;
class _QNGUIComponent;
class _QNGUISkeletalAtlas;
class _QNSpriterModel;
namespace skel
{
class SkeletonData;
}

// Owns and runs every component animation: advances each once a frame, deletes it in the frame it
// is done (after its completion ran), and stops a component's animations by kind.
// It also caches the animation models components share: Spriter models by name, skeletal atlases
// and skeleton data by name, loaded once and kept for the rest of the run.
class _QNGUIAnimationManager
{
public:
    // Switches the skeletal runtime's bones to y-down, like the GUI's coordinates.
    _QNGUIAnimationManager();
    _QNGUIAnimationManager(const _QNGUIAnimationManager&) = delete;
    _QNGUIAnimationManager& operator=(const _QNGUIAnimationManager&) = delete;
    // Deletes the cached models (Spriter models, skeleton data, then the atlases) and every
    // animation; no completion runs.
    ~_QNGUIAnimationManager();

    // Takes ownership; the animation joins the running ones at the next update. It is filed under
    // its target as it stands now (a target set later is filed at the next update).
    void Add(_QNGUIBaseAnimation* animation);
    // Cancels it; it is deleted at the next update.
    void Remove(_QNGUIBaseAnimation* animation);
    // The component's animations of a kind (kAnimationAll: every kind). Those not yet running are
    // cancelled; running ones are finished silently with `finish` (start values back, no
    // completion), else cancelled. Done animations are deleted at the next update. Costs only the
    // component's own animations.
    void StopAnimation(_QNGUIComponent* component, int kind, bool finish);
    void StopAllAnimations(_QNGUIComponent* component, bool finish);
    // Animations added meanwhile join first; each runnable one advances by dt; done ones and those
    // without a target are deleted. Animations added during the walk wait for the next update.
    void Update(float dt);

    // The model of "<name>.scml", read on first use; never null (a file that cannot be read gives an
    // empty model, cached all the same).
    _QNSpriterModel* GetSpriterModel(const char* name);
    // The skeleton data cached under the skeleton name (the atlas name plays no part in the look-up),
    // loaded on first use with the atlas cached under its own name; null when either fails to load
    // (a loaded atlas stays cached).
    skel::SkeletonData* GetSkeletonData(const char* skeletonName, const char* atlasName);

    std::size_t GetRunningCount() const { return _running.size(); }
    // Whether an animation of the component is running or waiting to start.
    bool HasAnimationsOf(const _QNGUIComponent* component) const;
    std::size_t GetPendingCount() const { return _pending.size(); }

private:
    // Files the animation under its target (none: not filed), or takes it out of its file.
    void File(_QNGUIBaseAnimation* animation);
    void Unfile(_QNGUIBaseAnimation* animation);

    // While Update walks it, deleted entries are null and entries it moved are there twice.
    std::vector<_QNGUIBaseAnimation*> _running;
    std::vector<_QNGUIBaseAnimation*> _pending;
    // Every animation not yet deleted, by the target it was filed under, in the order they were
    // added: so stopping a component's animations does not walk everybody's.
    std::unordered_map<const _QNGUIComponent*, std::vector<_QNGUIBaseAnimation*>> _byTarget;
    std::map<std::string, std::unique_ptr<_QNSpriterModel>> _spriterModels;
    std::map<std::string, std::unique_ptr<_QNGUISkeletalAtlas>> _skeletalAtlases;
    std::map<std::string, std::unique_ptr<skel::SkeletonData>> _skeletonData;
};

// Created by the engine root; null outside its life.
extern _QNGUIAnimationManager* g_QNGUIAnimationManager;

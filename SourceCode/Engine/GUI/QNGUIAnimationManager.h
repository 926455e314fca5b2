#pragma once

#include <cstddef>
#include <vector>

class _QNGUIBaseAnimation;
class _QNGUIComponent;

// Owns and runs every component animation: advances each once a frame, deletes it in the frame it
// is done (after its completion ran), and stops a component's animations by kind.
// The caches of shared animation models (Spriter models by name; skeletal atlases and skeleton
// data by name) and the skeletal runtime's switch to y-down bones at construction belong here too;
// they come with the skeletal runtime, which is not built yet.
class _QNGUIAnimationManager
{
public:
    _QNGUIAnimationManager() = default;
    _QNGUIAnimationManager(const _QNGUIAnimationManager&) = delete;
    _QNGUIAnimationManager& operator=(const _QNGUIAnimationManager&) = delete;
    // Deletes every animation; no completion runs.
    ~_QNGUIAnimationManager();

    // Takes ownership; the animation joins the running ones at the next update.
    void Add(_QNGUIBaseAnimation* animation);
    // Cancels it; it is deleted at the next update.
    void Remove(_QNGUIBaseAnimation* animation);
    // The component's animations of a kind (kAnimationAll: every kind). Those not yet running are
    // cancelled; running ones are finished silently with `finish` (start values back, no
    // completion), else cancelled. Done animations are deleted at the next update.
    void StopAnimation(_QNGUIComponent* component, int kind, bool finish);
    void StopAllAnimations(_QNGUIComponent* component, bool finish);
    // Animations added meanwhile join first; each runnable one advances by dt; done ones and those
    // without a target are deleted. Animations added during the walk wait for the next update.
    void Update(float dt);

    std::size_t GetRunningCount() const { return _running.size(); }
    std::size_t GetPendingCount() const { return _pending.size(); }

private:
    // While Update walks it, deleted entries are null and entries it moved are there twice.
    std::vector<_QNGUIBaseAnimation*> _running;
    std::vector<_QNGUIBaseAnimation*> _pending;
};

// Created by the engine root; null outside its life.
extern _QNGUIAnimationManager* g_QNGUIAnimationManager;

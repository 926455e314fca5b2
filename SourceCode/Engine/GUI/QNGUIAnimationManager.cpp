/*
 * Owns the GUI animations and caches Spriter models, skeleton data and atlases by name. Add puts
 * an animation on the pending list and files it under its target; Update moves pending ones to the
 * running list, steps them and deletes those that are done or have no target. Stopping leaves the
 * deletion to Update, so it may happen inside a completion. The files per target let StopAnimation
 * and HasAnimationsOf find a component's animations without searching the lists.
 */
#include "QNGUIAnimationManager.h"

#include "QNAssert.h"
#include "QNFileManager.h"
#include "QNGUIBaseAnimation.h"
#include "QNGUISkeletalAtlas.h"
#include "QNResourceManager.h"
#include "QNSkeletonLoader.h"
#include "QNSpriterModel.h"
#include "Skeleton.h"

#include <algorithm>

_QNGUIAnimationManager* g_QNGUIAnimationManager = nullptr;

_QNGUIAnimationManager::_QNGUIAnimationManager()
{
    skel::Skeleton::SetYDown(true);
}

_QNGUIAnimationManager::~_QNGUIAnimationManager()
{
    _spriterModels.clear();
    // Skeleton data goes before the atlases it was loaded with.
    _skeletonData.clear();
    _skeletalAtlases.clear();
    for (_QNGUIBaseAnimation* animation : _running)
        delete animation;
    for (_QNGUIBaseAnimation* animation : _pending)
        delete animation;
    _byTarget.clear();
}

void _QNGUIAnimationManager::File(_QNGUIBaseAnimation* animation)
{
    // An animation without a target is in no file. It can still get one before its first Update,
    // which then files it; otherwise that Update deletes it.
    animation->_filedUnder = animation->GetTarget();
    if (animation->_filedUnder)
        _byTarget[animation->_filedUnder].push_back(animation);
}

void _QNGUIAnimationManager::Unfile(_QNGUIBaseAnimation* animation)
{
    if (!animation->_filedUnder)
        return;
    // Goes by _filedUnder and not by the present target, which may have changed since filing.
    auto found = _byTarget.find(animation->_filedUnder);
    animation->_filedUnder = nullptr;
    if (found == _byTarget.end())
        return;
    std::vector<_QNGUIBaseAnimation*>& file = found->second;
    file.erase(std::find(file.begin(), file.end(), animation));
    if (file.empty())
        _byTarget.erase(found);
}

void _QNGUIAnimationManager::Add(_QNGUIBaseAnimation* animation)
{
    QN_ASSERT(animation != NULL);
    // Waiting in _pending keeps _running unchanged when a completion adds an animation in the
    // middle of Update's pass. The new one gets its first step in the next Update.
    _pending.push_back(animation);
    animation->_joined = false;
    File(animation);
}

void _QNGUIAnimationManager::Remove(_QNGUIBaseAnimation* animation)
{
    QN_ASSERT(animation != NULL);
    animation->Cancel();
}

void _QNGUIAnimationManager::StopAnimation(_QNGUIComponent* component, int kind, bool finish)
{
    QN_ASSERT(component != NULL);
    auto found = _byTarget.find(component);
    if (found == _byTarget.end())
        return;
    // By index: a start value put back goes through the target's setters, which may add
    // animations to this very file (files only shrink in Update).
    std::vector<_QNGUIBaseAnimation*>& file = found->second;
    // Taken once, so animations added by the calls below are not stopped with the rest.
    const std::size_t count = file.size();
    auto matches = [component, kind](const _QNGUIBaseAnimation* animation) {
        // The target is compared again because an animation whose target changed stays in its old
        // file until the next Update.
        return animation->GetTarget() == component && (kind == kAnimationAll || animation->_kind == kind);
    };
    // Those waiting to join first, then the running ones, as they stand in the running order.
    for (std::size_t i = 0; i < count; ++i)
        if (!file[i]->_joined && matches(file[i]))
            file[i]->Cancel();
    for (std::size_t i = 0; i < count; ++i)
    {
        _QNGUIBaseAnimation* animation = file[i];
        if (!animation->_joined || !matches(animation))
            continue;
        // Finishing applies to running animations only; those still pending were cancelled above
        // whatever the flag says.
        if (finish)
            animation->FinishSilently();
        else
            animation->Cancel();
    }
}

void _QNGUIAnimationManager::StopAllAnimations(_QNGUIComponent* component, bool finish)
{
    StopAnimation(component, kAnimationAll, finish);
}

bool _QNGUIAnimationManager::HasAnimationsOf(const _QNGUIComponent* component) const
{
    auto found = _byTarget.find(component);
    if (found == _byTarget.end())
        return false;
    // Stopped animations stay in the file until Update deletes them, so done ones are passed over.
    for (const _QNGUIBaseAnimation* animation : found->second)
        if (!animation->IsDone() && animation->GetTarget() == component)
            return true;
    return false;
}

void _QNGUIAnimationManager::Update(float dt)
{
    for (_QNGUIBaseAnimation* animation : _pending)
        animation->_joined = true;
    _running.insert(_running.end(), _pending.begin(), _pending.end());
    _pending.clear();
    // One pass, closing the gaps in place. An animation's completion may stop others (which only
    // marks them done) or delete a component, whose destructor walks its file: so a deleted
    // animation leaves its file first, and every entry stays a live animation or null.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _running.size(); ++i)
    {
        _QNGUIBaseAnimation* animation = _running[i];
        if (animation->GetTarget() != animation->_filedUnder && !animation->IsDone())
        {
            // Its target was set after it was added.
            Unfile(animation);
            File(animation);
        }
        if (animation->IsRunnable())
            animation->Update(dt);
        if (animation->IsDone() || !animation->GetTarget())
        {
            _running[i] = nullptr;
            Unfile(animation);
            delete animation;
        }
        else
        {
            // With a, b, c running and b done, a stays at 0, c moves to 1 and the resize cuts the
            // list to 2. kept never passes i, so no entry is overwritten before its turn.
            _running[kept++] = animation;
        }
    }
    _running.resize(kept);
}

// Does not return null. The model is cached even when its name is too long or loading fails, so
// later calls get the same object without another try.
_QNSpriterModel* _QNGUIAnimationManager::GetSpriterModel(const char* name)
{
    std::string key = name ? name : "";
    auto it = _spriterModels.find(key);
    if (it != _spriterModels.end())
        return it->second.get();
    auto model = std::make_unique<_QNSpriterModel>();
    if (key.size() <= 122)
    {
        const std::string file = key + ".scml";
        int location = g_QNResourceManager ? g_QNResourceManager->GetFileLocation(file) : _QNFileManager::kLocationAssets;
        model->Load(file.c_str(), location);
    }
    _QNSpriterModel* result = model.get();
    _spriterModels.emplace(key, std::move(model));
    return result;
}

skel::SkeletonData* _QNGUIAnimationManager::GetSkeletonData(const char* skeletonName, const char* atlasName)
{
    if (!skeletonName || !atlasName)
        return nullptr;
    // The key is the skeleton name alone: a later call with another atlas name gets the data built
    // with the first atlas.
    auto found = _skeletonData.find(skeletonName);
    if (found != _skeletonData.end())
        return found->second.get();
    _QNGUISkeletalAtlas* atlas = nullptr;
    auto cached = _skeletalAtlases.find(atlasName);
    if (cached != _skeletalAtlases.end())
    {
        atlas = cached->second.get();
    }
    else
    {
        auto loaded = std::make_unique<_QNGUISkeletalAtlas>();
        if (!loaded->Load(atlasName))
            return nullptr;
        // Taken before the move; the cache then owns the atlas, which stays there even if the
        // skeleton fails to load.
        atlas = loaded.get();
        _skeletalAtlases.emplace(atlasName, std::move(loaded));
    }
    std::unique_ptr<skel::SkeletonData> data;
    // A failure is not cached, unlike in GetSpriterModel, so the next call tries again.
    if (!LoadSkeletonData(data, atlas, skeletonName))
        return nullptr;
    skel::SkeletonData* result = data.get();
    _skeletonData.emplace(skeletonName, std::move(data));
    return result;
}

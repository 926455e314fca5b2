#include "QNGUIAnimationManager.h"

#include "QNAssert.h"
#include "QNGUIBaseAnimation.h"

_QNGUIAnimationManager* g_QNGUIAnimationManager = nullptr;

_QNGUIAnimationManager::~_QNGUIAnimationManager()
{
    for (_QNGUIBaseAnimation* animation : _running)
        delete animation;
    for (_QNGUIBaseAnimation* animation : _pending)
        delete animation;
}

void _QNGUIAnimationManager::Add(_QNGUIBaseAnimation* animation)
{
    QN_ASSERT(animation != NULL);
    _pending.push_back(animation);
}

void _QNGUIAnimationManager::Remove(_QNGUIBaseAnimation* animation)
{
    QN_ASSERT(animation != NULL);
    animation->Cancel();
}

void _QNGUIAnimationManager::StopAnimation(_QNGUIComponent* component, int kind, bool finish)
{
    QN_ASSERT(component != NULL);
    auto matches = [component, kind](const _QNGUIBaseAnimation* animation) {
        return animation && animation->GetTarget() == component && (kind == kAnimationAll || animation->_kind == kind);
    };
    for (_QNGUIBaseAnimation* animation : _pending)
        if (matches(animation))
            animation->Cancel();
    for (_QNGUIBaseAnimation* animation : _running)
    {
        if (!matches(animation))
            continue;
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

void _QNGUIAnimationManager::Update(float dt)
{
    _running.insert(_running.end(), _pending.begin(), _pending.end());
    _pending.clear();
    // One pass, closing the gaps in place. An animation's completion may stop others (which only
    // marks them done) or delete a component, whose destructor walks this list: so a deleted
    // entry is nulled at once and every entry stays a live animation or null.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _running.size(); ++i)
    {
        _QNGUIBaseAnimation* animation = _running[i];
        if (animation->IsRunnable())
            animation->Update(dt);
        if (animation->IsDone() || !animation->GetTarget())
        {
            _running[i] = nullptr;
            delete animation;
        }
        else
        {
            _running[kept++] = animation;
        }
    }
    _running.resize(kept);
}

#pragma once

#include "QNCallback.h"

#include <memory>
#include <string>

// What a skeletal component plays. Copies share the callbacks, which live as long as the last copy.
struct _QNSkeletalAnimationDescription
{
    _QNSkeletalAnimationDescription() = default;
    explicit _QNSkeletalAnimationDescription(const char* animationName) : name(animationName ? animationName : "") {}

    int track = 0;
    std::string name;
    bool loop = false;
    // 0 replaces what the track plays now; any other value queues after that many seconds.
    float delay = 0.0f;
    float timeScale = 1.0f;
    // >= 0: shows the animation frozen at that time; -1: off.
    float fixedTime = -1.0f;
    // Invoked with the component when the animation starts, and each time it completes (every loop).
    std::shared_ptr<_QNCallback> startCallback;
    std::shared_ptr<_QNCallback> completionCallback;
};

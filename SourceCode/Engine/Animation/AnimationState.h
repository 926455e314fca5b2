#pragma once

#include "SkeletonData.h"

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace skel
{

class AnimationState;
class Skeleton;
class TrackEntry;

enum EventType
{
    EventType_Start = 0,
    EventType_Interrupt = 1,
    EventType_End = 2,
    EventType_Complete = 3,
    EventType_Dispose = 4,
    EventType_Event = 5,
};

// A user event keyed in an animation (none of our files key one; the type is part of the call).
struct Event
{
    std::string name;
};

class AnimationStateListenerObject
{
public:
    virtual ~AnimationStateListenerObject() = default;
    virtual void callback(AnimationState* state, EventType type, TrackEntry* entry, Event* event) = 0;
};

class AnimationStateData
{
public:
    explicit AnimationStateData(const SkeletonData* data) : _data(data) {}
    const SkeletonData* GetSkeletonData() const { return _data; }
    float GetDefaultMix() const { return _defaultMix; }
    void SetDefaultMix(float seconds) { _defaultMix = seconds; }

private:
    const SkeletonData* _data;
    float _defaultMix = 0.0f;
};

// One animation playing (or queued) on a track. Owned by its state until its dispose event is out.
class TrackEntry
{
public:
    const Animation* GetAnimation() const { return _animation; }
    int GetTrackIndex() const { return _track; }
    bool GetLoop() const { return _loop; }
    float GetTrackTime() const { return _trackTime; }
    void SetTrackTime(float seconds) { _trackTime = seconds; }
    float GetTimeScale() const { return _timeScale; }
    void SetTimeScale(float scale) { _timeScale = scale; }
    float GetDelay() const { return _delay; }
    float GetMixDuration() const { return _mixDuration; }
    void SetMixDuration(float seconds) { _mixDuration = seconds; }
    TrackEntry* GetNext() const { return _next; }
    TrackEntry* GetMixingFrom() const { return _mixingFrom; }
    AnimationStateListenerObject* GetListener() const { return _listener; }
    void SetListener(AnimationStateListenerObject* listener) { _listener = listener; }
    // The animation's time shown now (looped, or held at the end).
    float GetAnimationTime() const;

private:
    friend class AnimationState;
    const Animation* _animation = nullptr;
    int _track = 0;
    bool _loop = false;
    float _delay = 0.0f;  // seconds before it advances; for a queued entry, after its predecessor's start
    float _trackTime = 0.0f;
    float _timeScale = 1.0f;
    float _mixDuration = 0.0f;
    float _mixTime = 0.0f;
    bool _completed = false;
    TrackEntry* _next = nullptr;
    TrackEntry* _mixingFrom = nullptr;
    AnimationStateListenerObject* _listener = nullptr;
};

// Plays animations on numbered tracks (higher tracks apply over lower ones). Events are queued and
// handed to the entries' listeners at the end of Update and ClearTrack(s); a listener may play,
// stop or even delete the state's owner meanwhile.
class AnimationState
{
public:
    explicit AnimationState(AnimationStateData* data);
    // Frees every entry; no event goes out.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Update(float delta);
    // Poses the skeleton: the setup pose, then every track's animation over it.
    void Apply(Skeleton& skeleton);
    // Replaces what the track plays (its queue is dropped); null for an unknown animation.
    TrackEntry* SetAnimation(int track, const std::string& name, bool loop);
    // Queues after the track's last entry, `delay` seconds after that one starts (<= 0: at its end,
    // less the mix); on an empty track it starts after the delay.
    TrackEntry* AddAnimation(int track, const std::string& name, bool loop, float delay);
    void ClearTrack(int track);
    void ClearTracks();
    TrackEntry* GetCurrent(int track) const;
    float GetTimeScale() const { return _timeScale; }
    void SetTimeScale(float scale) { _timeScale = scale; }
    AnimationStateData* GetData() const { return _data; }

private:
    TrackEntry* NewEntry(int track, const Animation* animation, bool loop);
    void SetCurrent(int track, TrackEntry* entry);
    void DisposeNext(TrackEntry* entry);
    void EndEntry(TrackEntry* entry);
    void Queue(TrackEntry* entry, EventType type) { _events.emplace_back(entry, type); }
    void Drain();
    void Free(TrackEntry* entry);

    AnimationStateData* _data;
    std::vector<TrackEntry*> _tracks;
    std::set<TrackEntry*> _entries;  // every entry not yet freed
    std::vector<std::pair<TrackEntry*, EventType>> _events;
    bool _draining = false;
    float _timeScale = 1.0f;
    std::shared_ptr<bool> _alive;
};

}  // namespace skel

/*
 * Plays skeletal animations on numbered tracks. SetAnimation and AddAnimation create entries,
 * Update moves their time on, ends fades and brings in queued entries, and Apply poses a skeleton
 * from the result without changing any entry. What happens on the way is only noted in one shared
 * event list; Drain later calls the listeners and frees an entry once its dispose event has been
 * handed out. A pointer to an entry is therefore good until that event, and code that queues it
 * must first or soon unlink the entry from its track.
 */
#include "AnimationState.h"

#include "Skeleton.h"

#include <algorithm>
#include <cmath>

namespace skel
{

float TrackEntry::GetAnimationTime() const
{
    float duration = _animation->GetDuration();
    // A looped time of 2.5 in a 1 second animation gives 0.5, while an unlooped one is held at 1.
    // A looped animation of no length takes the other branch, since fmod by zero gives NaN.
    if (_loop && duration > 0.0f)
        return std::fmod(_trackTime, duration);
    return std::min(_trackTime, duration);
}

AnimationState::AnimationState(AnimationStateData* data) : _data(data), _alive(std::make_shared<bool>(true)) {}

// A Drain still on the stack holds its own copy of the shared flag, so it sees the false set here
// and leaves without touching a member. The set covers current, queued and fading entries as well
// as those waiting for disposal.
AnimationState::~AnimationState()
{
    *_alive = false;
    for (TrackEntry* entry : _entries)
        delete entry;
}

TrackEntry* AnimationState::NewEntry(int track, const Animation* animation, bool loop)
{
    auto* entry = new TrackEntry();
    entry->_animation = animation;
    entry->_track = track;
    entry->_loop = loop;
    // SetAnimation decides whether to fade from this value before it returns, so SetMixDuration on
    // its result can change the length of a fade but not start one.
    entry->_mixDuration = _data ? _data->GetDefaultMix() : 0.0f;
    _entries.insert(entry);
    return entry;
}

TrackEntry* AnimationState::GetCurrent(int track) const
{
    return track >= 0 && static_cast<std::size_t>(track) < _tracks.size() ? _tracks[static_cast<std::size_t>(track)]
                                                                           : nullptr;
}

// Frees nothing itself: the entry stays readable until Drain reaches the second event.
void AnimationState::EndEntry(TrackEntry* entry)
{
    Queue(entry, EventType_End);
    Queue(entry, EventType_Dispose);
}

// Entries still in the queue never started, so they get a dispose event without an end.
void AnimationState::DisposeNext(TrackEntry* entry)
{
    TrackEntry* next = entry->_next;
    entry->_next = nullptr;
    while (next)
    {
        TrackEntry* after = next->_next;
        Queue(next, EventType_Dispose);
        next = after;
    }
}

void AnimationState::SetCurrent(int track, TrackEntry* entry)
{
    if (static_cast<std::size_t>(track) >= _tracks.size())
        _tracks.resize(static_cast<std::size_t>(track) + 1, nullptr);
    TrackEntry* old = _tracks[static_cast<std::size_t>(track)];
    _tracks[static_cast<std::size_t>(track)] = entry;
    if (old)
    {
        Queue(old, EventType_Interrupt);
        // Only the newest pose fades out; one that was fading out already gives way at once.
        if (old->_mixingFrom)
        {
            EndEntry(old->_mixingFrom);
            old->_mixingFrom = nullptr;
        }
        // An entry still waiting out its delay has posed nothing to fade from, so it ends at once.
        // Otherwise it lives on as the fade's source, and Update ends it when the fade is over.
        if (entry->_mixDuration > 0.0f && old->_delay <= 0.0f)
        {
            entry->_mixingFrom = old;
            entry->_mixTime = 0.0f;
        }
        else
        {
            EndEntry(old);
        }
    }
    Queue(entry, EventType_Start);
}

TrackEntry* AnimationState::SetAnimation(int track, const std::string& name, bool loop)
{
    const Animation* animation = _data && _data->GetSkeletonData() ? _data->GetSkeletonData()->FindAnimation(name) : nullptr;
    // The upper limit matters because SetCurrent grows the track list up to the index asked for.
    if (!animation || track < 0 || track > 1000)
        return nullptr;
    // SetCurrent ignores the old entry's queue; left alone, those entries would neither play nor
    // be freed before the destructor.
    if (TrackEntry* current = GetCurrent(track))
        DisposeNext(current);
    TrackEntry* entry = NewEntry(track, animation, loop);
    SetCurrent(track, entry);
    return entry;
}

TrackEntry* AnimationState::AddAnimation(int track, const std::string& name, bool loop, float delay)
{
    const Animation* animation = _data && _data->GetSkeletonData() ? _data->GetSkeletonData()->FindAnimation(name) : nullptr;
    if (!animation || track < 0 || track > 1000)
        return nullptr;
    TrackEntry* entry = NewEntry(track, animation, loop);
    TrackEntry* last = GetCurrent(track);
    if (!last)
    {
        // The start event is queued here, so the listener hears it before the delay has run out.
        SetCurrent(track, entry);
        entry->_delay = std::max(0.0f, delay);
        return entry;
    }
    while (last->_next)
        last = last->_next;
    last->_next = entry;
    // After a 2 second animation with a mix of 0.25, a delay of 0 becomes 1.75 and one of -0.5
    // becomes 1.25. For a looped predecessor this counts one pass.
    if (delay <= 0.0f)
        delay = std::max(0.0f, delay + last->_animation->GetDuration() - entry->_mixDuration);
    entry->_delay = delay;
    return entry;
}

void AnimationState::Update(float delta)
{
    delta *= _timeScale;
    for (std::size_t i = 0; i < _tracks.size(); ++i)
    {
        TrackEntry* entry = _tracks[i];
        if (!entry)
            continue;
        float step = delta * entry->_timeScale;
        if (entry->_delay > 0.0f)
        {
            entry->_delay -= step;
            if (entry->_delay > 0.0f)
                continue;
            // Time beyond the delay is not lost: a delay of 0.1 and a step of 0.25 leave 0.15 to
            // play.
            step = -entry->_delay;
            entry->_delay = 0.0f;
        }
        float last = entry->_trackTime;
        entry->_trackTime += step;
        float duration = entry->_animation->GetDuration();
        if (entry->_loop)
        {
            // Going from 0.9 to 1.1 in a 1 second loop crosses one boundary. A step over several
            // boundaries still queues a single event.
            if (duration > 0.0f && std::floor(last / duration) < std::floor(entry->_trackTime / duration))
                Queue(entry, EventType_Complete);
        }
        else if (!entry->_completed && entry->_trackTime >= duration)
        {
            entry->_completed = true;
            Queue(entry, EventType_Complete);
        }
        if (TrackEntry* from = entry->_mixingFrom)
        {
            // The fade runs on the state's time, not the entry's own scale, and the outgoing
            // animation keeps moving meanwhile.
            entry->_mixTime += delta;
            from->_trackTime += delta * from->_timeScale;
            if (entry->_mixTime >= entry->_mixDuration)
            {
                entry->_mixingFrom = nullptr;
                EndEntry(from);
            }
        }
        TrackEntry* next = entry->_next;
        if (next && entry->_trackTime >= next->_delay)
        {
            // With a delay of 1.75 and the predecessor at 1.8, the next entry starts at 0.05. Its
            // delay must be zeroed, or it would wait again as the current entry.
            next->_trackTime = (entry->_trackTime - next->_delay) * next->_timeScale;
            next->_delay = 0.0f;
            entry->_next = nullptr;
            SetCurrent(static_cast<int>(i), next);
        }
    }
    Drain();
}

void AnimationState::Apply(Skeleton& skeleton)
{
    skeleton.SetBonesToSetupPose();
    skeleton.SetSlotsToSetupPose();
    for (TrackEntry* entry : _tracks)
    {
        if (!entry || entry->_delay > 0.0f)
            continue;
        float alpha = 1.0f;
        if (TrackEntry* from = entry->_mixingFrom)
        {
            from->_animation->Apply(skeleton, from->_trackTime, from->_loop, 1.0f);
            // The outgoing pose goes on in full and the new one over it: 0.1 into a 0.4 second mix
            // gives 0.25.
            alpha = entry->_mixDuration > 0.0f ? std::min(1.0f, entry->_mixTime / entry->_mixDuration) : 1.0f;
        }
        entry->_animation->Apply(skeleton, entry->_trackTime, entry->_loop, alpha);
    }
}

void AnimationState::ClearTrack(int track)
{
    TrackEntry* entry = GetCurrent(track);
    if (!entry)
        return;
    DisposeNext(entry);
    if (entry->_mixingFrom)
    {
        EndEntry(entry->_mixingFrom);
        entry->_mixingFrom = nullptr;
    }
    EndEntry(entry);
    // The slot is emptied before Drain frees the entry, so a listener finds the track free.
    _tracks[static_cast<std::size_t>(track)] = nullptr;
    Drain();
}

void AnimationState::ClearTracks()
{
    // Inside a listener this is already true; the Drain below then returns and the outer one
    // delivers the events.
    bool draining = _draining;
    _draining = true;  // one drain for all tracks
    for (std::size_t i = 0; i < _tracks.size(); ++i)
        ClearTrack(static_cast<int>(i));
    _draining = draining;
    Drain();
}

void AnimationState::Drain()
{
    if (_draining)
        return;
    _draining = true;
    std::shared_ptr<bool> alive = _alive;
    // The size is read anew on each pass, as listeners may queue more events. The pair is copied
    // because such growth can move the list.
    for (std::size_t i = 0; i < _events.size(); ++i)
    {
        auto [entry, type] = _events[i];
        if (entry->_listener)
            entry->_listener->callback(this, type, entry, nullptr);
        // A listener may have deleted the state (with its owner): it freed everything already.
        if (!*alive)
            return;
        if (type == EventType_Dispose)
            Free(entry);
    }
    _events.clear();
    _draining = false;
}

void AnimationState::Free(TrackEntry* entry)
{
    _entries.erase(entry);
    delete entry;
}

}  // namespace skel

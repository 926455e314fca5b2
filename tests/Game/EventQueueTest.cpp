/*
 * Checks how queued events become ready and in what order they leave, and the values events start
 * with. Push adds to the pending list, PromoteDue moves due events from its front to the ready
 * list, and PopReady hands them out. The history already lists an event when it is ready and keeps
 * it after the pop.
 */
#include "QNEmoteEvent.h"
#include "QNEventQueue.h"
#include "QNFinishEvent.h"
#include "QNGameEventKind.h"
#include "QNMessageEvent.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

// The caller passes the event on to a queue and does not delete it.
_QNBaseGameEvent* At(float time)
{
    auto* event = new _QNThrowingEvent;
    event->_time = time;
    return event;
}

} // namespace

TEST(EventQueue, PromotesOnlyFromTheFrontAndStrictlyBeforeNow)
{
    _QNEventQueue queue;
    _QNBaseGameEvent* first = At(0.0f);
    queue.Push(first);
    queue.Push(At(5.0f));
    queue.Push(At(2.0f));

    queue.PromoteDue(0.0f); // not even time-0 events at time 0
    EXPECT_TRUE(queue.GetReady().empty());

    queue.PromoteDue(3.0f);
    ASSERT_EQ(queue.GetReady().size(), 1u);
    EXPECT_EQ(queue.GetReady()[0], first);
    // An event pushed with time 0 takes the time of its promotion. The others keep their own: 5.0
    // and 2.0 are still there after promotion at 5.5.
    EXPECT_EQ(first->_time, 3.0f);
    EXPECT_EQ(queue.GetPending().size(), 2u); // 2.0 waits behind 5.0

    queue.PromoteDue(5.0f); // equal is not due
    EXPECT_EQ(queue.GetPending().size(), 2u);
    // Once 5.0 leaves the front, 2.0 is next and due as well, so one call promotes both, in push
    // order rather than time order.
    queue.PromoteDue(5.5f);
    EXPECT_TRUE(queue.GetPending().empty());
    EXPECT_EQ(queue.PopReady(), first);
    EXPECT_EQ(queue.PopReady()->_time, 5.0f);
    EXPECT_EQ(queue.PopReady()->_time, 2.0f);
    EXPECT_EQ(queue.PopReady(), nullptr);
    EXPECT_EQ(queue.GetHistory().size(), 3u); // applied events stay in the history
}

// A finish made after a start that came due with it is raised before the start, the others keeping
// their order; with none ready nothing moves.
TEST(EventQueue, RaisesTheFirstReadyEventOfAKind)
{
    _QNEventQueue queue;
    auto* start = new _QNStartEvent;
    auto* thrown = At(0.0f);
    auto* finish = new _QNFinishEvent;
    auto* later = new _QNFinishEvent;
    for (_QNBaseGameEvent* event : std::initializer_list<_QNBaseGameEvent*>{start, thrown, finish, later})
        queue.Push(event);
    EXPECT_FALSE(queue.RaiseReady(_QNGameEventKind::Finish));  // none is ready yet
    queue.PromoteDue(1.0f);
    EXPECT_FALSE(queue.RaiseReady(_QNGameEventKind::Emote));
    EXPECT_EQ(queue.GetReady(), (_QNEventList{start, thrown, finish, later}));
    // The first finish moves to the front, while `later`, of the same kind, stays last.
    EXPECT_TRUE(queue.RaiseReady(_QNGameEventKind::Finish));
    EXPECT_EQ(queue.GetReady(), (_QNEventList{finish, start, thrown, later}));
    EXPECT_EQ(queue.GetHistory().size(), 4u);
}

TEST(GameEvents, InitialValuesSequenceAndEndsMatch)
{
    // The counter is shared by all events, so without the reset the numbers would depend on which
    // tests ran before.
    _QNBaseGameEvent::ResetSequenceCounter();
    _QNEmoteEvent emote;
    _QNFinishEvent finish;
    EXPECT_EQ(emote._sequence, 0);
    EXPECT_EQ(finish._sequence, 1);
    EXPECT_EQ(emote._emoteId, 1);
    EXPECT_EQ(emote._side, -1);
    EXPECT_EQ(finish._reason, -1);
    EXPECT_EQ(finish._revenge, 1);
    EXPECT_FALSE(emote.EndsMatch());

    // Indexed by reason: 2, 5, 6 and 7 end the match.
    const bool endsMatch[] = {false, false, true, false, false, true, true, true};
    for (int reason = 0; reason < 8; ++reason) {
        finish._reason = reason;
        EXPECT_EQ(finish.EndsMatch(), endsMatch[reason]) << reason;
    }

    _QNMessageEvent message;
    message.SetText("hello");
    // Null clears the earlier text instead of leaving "hello".
    message.SetText(nullptr);
    EXPECT_TRUE(message._text.empty());
}

/*
 * Drives a turn timer with steps of a hand-set game clock and checks what it shows: numbers,
 * colours, ring alphas and progress, and sounds. A move's time is used up first and the reserve
 * after it, so most expectations come from subtracting the stepped seconds from the values given
 * to Setup. StartGameClock has to run before the first Step for the game clock to count; the pause
 * test leaves it out and lets plain frames pass the time.
 */
#include "PlayersScene.h"
#include "QNGUIRadialProgress.h"
#include "QNGUITextBox.h"
#include "QNTimerEffect.h"
#include "QNTurnTimer.h"

#include <map>

namespace {

struct TurnTimer : PlayersScene
{
    _QNTurnTimer* Make()
    {
        auto* timer = Add(new _QNTurnTimer(true));
        timer->SetPosition(100, 100);
        return timer;
    }

    // What one shown number looked like: its colour and the largest scale it reached.
    struct Shown {
        // Overwritten on each step, so it holds the colour of the last frame that showed the
        // number, while maxScale keeps the peak over all of them.
        bool red = false;
        float maxScale = 0.0f;
    };
    // Steps the game clock by 0.1 s `steps` times and notes every number shown on the way.
    void Run(_QNTurnTimer* timer, int steps, std::map<int, Shown>& shown)
    {
        for (int i = 0; i < steps; ++i)
        {
            Step(0.1f);
            _QNGUITextBox* text = timer->GetText();
            // The text's tag carries the number on show. Looking up a new number creates its entry
            // with a scale of 0, which the first frame then raises.
            Shown& entry = shown[text->_tag];
            const _QNColor& c = text->GetOwnColor();
            entry.red = c.r == 255 && c.g == 80 && c.b == 80 && c.a == 255;
            if (!entry.red)
            {
                // There are just two legal looks: opaque red, or white at alpha 230. A blend
                // between them fails here.
                EXPECT_TRUE(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 230) << text->_tag;
            }
            entry.maxScale = std::max(entry.maxScale, text->GetScaleX());
        }
    }
};

}  // namespace

TEST_F(TurnTimer, MoveTimeRunsOutIntoTheReserve)
{
    StartGameClock();
    _QNTurnTimer* timer = Make();
    timer->Setup(true, 20, 20, 60, 60);
    timer->Start();
    std::map<int, Shown> shown;
    // 197 steps of 0.1 s use 19.7 s of the 20. Numbers round up, so the remaining 0.3 s still
    // shows as 1 and each number from 20 to 1 has been seen.
    Run(timer, 197, shown);  // 0.3 s of the move left
    ASSERT_FALSE(timer->IsReserveMode());
    for (int n = 1; n <= 20; ++n)
    {
        SCOPED_TRACE(n);
        ASSERT_EQ(shown.count(n), 1u);
        // Only odd numbers below 10 turn red: 9, 7, 5, 3 and 1. The same single digits also swell
        // past 1.1, and from 10 up the scale stays at 1.
        EXPECT_EQ(shown[n].red, n < 10 && n % 2 == 1);
        if (n <= 9)
            EXPECT_GT(shown[n].maxScale, 1.1f);
        else
            EXPECT_FLOAT_EQ(shown[n].maxScale, 1.0f);
    }
    // With a reserve the last seconds do not tick.
    EXPECT_EQ(services.Count("timer_tick"), 0);

    // The step is longer than the move time left, and the excess is not lost: 1.0 - 0.3 = 0.7 s
    // comes off the reserve, leaving 59.3 s, shown as 60. The change to the reserve gives the
    // single tick.
    Step(1.0f);  // 0.7 s over
    EXPECT_TRUE(timer->IsReserveMode());
    EXPECT_FLOAT_EQ(timer->GetMoveLeft(), 0.0f);
    EXPECT_NEAR(timer->GetReserveLeft(), 59.3f, 1e-3f);
    EXPECT_EQ(services.Count("timer_tick"), 1);
    EXPECT_EQ(timer->GetText()->_tag, 60);
    EXPECT_FALSE(timer->GetRing(2)->_visible);
    EXPECT_TRUE(timer->GetRing(0)->_visible);
    EXPECT_FLOAT_EQ(timer->GetRing(0)->GetAlpha(), 255.0f);

    // The reserve runs down to 0 and the timer stops.
    Run(timer, 600, shown);
    EXPECT_FLOAT_EQ(timer->GetReserveLeft(), 0.0f);
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_EQ(timer->GetText()->_tag, 0);
    EXPECT_EQ(services.Count("timer_tick"), 1);
}

TEST_F(TurnTimer, InTheLastTenSecondsTheReserveFadesInUnderTheMove)
{
    StartGameClock();
    _QNTurnTimer* timer = Make();
    timer->Setup(false, 12, 20, 30, 60);
    timer->Start();
    Step(0.1f);
    EXPECT_FLOAT_EQ(timer->GetRing(0)->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(timer->GetRing(2)->GetAlpha(), 255.0f);
    // 12 - 0.1 - 7.0 leaves 4.9 s. Ring 3 fades out in proportion to the last ten seconds, to
    // about 125, and ring 0 takes the other 130, so the two alphas add up to 255.
    Step(7.0f);  // 4.9 s left
    EXPECT_NEAR(timer->GetRing(3)->GetAlpha(), 4.9f / 10.0f * 255.0f, 0.01f);
    EXPECT_NEAR(timer->GetRing(0)->GetAlpha(), 255.0f - 4.9f / 10.0f * 255.0f, 0.01f);
    EXPECT_FLOAT_EQ(timer->GetRing(2)->GetAlpha(), 255.0f);
    // Ring 2 stays opaque until the last half second: 0.25 s left is half of that, hence half the
    // alpha. Its progress is the used share of the total, 1 - 0.25 / 20 = 0.9875.
    Step(4.65f);  // 0.25 s left: the green ring goes
    EXPECT_NEAR(timer->GetRing(2)->GetAlpha(), 0.5f * 255.0f, 0.01f);
    // 18.1 s of 20 used, half the reserve.
    EXPECT_NEAR(timer->GetRing(2)->_progress, 1.0f - 0.25f / 20.0f, 1e-4f);
    EXPECT_NEAR(timer->GetRing(0)->_progress, 0.5f, 1e-4f);
}

TEST_F(TurnTimer, WithoutReserveEachOfTheLastFiveNumbersTicks)
{
    struct Case {
        const char* name;
        bool ticking;
        int ticks;
    } cases[] = {{"played on this device", true, 6}, {"the other device's side", false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both cases share one recorder, so the ticks of the first must not count for the second.
        services.sounds.clear();
        StartGameClock();
        _QNTurnTimer* timer = Make();
        timer->Setup(c.ticking, 8, 20, 0, 0);
        timer->Start();
        std::map<int, Shown> shown;
        // 12 s of steps against a move of 8 s, so the timer also spends about 4 s at 0, where
        // further ticks would spoil the count.
        Run(timer, 120, shown);
        EXPECT_EQ(services.Count("timer_tick"), c.ticks);
        EXPECT_EQ(timer->GetText()->_tag, 0);
        // At 0 the ring is empty; the timer keeps running but nothing changes.
        EXPECT_TRUE(timer->IsRunning());
        EXPECT_FLOAT_EQ(timer->GetRing(2)->_progress, 1.0f);
        EXPECT_FALSE(timer->IsReserveMode());
        // This timer still counts as running, so it leaves the scene before the next case adds its
        // own.
        timer->RemoveFromParent();
        delete timer;
    }
}

TEST_F(TurnTimer, SetupCutsTheReserveAndOddTotalsStayInBounds)
{
    StartGameClock();
    _QNTurnTimer* timer = Make();
    // The reserve asked for, 90, is above its total of 60 and is cut to it.
    timer->Setup(true, 20, 20, 90, 60);
    EXPECT_FLOAT_EQ(timer->GetReserveLeft(), 60.0f);

    // A move total of 0: both fractions count as 0 and nothing turns red.
    timer->Setup(true, 7, 0, 0, 0);
    timer->Start();
    std::map<int, Shown> shown;
    // 2.5 s off 7 leaves 4.5, shown as 5. The odd numbers 7 and 5 would be red with a normal
    // total.
    Run(timer, 25, shown);
    EXPECT_EQ(timer->GetText()->_tag, 5);
    for (const auto& [n, look] : shown)
        EXPECT_FALSE(look.red) << n;
    EXPECT_FLOAT_EQ(timer->GetRing(2)->_progress, 1.0f);
    EXPECT_FLOAT_EQ(timer->GetRing(3)->_progress, 1.0f);

    // Numbers stop at 999; a phone shows two digits and more in 21, fewer in 23.
    timer->Setup(false, 5000, 5000, 0, 0);
    Step(0.1f);
    EXPECT_STREQ(timer->GetText()->GetText(), "999");
    EXPECT_EQ(timer->GetText()->GetFontSize(), 21);
    timer->Setup(false, 3, 5000, 0, 0);
    Step(0.1f);
    EXPECT_STREQ(timer->GetText()->GetText(), "3");
    EXPECT_EQ(timer->GetText()->GetFontSize(), 23);
}

TEST_F(TurnTimer, RestoreSoundsOnlyWhileTheGameIsNotFastForwarding)
{
    _QNTurnTimer* timer = Make();
    timer->Setup(true, 20, 20, 0, 0);
    timer->Restore();  // no game
    EXPECT_EQ(services.Count("restore_timer"), 0);
    StartGameClock();
    // Set after StartGameClock, which puts the seek point back to 0. With the clock at 100 and the
    // seek point at 200 the game counts as fast-forwarding.
    gameTime.seekPoint = 200.0f;
    timer->Restore();
    EXPECT_EQ(services.Count("restore_timer"), 0);
    gameTime.seekPoint = 0.0f;
    timer->Restore();
    EXPECT_EQ(services.Count("restore_timer"), 1);
    EXPECT_TRUE(timer->IsRunning());
}

TEST_F(TurnTimer, PauseHoldsTheTimeAndResetClearsIt)
{
    // Without a game the engine's (virtual) clock drives it.
    _QNTurnTimer* timer = Make();
    timer->Setup(true, 20, 20, 60, 60);
    timer->Start();
    Frames(60);
    // Sixty frames make one second; the tolerance allows for about one frame.
    EXPECT_NEAR(timer->GetMoveLeft(), 19.0f, 0.02f);
    timer->Pause();
    Frames(60);
    EXPECT_NEAR(timer->GetMoveLeft(), 19.0f, 0.02f);
    // Start after Pause goes on from the time held, 19.0 s, and not from the 20 given to Setup.
    timer->Start();
    Frames(30);
    EXPECT_NEAR(timer->GetMoveLeft(), 18.5f, 0.02f);
    timer->Reset();
    Frame();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_FLOAT_EQ(timer->GetMoveLeft(), 0.0f);
    EXPECT_FLOAT_EQ(timer->GetReserveLeft(), 0.0f);
    EXPECT_FLOAT_EQ(timer->GetText()->GetScaleX(), 1.0f);
    EXPECT_FALSE(timer->GetSparks(0)->IsEmitting());
}

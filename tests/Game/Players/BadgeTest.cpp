/*
 * Checks a player's badge in simulated time: a test makes a badge for the computer player, calls a
 * setter and plays frames of 0.05 s until the effect should have begun or ended. What a call
 * starts is measured as the difference between two animation counts. A score hides both the photo
 * and the phrase bubble, so several tests look at which of them is visible.
 */
#include "PlayersScene.h"
#include "QNCloud.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNOnlinePlayer.h"
#include "QNPhoto.h"
#include "QNPlayerBadge.h"

namespace {

struct Badges : PlayersScene
{
    _QNPlayerBadge* Make(int side, float x = 20, float y = 100, int mode = 0)
    {
        auto* badge = Add(new _QNPlayerBadge);
        badge->SetPosition(x, y);
        computer.SetId(2);
        computer.SetLevel(2);
        badge->SetPlayer(side, &computer, mode);
        return badge;
    }
    // Counts both lists, so an animation is included whether it already runs or still waits.
    std::size_t Animations() const { return animations.GetRunningCount() + animations.GetPendingCount(); }
    void Run(float seconds)
    {
        // The slack of 1e-4 absorbs the rounding of the repeated float additions. Run(0.6f) then
        // gives 12 frames, not a 13th when the sum ends just below 0.6.
        for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f)
            Frame(0.05f);
    }

    _QNBasePlayer computer;
};

}  // namespace

TEST_F(Badges, TheScoreTakesThePhotosPlaceForFiveSeconds)
{
    _QNPlayerBadge* badge = Make(0);
    _QNGUITextBox* counter = badge->GetCounterText();
    EXPECT_EQ(badge->GetPhoto()->GetShownName(), "art_avatar_5.jpg");

    std::size_t before = Animations();
    badge->SetCounter(9);
    EXPECT_EQ(counter->GetFontSize(), 18);
    EXPECT_STREQ(counter->GetText(), "9");
    EXPECT_EQ(Animations() - before, 3u) << "a pulse, the counter's fade in and the photo's fade out";
    Run(2.0f);
    EXPECT_TRUE(counter->_visible);
    EXPECT_FALSE(badge->GetPhoto()->_visible);

    // The same value: no new pulse, but the five seconds start again.
    before = Animations();
    badge->SetCounter(9);
    EXPECT_EQ(Animations(), before);
    // Six seconds have now passed since the first SetCounter(9), so the counter is still visible
    // only if the second call restarted the five seconds.
    Run(4.0f);
    EXPECT_TRUE(counter->_visible) << "6 s after the first change, 4 s after the last";
    Run(1.5f);
    EXPECT_FALSE(counter->_visible);
    EXPECT_TRUE(badge->GetPhoto()->_visible);
    EXPECT_FLOAT_EQ(badge->GetPhoto()->GetAlpha(), 255.0f);

    // Two digits need a smaller font to fit: 18 for "9", 12 for "12".
    badge->SetCounter(12);
    EXPECT_EQ(counter->GetFontSize(), 12);
    // -1 forgets the value, so the same value pops again.
    badge->SetCounter(-1);
    EXPECT_STREQ(counter->GetText(), "12");
    Run(0.1f);
    before = Animations();
    badge->SetCounter(12);
    // The counter already stands in the photo's place, so the two fades of the first change are
    // not needed and one pulse remains.
    EXPECT_EQ(Animations() - before, 1u);
}

TEST_F(Badges, TabletSizes)
{
    // Set before Make, so that the badge is built with the tablet sizes.
    DeviceClassFlags |= kDeviceClassTablet;
    _QNPlayerBadge* badge = Make(1);
    EXPECT_FLOAT_EQ(badge->GetWidth(), 89.0f);
    // Side 1's photo sits 10 higher on tablets; the counter takes its place.
    EXPECT_FLOAT_EQ(badge->GetPhoto()->GetY(), 19.0f - 10.0f);
    EXPECT_FLOAT_EQ(badge->GetCounterText()->GetY(), badge->GetPhoto()->GetY());
    badge->SetCounter(9);
    EXPECT_EQ(badge->GetCounterText()->GetFontSize(), 34);
    badge->SetCounter(12);
    EXPECT_EQ(badge->GetCounterText()->GetFontSize(), 23);
    // The flag is global and would give later tests tablet sizes.
    DeviceClassFlags &= ~kDeviceClassTablet;
}

TEST_F(Badges, TheBubbleOpensTowardsTheMiddle)
{
    struct Case {
        int side;
        float x;
        int arrow;
    } cases[] = {{0, 20, 9}, {1, 20, 3}, {0, 480, 12}, {1, 480, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arrow);
        _QNPlayerBadge* badge = Make(c.side, c.x);
        // Gives the new position a frame before the arrow is chosen from it. On side 0 the arrow
        // is 9 at x 20 and 12 at x 480.
        Frame();
        badge->ShowPhrase("Hi");
        ASSERT_NE(badge->GetBubble(), nullptr);
        EXPECT_EQ(badge->GetBubble()->GetArrow(), c.arrow);
        EXPECT_EQ(badge->GetBubble()->GetParent(), badge);
    }
}

TEST_F(Badges, AScoreHidesTheBubble)
{
    _QNPlayerBadge* badge = Make(0);
    badge->ShowPhrase("Hi");
    Run(0.2f);
    EXPECT_TRUE(badge->GetBubble()->_visible);
    badge->SetCounter(4);
    // No frame runs in between, so the score must hide the bubble at once and not through an
    // animation.
    EXPECT_FALSE(badge->GetBubble()->_visible);
    Run(4.0f);
    EXPECT_FALSE(badge->GetBubble()->_visible) << "its shrink was finished with it";
}

TEST_F(Badges, OnlyOnlinePlayersTakeTaps)
{
    _QNPlayerBadge* badge = Make(0);
    EXPECT_FALSE(badge->TakesPartInInput());
    _QNOnlinePlayer other;
    other.SetId(31);
    badge->SetPlayer(1, &other, 3);
    EXPECT_TRUE(badge->TakesPartInInput());
    badge->SetPlayer(1, &computer, 0);
    EXPECT_FALSE(badge->TakesPartInInput());
}

TEST_F(Badges, TheSideToMovePulses)
{
    _QNPlayerBadge* badge = Make(0);
    badge->SetActive(true);
    EXPECT_EQ(badge->_tag, 1);
    Run(0.6f);
    EXPECT_GT(badge->GetFlag()->GetScaleX(), 1.0f);
    EXPECT_GT(badge->GetFlag()->GetBrightness(), 0.0f);
    badge->SetActive(false);
    EXPECT_EQ(badge->_tag, 0);
    // The reset of scale and brightness is read after one more frame.
    Frame();
    EXPECT_FLOAT_EQ(badge->GetFlag()->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(badge->GetFlag()->GetBrightness(), 0.0f);
}

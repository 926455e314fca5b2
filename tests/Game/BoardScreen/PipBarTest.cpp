#include "ScreenScene.h"

#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGameTime.h"

namespace {

class PipBar : public ScreenScene
{
};

// Both shares start at one half; 150 pips against 50 give the local side a quarter of the bar,
// reached over a third of a second per tenth of the bar; no pips at all leave it where it is.
TEST_F(PipBar, MovesToTheSharesOfThePipsLeft)
{
    _QNBoardScreen* s = Open(0);
    g_QNGameTime->clock = 1.0f;  // past the seek point: the bar animates
    EXPECT_FLOAT_EQ(s->GetPipShare(), 0.5f);
    s->UpdatePips(150, 50);
    EXPECT_FLOAT_EQ(s->GetPipTarget(), 0.25f);
    EXPECT_NEAR(s->GetPipTimeLeft(), ScaleAnimationTime(0.25f / 0.3f), 1e-4f);
    EXPECT_STREQ(s->GetBlueCount()->GetText(), "150");
    EXPECT_STREQ(s->GetRedCount()->GetText(), "50");
    RunFor(0.4f);
    EXPECT_GT(s->GetPipShare(), 0.25f);
    EXPECT_LT(s->GetPipShare(), 0.5f);
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(s->GetRedBar()->GetHeight(), 239.0f);
    EXPECT_FLOAT_EQ(s->GetBlueBar()->GetHeight(), 81.0f);
    EXPECT_FLOAT_EQ(s->GetBlueBar()->GetMarginY(), 239.0f);
    EXPECT_FLOAT_EQ(s->GetPipArrow()->GetMarginY(), 236.0f);

    s->UpdatePips(0, 0);
    RunFor(0.2f);
    EXPECT_FLOAT_EQ(s->GetPipShare(), 0.25f);
    EXPECT_FLOAT_EQ(s->GetRedBar()->GetHeight(), 239.0f);
}

// While the clock seeks there is no time to animate: the bar stands at its target at once.
TEST_F(PipBar, JumpsWhileSeeking)
{
    _QNBoardScreen* s = Open(0);
    g_QNGameTime->clock = 1.0f;
    g_QNGameTime->seekPoint = 50.0f;
    s->UpdatePips(150, 50);
    EXPECT_FLOAT_EQ(s->GetPipTimeLeft(), 0.0f);
    EXPECT_FLOAT_EQ(s->GetPipShare(), 0.25f);
    EXPECT_FLOAT_EQ(s->GetRedBar()->GetHeight(), 239.0f);
}

}  // namespace

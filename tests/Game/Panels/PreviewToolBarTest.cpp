#include "PanelScene.h"

#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNPreviewToolBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The match of the replay before a seek carries this board skin, which no reopened one has.
constexpr int kOldMatch = 99;

bool IsOldMatch()
{
    return GetCurrentMatch() != nullptr && GetCurrentMatch()->_boardSkin == kOldMatch;
}

// What the board sees of a seek: bus 44, and whether the old match still stood when it came.
struct SeekProbe : _QNCallback
{
    std::vector<bool> oldAtPost;
    void Invoke(void*) override { oldAtPost.push_back(IsOldMatch()); }
    void* GetTarget() const override { return const_cast<SeekProbe*>(this); }
};

class ReplayToolBar : public PanelScene
{
protected:
    void SetUp() override
    {
        PanelScene::SetUp();
        probe = new SeekProbe;
        g_QNEventBus->Subscribe(44, probe);
    }
    void TearDown() override
    {
        g_QNEventBus->Unsubscribe(44, probe);
        PanelScene::TearDown();
    }

    // The replay with a span of `length` seconds (the record's own span is a few seconds), shown
    // with its toolbar at the bottom.
    _QNPreviewToolBar* Open(float length)
    {
        OpenComputerReplay();
        if (length > 0)
            g_QNGameTime->end = g_QNGameTime->start + length;
        auto* bar = Show(new _QNPreviewToolBar);
        Step();
        return bar;
    }
    bool ShowsPlay(const _QNPreviewToolBar& bar) const
    {
        return bar.GetPlayButton()->GetImageName().find("button_play") != std::string::npos;
    }
    // A release at (dx, dy) from the track's top-left corner.
    void Release(const _QNPreviewToolBar& bar, float dx, float dy)
    {
        const float* track = bar.GetTrack()->GetBounds();
        Tap(track[0] + dx, track[1] + dy);
    }

    SeekProbe* probe = nullptr;
};

TEST_F(ReplayToolBar, TheRemainingTimeCountsDownToTheEnd)
{
    _QNPreviewToolBar* bar = Open(200);
    EXPECT_FLOAT_EQ(bar->GetLength(), 200);
    bar->TogglePause();
    ASSERT_TRUE(bar->IsPaused());
    EXPECT_TRUE(g_QNGameTime->paused);
    EXPECT_TRUE(ShowsPlay(*bar));
    g_QNGameTime->clock = g_QNGameTime->start + 75.0f;
    Steps(10);
    EXPECT_STREQ(bar->GetTimeText()->GetText(), "02:05");
    EXPECT_FLOAT_EQ(bar->GetPosition(), 75);
    EXPECT_NEAR(bar->GetFill()->GetWidth(), bar->GetTrack()->GetWidth() * 75 / 200, 0.01);
    const float* knob = bar->GetKnob()->GetBounds();
    const float* fill = bar->GetFill()->GetBounds();
    EXPECT_NEAR((knob[0] + knob[2]) / 2, fill[2], 0.01);

    // The clock past the end counts as the end, never as negative time.
    g_QNGameTime->clock = g_QNGameTime->start + 500.0f;
    Steps(10);
    EXPECT_FLOAT_EQ(bar->GetPosition(), 200);
    EXPECT_TRUE(bar->IsEnded());
}

TEST_F(ReplayToolBar, ASpeedSetsTheTimeScaleAndResumes)
{
    _QNPreviewToolBar* bar = Open(200);
    EXPECT_EQ(bar->GetSpeed(), 1);
    EXPECT_EQ(bar->GetSpeedButton(1)->GetWidth(), 45);
    bar->TogglePause();
    Tap(bar->GetSpeedButton(4));
    EXPECT_EQ(bar->GetSpeed(), 4);
    EXPECT_FALSE(bar->IsPaused());
    EXPECT_FALSE(g_QNGameTime->paused);
    EXPECT_FLOAT_EQ(g_QNGameTime->timeScale, 0.25f);
    EXPECT_FALSE(ShowsPlay(*bar));
    Step();
    // The chosen speed is the large bright one, the others sit 5 apart to its left.
    const _QNGUIImage* four = bar->GetSpeedButton(4);
    const _QNGUIImage* two = bar->GetSpeedButton(2);
    const _QNGUIImage* one = bar->GetSpeedButton(1);
    EXPECT_EQ(four->GetWidth(), 45);
    EXPECT_EQ(four->GetBrightness(), 0);
    EXPECT_EQ(two->GetWidth(), 36);
    EXPECT_FLOAT_EQ(two->GetBrightness(), -0.15f);
    EXPECT_FLOAT_EQ(four->GetBounds()[0] - two->GetBounds()[2], 5);
    EXPECT_FLOAT_EQ(two->GetBounds()[0] - one->GetBounds()[2], 5);
    EXPECT_FLOAT_EQ(bar->GetBounds()[2] - four->GetBounds()[2], 15);

    // Four times faster: a second of real time is four seconds of game time.
    const float before = g_QNGameTime->clock;
    RunFor(1.0f);
    EXPECT_NEAR(g_QNGameTime->clock - before, 4.0f, 0.1f);
}

TEST_F(ReplayToolBar, AReleaseNearTheTrackSeeksThere)
{
    _QNPreviewToolBar* bar = Open(0);
    const float span = g_QNGameTime->end - g_QNGameTime->start;
    ASSERT_GT(span, 1.0f);
    bar->SetSpeed(2);
    Step();
    Match()._boardSkin = kOldMatch;

    Release(*bar, -11, 1);  // 11 units left: not the track
    Release(*bar, 5, -11);  // 11 units above
    EXPECT_TRUE(probe->oldAtPost.empty());
    EXPECT_TRUE(IsOldMatch());

    Release(*bar, -10, 1);  // 10 units left: the start
    ASSERT_EQ(probe->oldAtPost.size(), 1u);
    EXPECT_TRUE(probe->oldAtPost[0]);  // the board hears of it before the replay is rebuilt
    EXPECT_FALSE(IsOldMatch());
    EXPECT_FLOAT_EQ(g_QNGameTime->seekPoint, g_QNGameTime->start);
    EXPECT_FALSE(g_QNGameTime->paused);
    EXPECT_FLOAT_EQ(g_QNGameTime->timeScale, 0.5f);

    const float width = bar->GetTrack()->GetWidth();
    Release(*bar, width * 0.5f, 12);  // below the track, within the slack
    ASSERT_EQ(probe->oldAtPost.size(), 2u);
    EXPECT_NEAR(g_QNGameTime->seekPoint, g_QNGameTime->start + span * 0.5f, 0.01f);
    Step();
    EXPECT_NEAR(bar->GetPosition(), span * 0.5f, 0.1f);

    Release(*bar, width + 10, 0);  // past the right end: the end
    EXPECT_NEAR(g_QNGameTime->seekPoint, g_QNGameTime->end, 0.01f);
}

TEST_F(ReplayToolBar, AtTheEndTheResultShowsAndPlayStartsOver)
{
    _QNPreviewToolBar* bar = Open(0);
    EXPECT_FALSE(bar->GetResultButton()->_visible);
    bar->SetSpeed(4);
    RunFor(5.0f);
    ASSERT_TRUE(bar->IsEnded());
    EXPECT_TRUE(bar->GetResultButton()->_visible);
    EXPECT_TRUE(bar->IsPaused());
    EXPECT_TRUE(ShowsPlay(*bar));
    RunFor(0.3f);
    EXPECT_FALSE(bar->GetTimeText()->_visible);

    // Play from the end starts from the beginning.
    Match()._boardSkin = kOldMatch;
    Tap(bar->GetPlayButton());
    EXPECT_FALSE(IsOldMatch());
    EXPECT_FLOAT_EQ(g_QNGameTime->seekPoint, g_QNGameTime->start);
    EXPECT_FALSE(bar->IsPaused());
    EXPECT_FALSE(g_QNGameTime->paused);
    EXPECT_FALSE(bar->IsEnded());
    RunFor(0.3f);
    EXPECT_TRUE(bar->GetTimeText()->_visible);
    EXPECT_FALSE(bar->GetResultButton()->_visible);

    // So does a speed; the result button slides the toolbar away.
    RunFor(5.0f);
    ASSERT_TRUE(bar->IsEnded());
    Tap(bar->GetSpeedButton(2));
    EXPECT_EQ(probe->oldAtPost.size(), 2u);
    EXPECT_FALSE(bar->IsPaused());
    RunFor(5.0f);
    ASSERT_TRUE(bar->IsEnded());
    RunFor(0.3f);
    Tap(bar->GetResultButton());
    RunFor(0.5f);
    EXPECT_FALSE(bar->_visible);
}

// A record whose end is not after its start has nothing to play: the toolbar shows the end at
// once, its track stays empty and nothing seeks.
TEST_F(ReplayToolBar, AReplayWithoutSpanShowsItsEndAndNeverSeeks)
{
    OpenComputerReplay();
    for (float end : {g_QNGameTime->start, g_QNGameTime->start - 5.0f, 0.0f})
    {
        g_QNGameTime->end = end;
        auto* bar = Show(new _QNPreviewToolBar);
        Steps(3);
        EXPECT_STREQ(bar->GetTimeText()->GetText(), "000:00");
        EXPECT_TRUE(bar->IsEmpty());
        EXPECT_TRUE(bar->IsEnded());
        EXPECT_EQ(bar->GetFill()->GetWidth(), 0);
        EXPECT_FALSE(std::isnan(bar->GetKnob()->GetBounds()[0]));
        Match()._boardSkin = kOldMatch;
        Release(*bar, 20, 1);
        Tap(bar->GetPlayButton());
        Tap(bar->GetSpeedButton(4));
        EXPECT_TRUE(probe->oldAtPost.empty());
        EXPECT_TRUE(IsOldMatch());
        bar->RemoveFromParent();
        delete bar;
    }
}

TEST_F(ReplayToolBar, LooksPlayingAndAtItsEndOnAPhone)
{
    Felt();
    _QNPreviewToolBar* bar = Open(200);
    g_QNGameTime->clock = g_QNGameTime->start + 75.0f;
    Steps(20);
    EXPECT_TRUE(Looks("toolbar_playing_phone"));
    g_QNGameTime->clock = g_QNGameTime->end;
    Steps(30);
    ASSERT_TRUE(bar->IsEnded());
    EXPECT_TRUE(Looks("toolbar_end_phone"));
}

struct TabletToolBar : TabletPanelScene
{
};

TEST_F(TabletToolBar, LooksPlayingAndAtItsEndOnATablet)
{
    Felt();
    OpenComputerReplay();
    g_QNGameTime->end = g_QNGameTime->start + 200;
    auto* bar = Show(new _QNPreviewToolBar);
    g_QNGameTime->clock = g_QNGameTime->start + 75.0f;
    Steps(20);
    EXPECT_TRUE(Looks("toolbar_playing_tablet"));
    g_QNGameTime->clock = g_QNGameTime->end;
    Steps(30);
    ASSERT_TRUE(bar->IsEnded());
    EXPECT_TRUE(Looks("toolbar_end_tablet"));
}

}  // namespace

#include "ScreenScene.h"

#include "QNGUITextBox.h"
#include "QNPlayerBadge.h"

namespace {

class ScreenLook : public ScreenScene, public ::testing::WithParamInterface<int>
{
public:
    explicit ScreenLook(int width = 569, int height = 320, bool tablet = false, int scale = 2)
        : ScreenScene(width, height, tablet, scale)
    {
    }

    // The screen of the arrangement with its buttons slid in and the pip bar up, before the start
    // notification shows (it is left out of these pictures).
    ::testing::AssertionResult LooksLike(const std::string& name)
    {
        _QNBoardScreen* s = Open(GetParam());
        s->GetStartNotification()->_visible = false;
        s->ShowPipBars(true);
        s->UpdatePips(167, 140);
        s->ShowSideButtons();
        RunFor(0.6f);
        return Pictured(name);
    }
};

class PhoneLook : public ScreenLook
{
};
class WidePhoneLook : public ScreenLook
{
public:
    WidePhoneLook() : ScreenLook(692, 320) {}
};
class TabletLook : public ScreenLook
{
public:
    TabletLook() : ScreenLook(1366, 768, true, 1) {}
};

std::string Name(const char* device, int mode)
{
    return std::string("screen_") + device + "_mode" + std::to_string(mode);
}

TEST_P(PhoneLook, Draws)
{
    EXPECT_TRUE(LooksLike(Name("phone569", GetParam())));
}
TEST_P(WidePhoneLook, Draws)
{
    EXPECT_TRUE(LooksLike(Name("phone692", GetParam())));
}
TEST_P(TabletLook, Draws)
{
    EXPECT_TRUE(LooksLike(Name("tablet", GetParam())));
}

// The default window has no room for the side panels: every arrangement is laid out as 0.
INSTANTIATE_TEST_SUITE_P(Arrangements, PhoneLook, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(Arrangements, WidePhoneLook, ::testing::Values(0, 1, 2));
INSTANTIATE_TEST_SUITE_P(Arrangements, TabletLook, ::testing::Values(0, 1, 2));

// Arrangement 0 during the first round, the left panel pulled in: the players stand on its
// plates and the board's badges are gone until the panel goes again.
class PanelOutLook : public ScreenScene
{
};

TEST_F(PanelOutLook, TheLeftPanelShowsThePlayersOnItsPlates)
{
    Open(0);
    screen->GetStartNotification()->_visible = false;
    Match().Start();
    RunFor(2.0f);
    ASSERT_NE(screen->GetBoard()->GetBadge(0), nullptr);
    ASSERT_TRUE(screen->GetBoard()->GetBadge(0)->_visible);
    screen->OpenSidePanel(_QNBoardScreen::kLeftSide);
    RunFor(0.6f);
    EXPECT_TRUE(Pictured("screen_phone569_left_panel"));
}

// The start notification counting "2", and the finish notification of a lost computer match,
// on the phone and on the tablet.
class NotificationLook : public ScreenScene, public ::testing::WithParamInterface<bool>
{
public:
    NotificationLook() : ScreenScene(GetParam() ? 1366 : 569, GetParam() ? 768 : 320, GetParam(), GetParam() ? 1 : 2) {}
    std::string Name(const char* what) const { return std::string(what) + (GetParam() ? "_tablet" : "_phone"); }
};

TEST_P(NotificationLook, CountdownAtTwo)
{
    Open(0);
    screen->OnShown();
    RunFor(1.8f);
    ASSERT_STREQ(screen->GetStartNotification()->GetCountdownText()->GetText(), "2");
    EXPECT_TRUE(Pictured(Name("countdown")));
}

TEST_P(NotificationLook, FinishOfAComputerMatch)
{
    Open(0);
    screen->GetStartNotification()->Finish();
    RunFor(0.3f);
    Match()._scores[1] = 3;
    Match().EndMatch(1, 0, 1);
    RunFor(2.0f);
    ASSERT_NE(screen->GetFinishNotification(), nullptr);
    EXPECT_TRUE(Pictured(Name("finish")));
}

INSTANTIATE_TEST_SUITE_P(Devices, NotificationLook, ::testing::Bool());

}  // namespace

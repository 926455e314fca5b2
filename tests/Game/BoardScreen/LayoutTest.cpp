#include "ScreenScene.h"

#include "QNBoardLeftPanel.h"
#include "QNBoardRightPanel.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"

namespace {

struct LayoutCase
{
    const char* name;
    int width, height;
    bool tablet;
    int stored;  // "GameUIMode" in the options
    int mode;    // the arrangement laid out
    float spare;
    float home;
    float menuX;
    bool countsShown;
    bool pipOnRight;
    bool rightPanelVisible;
    bool leftButton, rightButton;
};

const LayoutCase kCases[] = {
    // name          width height tablet stored mode spare  home   menuX  counts right  rpanel lbtn  rbtn
    {"Phone569",       569, 320, false, 0, 0,   87.0f,  -97.0f, 478.0f, true,  false, true,  true,  true},
    {"Phone569Stored1", 569, 320, false, 1, 0,  87.0f,  -97.0f, 478.0f, true,  false, true,  true,  true},
    {"BoardWide",      482, 320, false, 0, 0,    0.0f, -140.0f, 435.0f, false, false, false, true,  true},
    {"Phone692Mode1",  692, 320, false, 1, 1,   70.0f,    0.0f, 639.0f, true,  true,  true,  false, true},
    {"Phone643Mode1",  643, 320, false, 1, 1,   21.0f,    0.0f, 575.0f, true,  true,  true,  false, true},
    {"Phone642Mode1",  642, 320, false, 1, 1,   20.0f,    0.0f, 575.0f, true,  false, true,  false, true},
    {"Phone692Mode2",  692, 320, false, 2, 2,   70.0f, -130.0f, 639.0f, true,  false, true,  true,  false},
    {"Phone692Bad",    692, 320, false, 7, 0,  210.0f,  -35.0f, 639.0f, true,  false, true,  true,  true},
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class Layout : public ScreenScene, public ::testing::WithParamInterface<LayoutCase>
{
public:
    Layout() : ScreenScene(GetParam().width, GetParam().height, GetParam().tablet, GetParam().tablet ? 1 : 2) {}
};

// Where the panels, the board, the pip bar and the buttons go for each screen width and stored
// arrangement; a stored arrangement the screen has no room for is laid out as 0 and kept.
TEST_P(Layout, ArrangesTheScreen)
{
    const LayoutCase& c = GetParam();
    _QNBoardScreen* s = Open(c.stored);
    EXPECT_EQ(s->GetMode(), c.mode);
    EXPECT_EQ(g_QNConfig->_uiMode, c.stored);
    EXPECT_FLOAT_EQ(s->GetSpare(), c.spare);
    EXPECT_EQ(s->HasRoom(), c.spare > 0.0f);
    EXPECT_FLOAT_EQ(s->GetHomeX(), c.home);
    EXPECT_FLOAT_EQ(s->GetContainer()->GetWidth(), 822.0f);
    EXPECT_FLOAT_EQ(s->GetContainer()->GetMarginX(), c.home);
    EXPECT_FLOAT_EQ(s->GetMenuButton()->GetMarginX(), c.menuX);
    EXPECT_FLOAT_EQ(s->GetMenuButton()->GetMarginY(), -39.0f);
    EXPECT_FALSE(s->GetMenuButton()->_visible);
    EXPECT_EQ(s->GetBlueCount()->GetParent() != nullptr, c.countsShown);
    EXPECT_EQ(s->GetRedCount()->GetParent() != nullptr, c.countsShown);
    EXPECT_EQ(s->IsPipOnRight(), c.pipOnRight);
    EXPECT_EQ((s->GetPipBar()->GetLayoutFlags() & kLayoutRight) != 0, c.pipOnRight);
    EXPECT_EQ(s->GetRightPanel()->_visible, c.rightPanelVisible);
    EXPECT_EQ(s->GetLeftPanel()->_visible, c.spare > 0.0f || c.mode != 0);
    EXPECT_EQ(s->GetLeftPanel()->IsContentShown(), c.mode != 0);
    EXPECT_EQ(s->GetLeftPanelButton() != nullptr, c.leftButton);
    EXPECT_EQ(s->GetRightPanelButton() != nullptr, c.rightButton);
    // The board stands right of the panel that lies left of it.
    EXPECT_FLOAT_EQ(s->GetBoard()->GetMarginX(), c.mode == 2 ? 200.0f : 140.0f);
    // Offline there is nobody to chat with.
    EXPECT_EQ(s->GetChatButton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, Layout, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(SidePanelRoom, NeedsTheLeftPanelsWidthBesideTheBoard)
{
    EXPECT_FALSE(HasRoomForSidePanels(621.0f, false));
    EXPECT_TRUE(HasRoomForSidePanels(622.0f, false));
    EXPECT_FALSE(HasRoomForSidePanels(1297.0f, true));
    EXPECT_TRUE(HasRoomForSidePanels(1298.0f, true));
    // The first run picks the side panels where they fit: the default window has no room.
    EXPECT_EQ(DefaultGameUIMode(569.0f, false), 0);
    EXPECT_EQ(DefaultGameUIMode(692.0f, false), 1);
    EXPECT_EQ(DefaultGameUIMode(1366.0f, true), 1);
    EXPECT_EQ(DefaultGameUIMode(1024.0f, true), 0);
}

// The first-run options take the default the engine set for its screen; a file keeps its own.
TEST(SidePanelRoom, FirstRunOptionsTakeTheScreensDefault)
{
    _QNConfig::SetDefaultUIMode(0);
    {
        _QNConfig options;
        EXPECT_EQ(options._uiMode, 0);
    }
    _QNConfig::SetDefaultUIMode(1);
    _QNConfig options;
    EXPECT_EQ(options._uiMode, 1);
}

}  // namespace

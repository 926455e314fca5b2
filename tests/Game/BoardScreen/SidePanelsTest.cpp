#include "ScreenScene.h"

#include "QNBoardChip.h"
#include "QNBoardLeftPanel.h"
#include "QNBoardRightPanel.h"
#include "QNBoardStandard.h"
#include "QNGameBusEvent.h"
#include "QNGameRound.h"
#include "QNGUIButton.h"
#include "QNIngameMenu.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNMessageAlertObject.h"
#include "QNPlayerBadge.h"

namespace {

// The screen of a computer match with its start notification out of the way, on the default phone
// window (arrangement 0: home x -97, the container 822 wide, so its leftmost place is -253).
class SidePanels : public ScreenScene
{
public:
    explicit SidePanels(int width = 569) : ScreenScene(width) {}

    _QNBoardScreen* OpenQuiet(int storedMode = 0)
    {
        _QNBoardScreen* s = Open(storedMode);
        s->GetStartNotification()->_visible = false;
        Steps(2);
        return s;
    }
    // A drag from the middle of the board's lower half, away from the checkers in the trays.
    void Drag(float dx)
    {
        Touch(kTouchBegan, 280.0f, 230.0f);
        Touch(kTouchMoved, 280.0f + dx, 230.0f);
    }
    void Release(float dx) { Touch(kTouchEnded, 280.0f + dx, 230.0f); }
    float ContainerX() const { return screen->GetContainer()->GetMarginX(); }
};

TEST_F(SidePanels, ADragFollowsFromTenUnitsAndNeverFromAChecker)
{
    OpenQuiet();
    Drag(-9.0f);
    EXPECT_FLOAT_EQ(ContainerX(), -97.0f);
    Touch(kTouchMoved, 270.0f, 230.0f);
    EXPECT_FLOAT_EQ(ContainerX(), -98.0f);
    EXPECT_TRUE(screen->IsDragging());
    Release(-10.0f);
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(ContainerX(), -97.0f);

    // A touch that begins on a checker (the side-1 tray) belongs to the board.
    const float* checker = screen->GetBoard()->GetCheckers()[15]->GetBounds();
    const float x = (checker[0] + checker[2]) * 0.5f, y = (checker[1] + checker[3]) * 0.5f;
    Touch(kTouchBegan, x, y);
    Touch(kTouchMoved, x - 60.0f, y);
    EXPECT_FLOAT_EQ(ContainerX(), -97.0f);
    EXPECT_FALSE(screen->IsDragging());
    Touch(kTouchEnded, x - 60.0f, y);
}

// Released at a progress of one half or less the container goes home; beyond it the panel opens.
TEST_F(SidePanels, AReleaseSnapsHomeOrCompletesTheOpening)
{
    struct Case
    {
        float dx;
        float end;
        bool shade;
    };
    // Progress to the right panel: (x + 97) / -156; to the left panel: 1 - |x| / 97.
    const Case cases[] = {{-78.0f, -97.0f, false}, {-79.0f, -253.0f, true},
                          {48.0f, -97.0f, false},  {49.0f, 0.0f, true}};
    OpenQuiet();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dx);
        Drag(c.dx);
        Release(c.dx);
        RunFor(0.5f);
        EXPECT_FLOAT_EQ(ContainerX(), c.end);
        EXPECT_EQ(screen->GetShade()->_visible, c.shade);
        EXPECT_EQ(screen->GetDragSide(), _QNBoardScreen::kNoSide);
        if (c.shade)
        {
            // The side whose panel came in has its content shown; a tap on the shade closes it.
            const bool left = c.end == 0.0f;
            EXPECT_EQ(screen->GetShade()->_tag, left ? _QNBoardScreen::kLeftSide : _QNBoardScreen::kRightSide);
            EXPECT_TRUE(left ? screen->GetLeftPanel()->IsContentShown() : screen->GetRightPanel()->IsContentShown());
            Tap(screen->GetShade());
            RunFor(0.5f);
            EXPECT_FLOAT_EQ(ContainerX(), -97.0f);
            EXPECT_FALSE(screen->GetShade()->_visible);
            EXPECT_FALSE(screen->GetLeftPanel()->IsContentShown());
            EXPECT_FALSE(screen->GetRightPanel()->IsContentShown());
        }
    }
}

TEST_F(SidePanels, ButtonsSlideInOnATapAndOutUnlessHeld)
{
    OpenQuiet();
    _QNGUIButton* menu = screen->GetMenuButton();
    Tap(280.0f, 230.0f);
    RunFor(0.6f);
    EXPECT_TRUE(menu->_visible);
    EXPECT_FLOAT_EQ(menu->GetMarginY(), 0.0f);
    EXPECT_EQ(menu->_tag, _QNBoardScreen::kButtonShown);
    RunFor(1.6f);
    EXPECT_FALSE(menu->_visible);
    EXPECT_EQ(menu->_tag, _QNBoardScreen::kButtonOut);

    // Touched while sliding in, a button stays.
    screen->ShowSideButtons();
    RunFor(0.3f);
    Touch(kTouchBegan, 280.0f, 230.0f);
    Touch(kTouchEnded, 280.0f, 230.0f);
    _QNGUIButton* right = screen->GetRightPanelButton();
    screen->ShowSideButtons();
    RunFor(0.2f);
    const float* b = right->GetBounds();
    Touch(kTouchBegan, (b[0] + b[2]) * 0.5f, (b[1] + b[3]) * 0.5f);
    RunFor(2.5f);
    EXPECT_TRUE(right->_visible);
    EXPECT_FLOAT_EQ(right->GetMarginX(), 0.0f);
    Touch(kTouchEnded, (b[0] + b[2]) * 0.5f, (b[1] + b[3]) * 0.5f);
}

// Touched once shown, a button loses its pending slide-out.
TEST_F(SidePanels, AButtonHeldOnceShownStays)
{
    OpenQuiet();
    _QNGUIButton* menu = screen->GetMenuButton();
    const float* b = nullptr;
    screen->ShowSideButtons();
    RunFor(0.6f);
    b = menu->GetBounds();
    Touch(kTouchBegan, (b[0] + b[2]) * 0.5f, (b[1] + b[3]) * 0.5f);
    RunFor(2.5f);
    EXPECT_TRUE(menu->_visible);
    EXPECT_FLOAT_EQ(menu->GetMarginY(), 0.0f);
}

TEST_F(SidePanels, PanelButtonsOpenTheirPanels)
{
    OpenQuiet();
    screen->ShowSideButtons();
    RunFor(0.6f);
    Tap(screen->GetRightPanelButton());
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(ContainerX(), -253.0f);
    EXPECT_TRUE(screen->GetRightPanel()->IsContentShown());
    EXPECT_EQ(BoardSounds("button_sound"), 1);
    // Closing from home again only fades the shade.
    screen->CloseSidePanels();
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(ContainerX(), -97.0f);
    screen->CloseSidePanels();
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(ContainerX(), -97.0f);
    EXPECT_FALSE(screen->GetShade()->_visible);
}

class WideSidePanels : public SidePanels
{
public:
    WideSidePanels() : SidePanels(692) {}
};

// Mirrored, the options lie left of the board: the left button brings them in, and there is no
// right button.
TEST_F(WideSidePanels, TheLeftButtonRevealsThePanelLeftOfTheBoard)
{
    OpenQuiet(2);
    EXPECT_EQ(screen->GetRightPanelButton(), nullptr);
    screen->ShowSideButtons();
    RunFor(0.6f);
    Tap(screen->GetLeftPanelButton());
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(ContainerX(), 0.0f);
    EXPECT_TRUE(screen->GetRightPanel()->IsContentShown());
    EXPECT_EQ(screen->GetShade()->_tag, _QNBoardScreen::kLeftSide);
}

TEST_F(WideSidePanels, TheLeftPanelStaysWhereItIsShownAlready)
{
    OpenQuiet(1);
    screen->OpenSidePanel(_QNBoardScreen::kLeftSide);
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(ContainerX(), 0.0f);
    EXPECT_FALSE(screen->GetShade()->_visible);
    screen->OpenSidePanel(_QNBoardScreen::kRightSide);
    RunFor(0.5f);
    EXPECT_FLOAT_EQ(ContainerX(), 692.0f - 822.0f);
    EXPECT_TRUE(screen->GetShade()->_visible);
}

}  // namespace

namespace {

// The close key opens the in-game menu, but not while an alert is up: the alert answers it.
TEST_F(SidePanels, TheCloseKeyOpensTheMenuUnlessAnAlertShows)
{
    OpenQuiet();
    manager->ShowMessageAlert("Title", "Text", "Cancel", "OK", nullptr, 0);
    manager->ShowNextAlert();
    ASSERT_NE(manager->GetAlert(), nullptr);
    EXPECT_FALSE(screen->OnKeyPress(kKeyClose));
    EXPECT_EQ(screen->GetIngameMenu()->GetParent(), nullptr);
    manager->ClearAlerts();
    EXPECT_TRUE(screen->OnKeyPress(kKeyClose));
    EXPECT_EQ(screen->GetIngameMenu()->GetParent(), screen);
    // Without a replay the shake key is the board's.
    EXPECT_FALSE(screen->OnKeyPress(kKeyShake));
}

}  // namespace

namespace {

// The players on the board's badges and on the left panel's plates.
class PanelPlates : public SidePanels
{
public:
    explicit PanelPlates(int width = 569) : SidePanels(width) {}

    _QNBoardStandard* Plate(int side) const
    {
        return side == 0 ? screen->GetLeftPanel()->GetFirstPlate() : screen->GetLeftPanel()->GetSecondPlate();
    }
    // Plates shown: on screen at full alpha, the badges hidden; else the other way round.
    void ExpectPlatesShown(bool shown)
    {
        _QNBoard* board = screen->GetBoard();
        EXPECT_EQ(board->IsPlatesMode(), shown);
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(side);
            EXPECT_EQ(Plate(side)->_visible, shown);
            if (shown)
            {
                EXPECT_FLOAT_EQ(Plate(side)->GetAlpha(), 255.0f);
            }
            if (_QNPlayerBadge* badge = board->GetBadge(side))
            {
                EXPECT_EQ(badge->_visible, !shown);
                if (!shown)
                {
                    EXPECT_FLOAT_EQ(badge->GetScaleX(), 1.0f);
                }
            }
        }
    }
};

// Arrangement 0: the board keeps its badges until the left panel comes in, and takes them back
// when it goes; the right panel leaves them alone.
TEST_F(PanelPlates, TheLeftPanelTakesThePlayersOverFromTheBadges)
{
    OpenQuiet();
    _QNBoard* board = screen->GetBoard();
    EXPECT_EQ(board->GetPlate(0), Plate(0));
    EXPECT_EQ(board->GetPlate(1), Plate(1));
    ASSERT_NE(board->GetBadge(0), nullptr);
    ASSERT_NE(board->GetBadge(1), nullptr);
    EXPECT_FALSE(board->IsPlatesMode());

    screen->OpenSidePanel(_QNBoardScreen::kLeftSide);
    RunFor(0.5f);
    ExpectPlatesShown(true);
    screen->CloseSidePanels();
    RunFor(0.5f);
    ExpectPlatesShown(false);

    screen->OpenSidePanel(_QNBoardScreen::kRightSide);
    RunFor(0.5f);
    EXPECT_FALSE(board->IsPlatesMode());
    screen->CloseSidePanels();
    RunFor(0.5f);

    // A drag far enough to bring the left panel in hands over too; let go short of it, it gives back.
    Drag(60.0f);
    EXPECT_TRUE(board->IsPlatesMode());
    Release(60.0f);
    RunFor(0.5f);
    ExpectPlatesShown(true);
    Tap(screen->GetShade());
    RunFor(0.5f);
    ExpectPlatesShown(false);
}

class WidePanelPlates : public PanelPlates, public ::testing::WithParamInterface<int>
{
public:
    WidePanelPlates() : PanelPlates(692) {}
};

// With the left panel shown beside the board the plates are the players for good: the badges
// are gone, and the panels coming and going change nothing.
TEST_P(WidePanelPlates, BesideTheBoardThePlatesAreThePlayers)
{
    OpenQuiet(GetParam());
    _QNBoard* board = screen->GetBoard();
    EXPECT_EQ(board->GetPlate(0), Plate(0));
    EXPECT_EQ(board->GetBadge(0), nullptr);
    EXPECT_EQ(board->GetBadge(1), nullptr);
    ExpectPlatesShown(true);
    screen->OpenSidePanel(GetParam() == 2 ? _QNBoardScreen::kLeftSide : _QNBoardScreen::kRightSide);
    RunFor(0.5f);
    ExpectPlatesShown(true);
    screen->CloseSidePanels();
    RunFor(0.5f);
    ExpectPlatesShown(true);
}

INSTANTIATE_TEST_SUITE_P(Arrangements, WidePanelPlates, ::testing::Values(1, 2));

// A checker lifted on the board: no drag of the panels begins anywhere while it is up, and the
// in-game menu and the side panels put it back before they cover the board.
class LiftedChecker : public SidePanels
{
public:
    // The match under way, side 0 to move 6-1 from the opening position.
    void PlayTheOpening()
    {
        OpenQuiet();
        g_QNConfig->_autoShake = true;
        bus->onPost = [](const fixtures::BusEntry& entry) {
            if (entry.id != kBusRoundStarted)
                return;
            _QNGameRound& round = *g_QNGame->GetMatch()->GetRound();
            round.GetDice(0).ClearPresets();
            round.GetDice(0).PushValue(6);
            round.GetDice(1).ClearPresets();
            round.GetDice(1).PushValue(1);
        };
        Match().Start();
        for (float t = 0.0f; t < 30.0f && bus->Count(kBusMovePrompt) == 0; t += kFrame)
            Step();
        bus->onPost = nullptr;
        ASSERT_GT(bus->Count(kBusMovePrompt), 0);
        ASSERT_EQ(Round().GetSideToMove(), 0);
        RunFor(1.5f);
    }
    // Side 0's top checker on its 13-point, selected by a tap.
    _QNBoardChip* Select()
    {
        _QNBoardChip* top = nullptr;
        for (_QNBoardChip* checker : screen->GetBoard()->GetCheckers())
            if (checker->_side == 0 && checker->GetPoint() == 12 &&
                (top == nullptr || checker->GetStackOffset() > top->GetStackOffset()))
                top = checker;
        if (top == nullptr)
            return nullptr;
        Tap(top);
        return top;
    }
    bool Lifted() const { return !screen->GetBoard()->GetPickedCheckers().empty(); }
};

TEST_F(LiftedChecker, KeepsThePanelsStillAndGoesBackBeforeMenusAndPanels)
{
    PlayTheOpening();
    _QNBoard* board = screen->GetBoard();
    ASSERT_FALSE(board->IsNearChecker(280.0f, 160.0f)) << "a spot away from the checkers";
    _QNBoardChip* checker = Select();
    ASSERT_NE(checker, nullptr);
    ASSERT_TRUE(checker->_picked);
    EXPECT_EQ(checker->_pickState, 2);

    // Even there a drag does not move the panels while a checker is lifted.
    EXPECT_TRUE(board->IsNearChecker(280.0f, 160.0f));
    Touch(kTouchBegan, 280.0f, 160.0f);
    Touch(kTouchMoved, 220.0f, 160.0f);
    EXPECT_FALSE(screen->IsDragging());
    EXPECT_FLOAT_EQ(ContainerX(), -97.0f);
    screen->ShowIngameMenu();
    EXPECT_FALSE(Lifted());
    Touch(kTouchEnded, 220.0f, 160.0f);
    RunFor(0.5f);
    EXPECT_EQ(screen->GetIngameMenu()->GetParent(), screen);
    screen->GetIngameMenu()->Close();
    RunFor(0.5f);

    ASSERT_EQ(Select(), checker);
    ASSERT_TRUE(Lifted());
    screen->OpenSidePanel(_QNBoardScreen::kRightSide);
    EXPECT_FALSE(Lifted());
    RunFor(0.5f);
    // Nothing was moved: the checker is back on its point.
    EXPECT_EQ(checker->GetPoint(), 12);
    EXPECT_TRUE(Match().GetEventQueue().GetPending().empty());
}

}  // namespace

/*
 * Builds a headless phone or tablet board and checks where its parts sit and how they answer to
 * the match, the options and direct calls. Match fields that shape the board, such as the variant,
 * skin or time limit, are set before MakeBoard, while a finished board picks up changes through
 * calls such as ApplyCheckerSkins or UpdateCubeLook. Places reached by animation are read after
 * Run has stepped enough frames. Expected numbers are in the units of the device's layout, so
 * phone and tablet differ. The last test looks up the dice roll pictures by name in a loaded
 * atlas.
 */
#include "BoardScene.h"

#include "QNBoardCubeBet.h"
#include "QNBoardDice.h"
#include "QNDoublingCube.h"
#include "QNGUIButton.h"
#include "QNGUISpriteAnimation.h"
#include "QNGUITextBox.h"
#include "QNGameRound.h"
#include "QNGreenButton.h"
#include "QNMoveLight.h"
#include "QNTurnTimer.h"
#include "QNVariant.h"

#include <cmath>

namespace {

using BoardView = PhoneBoard;

TEST_F(BoardView, ChildrenAndPlaces)
{
    MakeBoard();
    EXPECT_FLOAT_EQ(board->GetWidth(), 482);
    EXPECT_FLOAT_EQ(board->GetHeight(), 320);
    EXPECT_EQ(board->GetCheckers().size(), 30u);
    EXPECT_EQ(board->GetCustomHalf(0), nullptr);  // no board item
    EXPECT_EQ(board->GetCustomHalf(1), nullptr);
    EXPECT_EQ(board->GetStartButton(), nullptr);
    // Dice: default skins, placed inside their throw animations and turned.
    EXPECT_EQ(board->DiceContentId(0), 3001);
    EXPECT_EQ(board->DiceContentId(1), 3002);
    EXPECT_EQ(board->GetDie(0, 0)->GetImageName(), "dice_ivory.png");
    EXPECT_EQ(board->GetDie(1, 1)->GetImageName(), "dice_ebony.png");
    EXPECT_FLOAT_EQ(board->GetDie(0, 0)->GetX(), 247 + 49);
    EXPECT_FLOAT_EQ(board->GetDie(0, 0)->GetY(), 90 + 54);
    EXPECT_FLOAT_EQ(board->GetDie(1, 1)->GetX(), -17 + 253 - 101 - 38);
    EXPECT_FLOAT_EQ(board->GetDie(0, 0)->GetRotation(), -12.0f);
    EXPECT_FLOAT_EQ(board->GetDie(1, 1)->GetRotation(), -2.8f);
    EXPECT_EQ(board->GetThrowAnimation(0, 1)->GetNameFormat(), "roll_ivory_1_%d.png");
    // The cube hides at its place measured from the right edge.
    EXPECT_FALSE(board->GetCube()->_visible);
    // 42 is the cube's width and 18 half its height of 36, so the hidden cube waits with its left
    // edge at 440 and its top at 143. Y is already the resting height; the entrance changes X.
    EXPECT_FLOAT_EQ(board->GetCube()->GetX(), 482 - 42 - (21 - 21));
    EXPECT_FLOAT_EQ(board->GetCube()->GetY(), 161 - 18);
    // Numbers of skin 1 centred on their columns.
    const _QNGUITextBox* one = board->GetNumber(0);
    EXPECT_FLOAT_EQ(one->GetOwnColor().r, 92);
    EXPECT_FLOAT_EQ(one->GetOwnColor().a, 200);
    // Compares centres, as the box width depends on the text: point 0's column starts at 408 and a
    // checker is 30 wide, which gives 423.
    EXPECT_NEAR(one->GetX() + one->GetWidth() / 2.0f, 408 + 15, 1.0f);
    EXPECT_FLOAT_EQ(one->GetY() + one->GetHeight(), 320 - 6);
    const _QNGUITextBox* thirteen = board->GetNumber(12);
    EXPECT_FLOAT_EQ(thirteen->GetY(), 6);
    EXPECT_FALSE(board->GetNumbersLayer()->_visible);  // "FieldsNumeration" is off by default
}

TEST_F(BoardView, DiceItemsTheCatalogDoesNotKnowFallBack)
{
    match->_diceItems[0] = 2;    // 3002: known, the dark dice
    match->_diceItems[1] = 777;  // 3777: unknown
    MakeBoard();
    EXPECT_EQ(board->DiceContentId(0), 3002);
    EXPECT_EQ(board->DiceContentId(1), 3002);
    // DiceContentId reads the match at the time of the call, so the board is not rebuilt here. The
    // fallback depends on the side: 3001 for side 0, 3002 for side 1.
    match->_diceItems[1] = 999;
    EXPECT_EQ(board->DiceContentId(1), 3002);
    match->_diceItems[0] = 0;
    EXPECT_EQ(board->DiceContentId(0), 3001);
}

TEST_F(BoardView, EditorButtonsOnlyForFreeStyleOrTheEditor)
{
    // The default variant leaves these buttons null, so the variant has to be in place before the
    // board is built.
    match->_variant = _QNVariant::FreeStyle;
    MakeBoard();
    ASSERT_NE(board->GetStartButton(), nullptr);
    ASSERT_NE(board->GetEditButton(), nullptr);
    EXPECT_FALSE(board->GetStartButton()->_visible);
    EXPECT_TRUE(board->GetDie(0, 0)->_touchable);
}

TEST_F(BoardView, MarkersTakeThePlaceOfTheirNumbers)
{
    MakeBoard();
    board->ShowMovableMarkers({0, 5, 24}, 1);  // side 1's numbering: points 23 and 18, and the bar
    for (int i = 0; i < 25; ++i) {
        const bool shown = i == 23 || i == 18 || i == 24;
        EXPECT_EQ(board->GetMarker(i)->_visible, shown) << i;
        // The bar, index 24, has a marker but no number, so the number check stops at 23.
        if (i < 24) {
            EXPECT_EQ(board->GetNumber(i)->_visible, !shown) << i;
        }
    }
    // Side 1's bar stack lies in the lower half of the board, and the bar marker is laid out from
    // the bottom to match.
    EXPECT_NE(board->GetMarker(24)->GetLayoutFlags() & kLayoutBottom, 0);
    // An empty list clears the earlier markers and brings their numbers back.
    board->ShowMovableMarkers({}, 0);
    for (int i = 0; i < 24; ++i) {
        EXPECT_FALSE(board->GetMarker(i)->_visible);
        EXPECT_TRUE(board->GetNumber(i)->_visible);
    }
}

TEST_F(BoardView, CheckerSkinsFollowTheInvertOption)
{
    MakeBoard();
    // Checkers 0 to 14 belong to side 0 and 15 to 29 to side 1, so these are the first of each.
    // They show their edge picture because a new board keeps them in the trays.
    EXPECT_EQ(board->GetCheckers()[0]->GetImageName(), "chipw1_side.png");
    EXPECT_EQ(board->GetCheckers()[15]->GetImageName(), "chipb1_side.png");
    options->_invertCheckers = 1;
    board->ApplyCheckerSkins();
    EXPECT_EQ(board->GetCheckers()[0]->GetImageName(), "chipb1_side.png");
    EXPECT_EQ(board->GetCheckers()[15]->GetImageName(), "chipw1_side.png");
}

TEST_F(BoardView, UnknownSkinShowsTheFirstStyle)
{
    match->_boardSkin = 9;
    MakeBoard();
    // The board reports the style it really shows, not the number 9 asked for.
    EXPECT_EQ(board->GetSkin(), 1);
    EXPECT_EQ(board->GetStyle()._id, 1);
}

TEST_F(BoardView, CubeComesInAndLeaves)
{
    MakeBoard();
    board->ShowCube();
    EXPECT_TRUE(board->GetCube()->_visible);
    EXPECT_TRUE(board->IsCubeShown());
    // 1.1 s is 66 frames, enough for the entrance to finish; the margins are exact only at rest.
    Run(1.1f);
    EXPECT_FLOAT_EQ(board->GetCube()->GetMarginX(), 0.0f);
    EXPECT_FLOAT_EQ(board->GetCube()->GetMarginY(), 143.0f);
    board->HideCube();
    Run(1.1f);
    EXPECT_FALSE(board->GetCube()->_visible);
    EXPECT_FALSE(board->IsCubeShown());
}

TEST_F(BoardView, CubeLookFollowsTheDoublingRestriction)
{
    // The round must exist before its cube is fetched. The reference below stays in use to the end
    // of the test, so no other round may be started in between.
    match->NewRound();
    MakeBoard();
    board->ShowCube();
    _QNDoublingCube& cube = match->GetRound()->GetCube();
    struct Case {
        int value, lastDoubler;
        float alpha;
    };
    // Side 0 just doubled (restriction 3) or the cube is at 64 (5): dimmed; otherwise it is not
    // side 0's moment to double yet (1): full.
    for (const Case& c : {Case{2, 0, 170}, {64, 2, 170}, {4, 1, 255}}) {
        cube._value = c.value;
        cube._lastDoubler = c.lastDoubler;
        board->UpdateCubeLook();
        EXPECT_FLOAT_EQ(board->GetCube()->GetAlpha(), c.alpha) << c.value << " " << c.lastDoubler;
    }
    cube._offered = true;
    board->UpdateCubeLook();
    EXPECT_TRUE(board->GetCube()->IsPulsing());
    cube._offered = false;
    board->UpdateCubeLook();
    EXPECT_FALSE(board->GetCube()->IsPulsing());
    match->_replay = true;  // a replay leaves the look alone
    // Side 0 as last doubler would dim the cube to 170, as in the first case. The 255 left by the
    // last case shows that the update did nothing.
    cube._lastDoubler = 0;
    board->UpdateCubeLook();
    EXPECT_FLOAT_EQ(board->GetCube()->GetAlpha(), 255);
}

TEST_F(BoardView, TurnTimerOnlyWithATimeLimit)
{
    MakeBoard();
    EXPECT_EQ(board->GetTurnTimer(), nullptr);
    // MakeBoard overwrites the pointer, so the old board is detached and deleted first; otherwise
    // it would stay in the scene beside the new one.
    board->RemoveFromParent();
    delete board;
    match->_mode = 3;  // online, 20 s a move
    match->_timePerMove = 20;
    MakeBoard();
    _QNTurnTimer* timer = board->GetTurnTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->_visible);
    EXPECT_FLOAT_EQ(timer->GetScaleX(), 0.55f);
    // The centre is compared because it stays meaningful whatever size the timer has.
    EXPECT_NEAR(timer->GetX() + timer->GetWidth() / 2.0f, 20.0f, 0.5f);
    EXPECT_NEAR(timer->GetY() + timer->GetHeight() / 2.0f, 163.0f, 0.5f);
}

using TabletView = TabletBoard;

// The tablet cube shows who owns it; the phone's never moves with its owner.
TEST_F(TabletView, CubeShiftsWithItsOwner)
{
    match->_variant = _QNVariant::Backgammon;
    match->NewRound();
    ASSERT_NE(match->GetRound(), nullptr);
    MakeBoard();
    struct Case {
        int owner;
        float y;
    };
    // Owner 2 is neither side and gives the middle place, 385 - 36 = 349. Side 1 moves the cube
    // down to 387 and side 0 up to 309; the two shifts, 38 and 40, are not equal.
    for (const Case& c : {Case{2, 385 - 36}, {1, 385 - 36 + 38}, {0, 385 - 36 - 40}}) {
        match->GetRound()->GetCube()._lastDoubler = c.owner;
        // From the second case on the cube is already shown, so this also checks that a repeated
        // ShowCube takes it to the new owner's place.
        board->ShowCube();
        Run(1.1f);
        EXPECT_FLOAT_EQ(board->GetCube()->GetMarginY(), c.y) << c.owner;
    }
}

TEST_F(BoardView, PhoneCubeStaysPut)
{
    match->_variant = _QNVariant::Backgammon;
    match->NewRound();
    MakeBoard();
    // The same owner shifts the tablet cube by 38; here the height must stay 143.
    match->GetRound()->GetCube()._lastDoubler = 1;
    board->ShowCube();
    Run(1.1f);
    EXPECT_FLOAT_EQ(board->GetCube()->GetMarginY(), 143.0f);
}

} // namespace

namespace {

// Every roll frame the default dice name is in the packed atlas of the device.
TEST_F(BoardView, RollFramesOfTheDefaultDiceArePacked)
{
    host->Textures().LoadAtlas("atlas_dice~2x~phone.xml", 1);
    MakeBoard();
    _QNGUIImage probe;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < 2; ++k) {
            const std::string format = board->GetThrowAnimation(side, k)->GetNameFormat();
            // Cutting six characters turns "roll_ivory_1_%d.png" into "roll_ivory_1_", and frame 7
            // then becomes "roll_ivory_1_7.png".
            const std::string stem = format.substr(0, format.size() - 6);  // without "%d.png"
            // Frames count from 0 to 35, so two sides with two dice each make 144 lookups. A name
            // the atlas lacks leaves the probe without a sprite.
            for (int frame = 0; frame < 36; ++frame) {
                probe.SetImage((stem + std::to_string(frame) + ".png").c_str());
                EXPECT_NE(probe.GetSprite(), nullptr) << stem << frame;
            }
        }
}

} // namespace

// The players on the board: its badges, the screen's plates in their place, the side to move
// standing out, and phrases and emotes reaching whichever shows the player.

#include "TouchScene.h"

#include "QNBoardStandard.h"
#include "QNCloud.h"
#include "QNGUIButton.h"
#include "QNPlayerBadge.h"
#include "QNSelectPhoto.h"
#include "QNTurnTimer.h"

#include <cmath>

namespace {

class Players : public TouchScene
{
protected:
    // A computer match and its board at rest; with a time limit the match is taken for an online
    // one, the only kind with turn timers.
    void Game(bool timeLimit = false)
    {
        NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, 3);
        if (timeLimit) {
            Match()._mode = _QNGameMode::Online;
            Match()._timePerMove = 30;
        }
        MakeBoard();
        board->ShowPosition(Match().GetRound()->GetPosition());
        Run(1.0f);
    }
    // The screen's plates, standing where a side panel would hold them.
    void MakePlates()
    {
        for (int side = 0; side < 2; ++side) {
            plates[side] = new _QNBoardStandard();
            plates[side]->SetPlayer(side, Match().PlayerOfSide(side), Match()._mode, false);
            plates[side]->SetScale(0.6f);
            plates[side]->SetCenter(530.0f, side == 0 ? 240.0f : 80.0f);
            plates[side]->_visible = false;
            gui.Append(plates[side], kLayerScreen);
        }
    }
    _QNBoardStandard* plates[2] = {nullptr, nullptr};
};

TEST_F(Players, BadgesSlideInAndOutAtTheBoardEdges)
{
    Game();
    for (int side = 0; side < 2; ++side) {
        _QNPlayerBadge* badge = board->GetBadge(side);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->GetPlayer(), Match().PlayerOfSide(side));
        EXPECT_FALSE(badge->_visible);
        EXPECT_FLOAT_EQ(badge->GetMarginY(), -badge->GetHeight());
    }
    board->ShowBadges(true);
    Run(0.4f);
    for (int side = 0; side < 2; ++side) {
        const _QNPlayerBadge* badge = board->GetBadge(side);
        EXPECT_TRUE(badge->_visible);
        EXPECT_FLOAT_EQ(badge->GetMarginX(), 8.0f - 9.0f);
        EXPECT_FLOAT_EQ(badge->GetMarginY(), -12.0f);
    }
    // Side 0's badge hangs over the lower edge, side 1's over the upper one.
    EXPECT_FLOAT_EQ(board->GetBadge(0)->GetY() + board->GetBadge(0)->GetHeight(), 320.0f + 12.0f);
    EXPECT_FLOAT_EQ(board->GetBadge(1)->GetY(), -12.0f);
    board->ShowBadges(false);
    Run(0.4f);
    for (int side = 0; side < 2; ++side) {
        EXPECT_FALSE(board->GetBadge(side)->_visible);
        EXPECT_FLOAT_EQ(board->GetBadge(side)->GetMarginY(), -board->GetBadge(side)->GetHeight());
    }
}

TEST_F(Players, TheSideToMoveStandsOutAndTheEndTurnButtonGoesToItsHalf)
{
    Game();
    MakePlates();
    board->SetPlates(plates, false);
    const _QNGUIButton* endTurn = board->GetEndTurnButton();
    for (int side : {1, 0}) {
        SCOPED_TRACE(side);
        board->HighlightSide(side);
        for (int s = 0; s < 2; ++s) {
            EXPECT_EQ(plates[s]->IsActive(), s == side);
            EXPECT_EQ(board->GetBadge(s)->_tag, s == side ? 1 : 0);
        }
        const _QNGUIButton* throwButton = board->GetThrowButton(side);
        EXPECT_FLOAT_EQ(endTurn->GetX(), throwButton->GetX());
        EXPECT_FLOAT_EQ(endTurn->GetY(), throwButton->GetY());
    }
    const float x = endTurn->GetX();
    board->HighlightSide(2);
    for (int s = 0; s < 2; ++s) {
        EXPECT_FALSE(plates[s]->IsActive());
        EXPECT_EQ(board->GetBadge(s)->_tag, 0);
    }
    EXPECT_FLOAT_EQ(endTurn->GetX(), x);
}

TEST_F(Players, SidePanelsTakeTheBadgesAndTimerForGood)
{
    Game(true);
    ASSERT_NE(board->GetTurnTimer(), nullptr);
    MakePlates();
    board->SetPlates(plates, true);
    EXPECT_EQ(board->GetBadge(0), nullptr);
    EXPECT_EQ(board->GetBadge(1), nullptr);
    EXPECT_EQ(board->GetTurnTimer(), nullptr);
    EXPECT_TRUE(board->IsPlatesMode());
    for (_QNBoardStandard* plate : plates)
        EXPECT_NE(plate->GetTurnTimer(), nullptr) << "a time limit gives each plate its ring";
    board->SetPlatesShown(false, false);
    board->SetPlatesShown(true, true);
    EXPECT_TRUE(board->IsPlatesMode());
    EXPECT_FALSE(plates[0]->_visible);
    // Nothing of the badges is left to show.
    board->ShowBadges(true);
    board->HighlightSide(0);
    board->ShowPhrase(1, "Hello");
    Run(0.5f);
    EXPECT_TRUE(plates[0]->IsActive());
    EXPECT_TRUE(plates[1]->GetBubble() != nullptr && plates[1]->GetBubble()->_visible);
}

TEST_F(Players, PlatesAndBadgesTakeTurns)
{
    Game(true);
    MakePlates();
    board->SetPlates(plates, false);
    EXPECT_NE(plates[0]->GetTurnTimer(), nullptr);
    EXPECT_NE(board->GetTurnTimer(), nullptr) << "without side panels the board keeps its own timer";
    board->ShowBadges(true);
    Run(0.4f);
    // Nothing changes without both plates or when the mode stays.
    board->SetPlatesShown(false, true);
    EXPECT_TRUE(board->GetBadge(0)->_visible);

    // At once: the plates show, the badges and the board's timer hide.
    board->GetTurnTimer()->_visible = true;
    board->SetPlatesShown(true, false);
    EXPECT_TRUE(board->IsPlatesMode());
    for (int side = 0; side < 2; ++side) {
        EXPECT_TRUE(plates[side]->_visible);
        EXPECT_FALSE(board->GetBadge(side)->_visible);
    }
    EXPECT_FALSE(board->GetTurnTimer()->_visible);

    // Back to the badges, animated: the plates fade away, the badges come back to their places.
    board->SetPlatesShown(false, true);
    Run(0.3f);
    for (int side = 0; side < 2; ++side) {
        EXPECT_FALSE(plates[side]->_visible);
        EXPECT_TRUE(board->GetBadge(side)->_visible);
        EXPECT_FLOAT_EQ(board->GetBadge(side)->GetMarginY(), -12.0f);
        EXPECT_FLOAT_EQ(board->GetBadge(side)->GetScaleX(), 1.0f);
    }

    // To the plates, animated: each badge grows into its plate's photo and hands over.
    board->SetPlatesShown(true, true);
    Run(0.1f);
    EXPECT_TRUE(board->GetBadge(1)->_visible);
    Run(0.2f);
    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        const _QNPlayerBadge* badge = board->GetBadge(side);
        EXPECT_FALSE(badge->_visible);
        EXPECT_FLOAT_EQ(badge->GetScaleX(), 2.5f);
        EXPECT_TRUE(plates[side]->_visible);
        EXPECT_FLOAT_EQ(plates[side]->GetAlpha(), 255.0f);
        const _QNPoint photo = Centre(plates[side]->GetPhoto());
        const _QNPoint centre = Centre(badge);
        EXPECT_NEAR(centre.x, photo.x, 0.5f);
        EXPECT_NEAR(centre.y, photo.y + (side == 0 ? 10.0f : -10.0f), 0.5f);
    }
}

TEST_F(Players, PhrasesAndEmotesGoWhereThePlayerShows)
{
    Game();
    board->ShowBadges(true);
    Run(0.4f);
    board->ShowPhrase(1, "Good luck");
    board->ShowEmote(0, 999999);  // no such emote: nothing
    Run(0.5f);
    ASSERT_NE(board->GetBadge(1)->GetBubble(), nullptr);
    EXPECT_TRUE(board->GetBadge(1)->GetBubble()->_visible);
    EXPECT_EQ(board->GetBadge(0)->GetBubble(), nullptr);

    // In plates mode the plates speak.
    MakePlates();
    board->SetPlates(plates, false);
    board->SetPlatesShown(true, false);
    board->ShowPhrase(0, "Well played");
    board->ShowEmote(1, 4001);
    Run(0.5f);
    ASSERT_NE(plates[0]->GetBubble(), nullptr);
    EXPECT_TRUE(plates[0]->GetBubble()->_visible);
    ASSERT_NE(plates[1]->GetBubble(), nullptr);
    EXPECT_TRUE(plates[1]->GetBubble()->_visible);
    EXPECT_EQ(board->GetBadge(0)->GetBubble(), nullptr);
    board->ShowPhrase(2, "nobody's");
}

// The board at the start with both badges in, side 0 to move, side 1 speaking and side 0's new
// score on its badge.
TEST_F(Players, BadgesOnTheBoardLookRight)
{
    Game();
    board->ShowBadges(true);
    Run(0.4f);
    board->HighlightSide(0);
    board->GetBadge(0)->SetCounter(3);
    board->ShowPhrase(1, "Good luck!");
    Run(1.0f);
    // The pulse of the side to move is put back so the picture does not depend on its phase.
    board->GetBadge(0)->GetFlag()->StopPulse();
    Step(0.0f);
    host->Render().Clear(0, 0, 0, 1);
    gui.Draw();
    EXPECT_TRUE(host->Matches("Game/Touch", "board_badges_phone"));
}

} // namespace

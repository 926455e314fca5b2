// A recorded match replayed on the board: faster replays raise the dice sounds' pitch, and a seek
// applies everything in one step, silently, leaving the board as the round's state says.

#include "BoardEventsScene.h"

#include "QNBoardChip.h"
#include "QNBoardCubeBet.h"
#include "QNGUIButton.h"
#include "QNGUISpriteAnimation.h"
#include "QNGameMode.h"
#include "QNTurnStep.h"
#include "QNVariant.h"

#include <map>

namespace {

struct Replays : BoardEventsScene {
    // A computer-against-computer match of three points, played out without a board: the archive
    // the replays read.
    void RecordMatch()
    {
        g_QNConfig->_trainingVariant = _QNVariant::Backgammon;
        g_QNConfig->_matchLength = 3;
        ASSERT_NE(CreateGame(_QNGameMode::ComputerOnly, nullptr, false), nullptr);
        g_QNGameTime->timeScale = 0.25f;
        g_QNGame->GetMatch()->Start();
        for (int frame = 0; frame < 400000 && !g_QNGame->GetMatch()->_finished; ++frame) {
            PlatformAdvanceVirtualClock(0.05f);
            g_QNGame->Update();
            timers.Update(0.05f);
        }
        ASSERT_TRUE(g_QNGame->GetMatch()->_finished);
        DestroyGame();
    }

    // The board as the round's state has it after a seek.
    void ExpectBoardFollowsTheRound()
    {
        const _QNGameRound& round = Round();
        _QNBoardPosition position = round.GetPosition();
        position.SetPerspective(0);
        for (int side = 0; side < 2; ++side) {
            std::map<int, int> shown, expected;
            for (const _QNBoardChip* checker : board->GetCheckers())
                if (checker->GetSide() == side) {
                    ++shown[checker->GetPoint()];
                    EXPECT_FALSE(checker->IsMoving());
                    const _QNPoint anchor = GetPointAnchor(side, checker->GetPoint(), checker->GetStackOffset());
                    EXPECT_FLOAT_EQ(checker->GetMarginX(), anchor.x);
                    EXPECT_FLOAT_EQ(checker->GetMarginY(), anchor.y);
                }
            for (int point = 0; point < 24; ++point)
                if (position.GetChips(side, point) > 0)
                    expected[point] = position.GetChips(side, point);
            if (position.GetBar(side) > 0)
                expected[kBoardBar] = position.GetBar(side);
            if (position.GetBorneOff(side) > 0)
                expected[kBoardTray] = position.GetBorneOff(side);
            EXPECT_EQ(shown, expected) << "side " << side;
        }
        // A replay is watched: no button and no marker.
        for (int side = 0; side < 2; ++side)
            EXPECT_FALSE(board->GetThrowButton(side)->_visible);
        EXPECT_FALSE(board->GetUndoButton()->_visible);
        EXPECT_FALSE(board->GetEndTurnButton()->_visible);
        for (int i = 0; i < 25; ++i)
            EXPECT_FALSE(board->GetMarker(i)->_visible) << i;
        // The cube shows the round's value wherever doubling is allowed.
        EXPECT_EQ(board->GetCube()->_visible, match->IsDoublingAllowed());
        if (match->IsDoublingAllowed()) {
            EXPECT_EQ(board->GetCube()->_tag, round.GetCube()._lastDoubler);
        }
        // The dice of a turn whose throw is known show it; between turns every die is hidden.
        const int mover = round.GetSideToMove();
        const bool thrown = round.GetState() == _QNRoundState::Playing && (mover == 0 || mover == 1) &&
                            round.GetTurnStep() >= _QNTurnStep::MovesKnown && round.GetTurnStep() < _QNTurnStep::Ending;
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 2; ++k) {
                const _QNBoardDice* die = board->GetDie(side, k);
                if (thrown && side == mover) {
                    EXPECT_GT(die->GetAlpha(), 0.0f) << side << k;
                } else if (round.GetState() == _QNRoundState::Playing) {
                    EXPECT_FLOAT_EQ(die->GetAlpha(), 0.0f) << side << k;
                }
                EXPECT_FALSE(board->GetThrowAnimation(side, k)->_visible);
            }
    }
};

TEST_F(Replays, FourTimesFasterRaisesTheDicePitchAndASeekIsSilent)
{
    RecordMatch();
    ASSERT_NE(OpenReplay(_QNGameMode::ComputerOnly, "", 0.0f), nullptr);
    match = g_QNGame->GetMatch();
    MakeBoard();
    g_QNGameTime->timeScale = 0.25f;
    match->Start();
    auto played = [&](const char* prefix) {
        for (const BoardSoundCall& call : sounds)
            if (call.name.rfind(prefix, 0) == 0)
                return &call;
        return static_cast<const BoardSoundCall*>(nullptr);
    };
    ASSERT_TRUE(RunUntil([&] { return played("dice_single_") != nullptr && played("dice_pair_") != nullptr; }, 60.0f));
    EXPECT_FLOAT_EQ(played("dice_single_")->rate, 5.0f);
    EXPECT_FLOAT_EQ(played("dice_pair_")->rate, 5.0f);

    for (float fraction : {0.5f, 0.27f, 0.81f}) {
        SCOPED_TRACE(fraction);
        RunFor(0.5f);
        manager->DestroyToasts();
        sounds.clear();
        // The replay toolbar's seek: the restart first, then the record read again up to the point.
        eventBus.Post(kEventReplaySeek, nullptr);
        g_QNGame->SeekReplay(fraction);
        ASSERT_NE(g_QNGame, nullptr);
        match = g_QNGame->GetMatch();
        EXPECT_TRUE(sounds.empty()) << sounds.front().name;
        EXPECT_TRUE(Toasts().empty());
        Step();
        EXPECT_EQ(board->GetMatch(), match);
        EXPECT_TRUE(board->GetMessageLine() == nullptr || !board->GetMessageLine()->_visible);
        ExpectBoardFollowsTheRound();
    }
    EXPECT_TRUE(services.reports.empty());
}

} // namespace

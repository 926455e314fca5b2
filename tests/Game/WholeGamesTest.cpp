/*
 * Plays 500 seeded random games of each of six variants and checks the board after every applied
 * event and the result at the end. PlayGame picks one legal sequence per turn and sends it move by
 * move; each Pump hands the applied events to the `check` lambda, which tests the position and
 * records ended turns. GameTally adds up outcomes over the games, so the test can also demand that
 * the rarer ends and shut-out turns did occur. A failing game stops the run and reports the
 * variant and seed that replay it.
 */
#include "RoundDriver.h"

#include "QNChipMoveEvent.h"
#include "QNEndTurnEvent.h"

#include <gtest/gtest.h>

#include <random>

using fixtures::RoundDriver;

namespace {

// Turns a copy to the side's view, so the position being checked keeps its own perspective.
int Pips(const _QNBoardPosition& position, int side)
{
    _QNBoardPosition view = position;
    view.SetPerspective(side);
    return view.GetMyPips();
}

// `kinds` is indexed by _QNWinKind, and a game is counted only after all its checks have passed.
struct GameTally {
    int games = 0;
    int kinds[3] = {0, 0, 0};
    int noMoveTurns = 0;
};

// Plays one whole game from the opening roll with random dice and random legal sequences, one
// move per event, checking the position after every applied event.
void PlayGame(int variant, uint32_t seed, GameTally& tally)
{
    RoundDriver driver(variant, seed);
    // The choices have their own generator derived from the seed, so the same seed repeats the
    // same picks.
    std::mt19937 choice(seed ^ 0x5bd1e995u);
    _QNBoardPosition last = driver.round->GetPosition();
    std::vector<std::pair<int, int>> turnEnds; // (side, end code) of every end-turn event applied

    // An ASSERT in here leaves only the lambda, which is why the turn loop asks for fatal failures
    // after each Pump.
    const auto check = [&](_QNBaseGameEvent& event) {
        const _QNBoardPosition& p = driver.round->GetPosition();
        for (int side = 0; side < 2; ++side) {
            // Bar, borne off and the 24 points must add up to 15: for example 2 on the bar, 3 off
            // and 10 on the points.
            int total = p.GetBar(side) + p.GetBorneOff(side);
            for (int i = 0; i < 24; ++i) {
                ASSERT_GE(p.GetChips(side, i), 0);
                total += p.GetChips(side, i);
            }
            ASSERT_EQ(total, 15) << "side " << side;
            // Pips only go down, except for a side that was just hit.
            if (Pips(p, side) > Pips(last, side)) {
                // The bar must have grown since the previous event; a checker that was already
                // waiting there does not explain a rise in pips.
                ASSERT_GT(p.GetBar(side), last.GetBar(side)) << "side " << side;
            }
            ASSERT_GE(p.GetBorneOff(side), last.GetBorneOff(side));
        }
        for (int i = 0; i < 24; ++i) {
            ASSERT_FALSE(p.GetChips(0, i) > 0 && p.GetChips(1, i) > 0) << "point " << i;
        }
        // These variants have no hitting, so nothing may ever stand on the bar.
        if (_QNVariant::IsNardeLike(variant)) {
            ASSERT_EQ(p.GetBar(0) + p.GetBar(1), 0);
        }
        ASSERT_TRUE(driver.round->errors.empty()) << driver.round->errors.front();
        if (event._kind == _QNGameEventKind::EndTurn) {
            const auto& end = static_cast<_QNEndTurnEvent&>(event);
            turnEnds.emplace_back(end._side, end._endCode);
            tally.noMoveTurns += end._endCode == _QNEndTurnCode::NoMove;
        }
        // Updated last, so the comparisons above run against the position left by the previous
        // event.
        last = p;
    };

    driver.round->MakeOpeningRoll();
    driver.Pump(check);
    for (int turn = 0; driver.round->GetState() != _QNRoundState::ResultSet; ++turn) {
        // Turns a game that never finishes into a failure instead of a hang.
        ASSERT_LT(turn, 2000) << "the game does not end";
        ASSERT_EQ(driver.round->GetState(), _QNRoundState::Playing);
        ASSERT_EQ(driver.round->GetTurnStep(), _QNTurnStep::MovesKnown);
        const int side = driver.round->GetSideToMove();
        ASSERT_TRUE(side == 0 || side == 1);
        const auto& sequences = driver.round->GetMoveSequences();
        ASSERT_FALSE(sequences.empty());
        // Copied, because `sequences` may refer to the round's own list and the moves below
        // advance the round. The emptiness check above also keeps the modulo from dividing by
        // zero.
        const _QNMoveList sequence = sequences[choice() % sequences.size()];
        // One Pump can record more than this turn's end, since shut-out turns may follow it. With
        // 6 ends before, entry 6 must be this side's Moved, and later entries may be NoMove.
        const size_t endsBefore = turnEnds.size();
        for (int k = 0; k < sequence.Size(); ++k) {
            ASSERT_EQ(driver.round->GetSideToMove(), side) << "the turn ended before its sequence";
            driver.round->MakeChipMoveEvent(side, sequence[k]);
            driver.Pump(check);
            if (testing::Test::HasFatalFailure())
                return;
        }
        ASSERT_GT(turnEnds.size(), endsBefore) << "the turn did not end";
        ASSERT_EQ(turnEnds[endsBefore], std::make_pair(side, int{_QNEndTurnCode::Moved}));
    }

    // The winner bore off everything; the kind and points follow the loser's checkers and the table.
    const _QNRound& round = *driver.round;
    const int winner = round.GetWinner();
    ASSERT_TRUE(winner == 0 || winner == 1);
    const _QNBoardPosition& p = round.GetPosition();
    ASSERT_EQ(p.GetBorneOff(winner), 15);
    ASSERT_EQ(round.GetFinishReason(), _QNFinishReason::PlayedOut);
    const int loser = 1 - winner;
    int kind = _QNWinKind::Gammon;
    if (p.GetBorneOff(loser) > 0) {
        kind = _QNWinKind::Regular;
    } else if (variant == _QNVariant::Backgammon || variant == _QNVariant::Nackgammon || variant == _QNVariant::OldEnglish) {
        // A loser with nothing borne off loses a backgammon if a checker is on the bar or on the
        // first six points seen from the winner's side; otherwise the gammon stands.
        _QNBoardPosition view = p;
        view.SetPerspective(winner);
        bool back = view.GetOpponentBar() > 0;
        for (int i = 0; i < 6; ++i)
            back = back || view.GetOpponentChips(i) > 0;
        if (back)
            kind = _QNWinKind::Backgammon;
    }
    ASSERT_EQ(round.GetWinKindResult(), kind);
    // The row is the variant and the column the win kind, so the values of both enums have to
    // match this layout. Row 3 gives 1 point whatever the kind.
    static constexpr int kPoints[6][3] = {{1, 2, 1}, {1, 2, 3}, {1, 2, 3}, {1, 1, 1}, {1, 2, 1}, {1, 2, 1}};
    ASSERT_EQ(round.GetWinPoints(), kPoints[variant][kind]);
    ++tally.games;
    ++tally.kinds[kind];
}

} // namespace

class WholeGames : public testing::TestWithParam<int>
{
};

TEST_P(WholeGames, RandomGamesKeepTheInvariants)
{
    const int variant = GetParam();
    GameTally tally;
    for (uint32_t game = 0; game < 500; ++game) {
        // Keeps the seed ranges of the variants apart: variant 0 starts at 1000003 and variant 1
        // at 2000006, with only 500 games each.
        const uint32_t seed = 1000003u * static_cast<uint32_t>(variant + 1) + game;
        PlayGame(variant, seed, tally);
        // An ASSERT in PlayGame returns only from PlayGame, so the loop has to stop here itself.
        if (HasFatalFailure()) {
            ADD_FAILURE() << "variant " << variant << " seed " << seed;
            return;
        }
    }
    EXPECT_EQ(tally.games, 500);
    // Random play reaches every kind of win the variant knows, and shut-out turns.
    EXPECT_GT(tally.kinds[_QNWinKind::Regular], 0);
    EXPECT_GT(tally.kinds[_QNWinKind::Gammon], 0);
    if (variant == _QNVariant::Backgammon || variant == _QNVariant::Nackgammon || variant == _QNVariant::OldEnglish) {
        EXPECT_GT(tally.kinds[_QNWinKind::Backgammon], 0);
    }
    EXPECT_GT(tally.noMoveTurns, 0);
}

// A variant added here also needs a row in kPoints, which has six.
INSTANTIATE_TEST_SUITE_P(Variants, WholeGames,
                         testing::Values(_QNVariant::Narde, _QNVariant::Backgammon, _QNVariant::Nackgammon,
                                         _QNVariant::OldEnglish, _QNVariant::Tavla, _QNVariant::Nardegammon));

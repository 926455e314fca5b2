#include "QNDefaultAIPlayer.h"
#include "QNMoveGenerator.h"
#include "QNRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kCheckers = 15;

// Starting positions in side 0's numbering: {index, side 0 count, side 1 count}.
_QNBoardPosition Initial(int variant)
{
    struct Stack
    {
        int index;
        int side0;
        int side1;
    };
    static const std::vector<Stack> narde = {{23, 15, 0}, {11, 0, 15}};
    static const std::vector<Stack> backgammon = {{0, 0, 2}, {5, 5, 0}, {7, 3, 0}, {11, 0, 5},
                                                  {12, 5, 0}, {16, 0, 3}, {18, 0, 5}, {23, 2, 0}};
    static const std::vector<Stack> nackgammon = {{0, 0, 2}, {1, 0, 2}, {5, 4, 0}, {7, 3, 0}, {11, 0, 4},
                                                  {12, 4, 0}, {16, 0, 3}, {18, 0, 4}, {22, 2, 0}, {23, 2, 0}};
    const std::vector<Stack>& stacks = (variant == 0 || variant == 5) ? narde : variant == 2 ? nackgammon : backgammon;
    _QNBoardPosition p;
    p.SetVariant(variant);
    for (const Stack& s : stacks) {
        p.SetChips(0, s.index, s.side0);
        p.SetChips(1, s.index, s.side1);
    }
    return p;
}

std::string CheckInvariants(const _QNBoardPosition& p)
{
    for (int side = 0; side < 2; ++side) {
        int total = p.GetBar(side) + p.GetBorneOff(side);
        for (int i = 0; i < 24; ++i) {
            if (p.GetChips(side, i) < 0)
                return "negative count";
            total += p.GetChips(side, i);
        }
        if (total != kCheckers)
            return "side " + std::to_string(side) + " has " + std::to_string(total) + " checkers";
        if ((p.GetVariant() == 0 || p.GetVariant() == 5) && p.GetBar(side) != 0)
            return "a checker on the bar in a Narde variant";
    }
    for (int i = 0; i < 24; ++i)
        if (p.GetChips(0, i) > 0 && p.GetChips(1, i) > 0)
            return "point " + std::to_string(i) + " held by both sides";
    return {};
}

struct Outcome
{
    int winner = -1;
    int turns = 0;
    int cube = 1;
    bool declined = false;
};

int ThrowDie(_QNRandom& dice)
{
    return static_cast<int>(dice.Next() % 6u) + 1;
}

// One game between two computer players on the rules core, every turn checked. The cube is used in
// the variants that play with one.
Outcome Play(int variant, _QNDefaultAIPlayer* players[2], _QNRandom& dice)
{
    const bool cube = variant == 1 || variant == 2 || variant == 5;
    Outcome out;
    _QNBoardPosition position = Initial(variant);
    int a, b;
    do {
        a = ThrowDie(dice);
        b = ThrowDie(dice);
    } while (a == b);
    int side = a > b ? 0 : 1;
    bool openingPair = variant != 0 && variant != 4;
    int lastDoubler = 2;
    _QNLegalMoves legal; // reused: the generator keeps its capacity between turns

    for (;; ++out.turns) {
        if (out.turns > 3000) {
            ADD_FAILURE() << "variant " << variant << ": no end after 3000 turns";
            return out;
        }
        _QNBoardPosition start = position;
        start.SetPerspective(side);
        start.ClearMoves();

        if (cube && lastDoubler != side && out.cube < 64 && players[side]->ShouldOfferDouble(start, out.cube)) {
            _QNBoardPosition answering = start;
            answering.SetPerspective(1 - side);
            if (!players[1 - side]->ShouldAcceptDouble(answering, out.cube)) {
                out.winner = side;
                out.declined = true;
                return out;
            }
            out.cube *= 2;
            lastDoubler = side;
        }

        int d1 = a, d2 = b;
        if (!openingPair) {
            d1 = ThrowDie(dice);
            d2 = ThrowDie(dice);
        }
        openingPair = false;
        const int dice4[4] = {d1, d2, d1, d1};
        const std::span<const int> values(dice4, d1 == d2 ? 4 : 2);
        GenerateLegalEnds(values, start, legal);
        const _QNBoardPosition chosen = players[side]->ChooseMove(start, legal.ends);
        // Only formatted when a check fails.
        const auto where = [&] { return "variant " + std::to_string(variant) + " turn " + std::to_string(out.turns); };

        if (legal.ends.empty()) {
            EXPECT_TRUE(chosen == start) << where();
            EXPECT_TRUE(chosen.GetMoves().Empty()) << where();
        } else {
            EXPECT_NE(std::find(legal.ends.begin(), legal.ends.end(), chosen), legal.ends.end()) << where();
            // The move list is what the round will play: it must lead from the start to the end.
            const _QNMoveList& moves = chosen.GetMoves();
            EXPECT_FALSE(moves.Empty()) << where();
            EXPECT_LE(moves.Size(), static_cast<int>(values.size())) << where();
            _QNBoardPosition replayed = start;
            for (const _QNMove& m : moves) {
                EXPECT_NE(std::find(values.begin(), values.end(), m.die), values.end()) << where();
                replayed.ApplyMove(m);
            }
            EXPECT_TRUE(replayed == chosen) << where();
            NetMoves(start, chosen); // every generated end can be explained
        }
        const std::string broken = CheckInvariants(chosen);
        if (!broken.empty()) {
            ADD_FAILURE() << where() << ": " << broken;
            return out;
        }
        // The mover's pips fall by at most the throw, the opponent's only grow (hits), nothing comes back.
        const int moved = start.GetMyPips() - chosen.GetMyPips();
        EXPECT_GE(moved, 0) << where();
        EXPECT_LE(moved, d1 == d2 ? 4 * d1 : d1 + d2) << where();
        EXPECT_GE(chosen.GetOpponentPips(), start.GetOpponentPips()) << where();
        EXPECT_GE(chosen.GetMyBorneOff(), start.GetMyBorneOff()) << where();

        position = chosen;
        if (chosen.GetMyBorneOff() == kCheckers) {
            out.winner = side;
            return out;
        }
        side = 1 - side;
    }
}

// Whole games of every variant that has moves, at both levels and against each other, with the cube
// where the variant has one: thousands over the six variants, one test per variant.
class ComputerGames : public ::testing::TestWithParam<int>
{
};

TEST_P(ComputerGames, PlayToTheEnd)
{
    const int variant = GetParam();
    _QNRandom engine(20240601u + static_cast<uint32_t>(variant));
    g_QNRandom = &engine;
    _QNRandom doubling(77u);
    _QNDefaultAIPlayer novice[2], apprentice[2];
    for (int side = 0; side < 2; ++side) {
        novice[side].SetAILevel(0);
        apprentice[side].SetAILevel(1);
        novice[side].SetRandomSource([&doubling] { return doubling.Next(); });
        apprentice[side].SetRandomSource([&doubling] { return doubling.Next(); });
    }
    constexpr int kGames = 350;
    int wins[2] = {};
    int declined = 0;
    int maxCube = 1;
    for (int game = 0; game < kGames && !HasFailure(); ++game) {
        _QNRandom dice(static_cast<uint32_t>(variant * 100000 + game));
        _QNDefaultAIPlayer* players[2] = {
            (game & 1) ? &apprentice[0] : &novice[0],
            (game & 2) ? &apprentice[1] : &novice[1],
        };
        const Outcome out = Play(variant, players, dice);
        ASSERT_TRUE(out.winner == 0 || out.winner == 1) << "game " << game;
        ++wins[out.winner];
        declined += out.declined;
        maxCube = std::max(maxCube, out.cube);
    }
    EXPECT_GT(wins[0], 0);
    EXPECT_GT(wins[1], 0);
    if (variant == 1 || variant == 2 || variant == 5) {
        EXPECT_GT(declined, 0);
        EXPECT_GT(maxCube, 1);
    }
    g_QNRandom = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Variants, ComputerGames, ::testing::Range(0, 6));

// FreeStyle has no move generation (it is the editor): no legal ends, the start comes back unchanged.
TEST(ComputerFreeStyle, NothingToChoose)
{
    _QNDefaultAIPlayer apprentice;
    apprentice.SetAILevel(1);
    _QNBoardPosition free;
    free.SetVariant(6);
    free.SetBorneOff(0, kCheckers);
    free.SetBorneOff(1, kCheckers);
    EXPECT_TRUE(apprentice.ChooseMove(free, {}) == free);
}

// The evaluation is worth something: the best choice beats a random one of the better half.
TEST(ComputerLevels, ApprenticeBeatsNovice)
{
    _QNRandom engine(99u);
    g_QNRandom = &engine;
    _QNDefaultAIPlayer novice, apprentice;
    novice.SetAILevel(0);
    apprentice.SetAILevel(1);
    for (int variant : {0, 1}) {
        int apprenticeWins = 0;
        constexpr int kGames = 100;
        for (int game = 0; game < kGames; ++game) {
            _QNRandom dice(static_cast<uint32_t>(7000 + game));
            const int apprenticeSide = game & 1;
            _QNDefaultAIPlayer* players[2] = {&novice, &novice};
            players[apprenticeSide] = &apprentice;
            // No cube here: a declined double would end games before the moves decide them.
            novice.SetRandomSource([] { return 100u; });
            apprentice.SetRandomSource([] { return 100u; });
            const Outcome out = Play(variant, players, dice);
            apprenticeWins += out.winner == apprenticeSide;
        }
        EXPECT_GT(apprenticeWins, kGames * 65 / 100) << "variant " << variant;
    }
    g_QNRandom = nullptr;
}

} // namespace

#include "GameFixtures.h"
#include "QNMoveGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using fixtures::Make;

namespace {

_QNLegalMoves Generate(const _QNBoardPosition& start, std::vector<int> dice)
{
    return GenerateLegalEnds(dice, start);
}

std::vector<_QNMove> Seq(std::initializer_list<_QNMove> moves) { return moves; }

std::vector<_QNMove> ToVector(const _QNMoveList& list) { return {list.begin(), list.end()}; }

// The legal end reached from `start` by `moves`, or null.
const _QNBoardPosition* EndAfter(const _QNLegalMoves& legal, _QNBoardPosition start, std::initializer_list<_QNMove> moves)
{
    for (const _QNMove& m : moves)
        start.ApplyMove(m);
    return legal.FindEnd(start);
}

} // namespace

TEST(MoveGenerator, NardeOpeningThrows)
{
    const _QNBoardPosition start = fixtures::NardeStart();
    struct Case {
        int d1, d2;
        std::vector<std::vector<std::pair<int, int>>> ends; // mover's points besides the head
    } cases[] = {
        {6, 6, {{{17, 2}}}},
        {4, 4, {{{15, 2}}}},
        {3, 3, {{{17, 2}}, {{14, 1}, {20, 1}}}},
        {5, 5, {{{3, 1}}}},
        {6, 5, {{{12, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.d1 << "-" << c.d2);
        std::vector<int> dice = {c.d1, c.d2};
        if (c.d1 == c.d2)
            dice = {c.d1, c.d1, c.d1, c.d1};
        const _QNLegalMoves legal = Generate(start, dice);
        ASSERT_EQ(legal.ends.size(), c.ends.size());
        for (const auto& expected : c.ends) {
            _QNBoardPosition end = start;
            int left = 15;
            for (auto [point, count] : expected) {
                end.SetMyChips(point, count);
                left -= count;
            }
            end.SetMyChips(23, left);
            EXPECT_NE(legal.FindEnd(end), nullptr);
        }
        for (const _QNMoveList& sequence : legal.sequences)
            for (const _QNMove& m : sequence)
                EXPECT_EQ(m.die, c.d1 == c.d2 || m.die == c.d1 ? m.die : c.d2);
    }
    // 5-5: one checker all the way, and only one way to get there.
    const _QNLegalMoves fives = Generate(start, {5, 5, 5, 5});
    ASSERT_EQ(fives.sequences.size(), 1u);
    EXPECT_EQ(ToVector(fives.sequences[0]), Seq({{23, 18, 5}, {18, 13, 5}, {13, 8, 5}, {8, 3, 5}}));
}

TEST(MoveGenerator, BackgammonStartCountsAndBothOrders)
{
    for (int perspective : {0, 1}) {
        _QNBoardPosition start = fixtures::BackgammonStart();
        start.SetPerspective(perspective);
        const _QNLegalMoves sixFive = Generate(start, {6, 5});
        EXPECT_EQ(sixFive.ends.size(), 7u);
        const _QNLegalMoves sixSix = Generate(start, {6, 6, 6, 6});
        EXPECT_EQ(sixSix.ends.size(), 11u);

        // 12->1 is found three ways, the 6 first before the 5 first; the end keeps the first, and its
        // sequences stand together in the order found.
        const _QNBoardPosition* run = EndAfter(sixFive, start, {{12, 6, 6}, {6, 1, 5}});
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(ToVector(run->GetMoves()), Seq({{7, 1, 6}, {12, 7, 5}}));
        std::vector<size_t> found;
        for (size_t k = 0; k < sixFive.sequences.size(); ++k) {
            _QNBoardPosition p = start;
            for (const _QNMove& m : sixFive.sequences[k])
                p.ApplyMove(m);
            if (p == *run)
                found.push_back(k);
        }
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found[2] - found[0], 2u);
        EXPECT_EQ(ToVector(sixFive.sequences[found[1]]), Seq({{12, 6, 6}, {6, 1, 5}}));
        EXPECT_EQ(ToVector(sixFive.sequences[found[2]]), Seq({{12, 7, 5}, {7, 1, 6}}));

        // Every sequence is listed once, every end is sorted and reached by its own moves.
        for (const _QNLegalMoves* legal : {&sixFive, &sixSix}) {
            std::set<std::vector<_QNMove>, bool (*)(const std::vector<_QNMove>&, const std::vector<_QNMove>&)> seen(
                [](const std::vector<_QNMove>& a, const std::vector<_QNMove>& b) {
                    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const _QNMove& x, const _QNMove& y) {
                        return std::tie(x.from, x.to, x.die) < std::tie(y.from, y.to, y.die);
                    });
                });
            for (const _QNMoveList& s : legal->sequences) {
                EXPECT_TRUE(seen.insert(ToVector(s)).second);
                _QNBoardPosition p = start;
                for (const _QNMove& m : s)
                    p.ApplyMove(m);
                EXPECT_NE(legal->FindEnd(p), nullptr);
            }
            EXPECT_TRUE(std::is_sorted(legal->ends.begin(), legal->ends.end()));
            for (const _QNBoardPosition& end : legal->ends) {
                _QNBoardPosition p = start;
                for (const _QNMove& m : end.GetMoves())
                    p.ApplyMove(m);
                EXPECT_EQ(p, end);
            }
        }
    }
}

TEST(MoveGenerator, UseBothDiceElseTheLarger)
{
    // Either die alone is playable but not both: only the 6 remains. OldEnglish keeps both.
    const auto start = [](int variant) { return Make(variant, {{12, 1}, {0, 14}}, {{1, 2}, {20, 13}}); };
    const _QNLegalMoves bg = Generate(start(_QNVariant::Backgammon), {6, 5});
    ASSERT_EQ(bg.ends.size(), 1u);
    EXPECT_EQ(bg.ends[0].GetMyChips(6), 1);
    EXPECT_EQ(bg.sequences.size(), 1u);
    EXPECT_EQ(Generate(start(_QNVariant::OldEnglish), {6, 5}).ends.size(), 2u);

    // Only the smaller die can be played at all: it is played.
    const _QNLegalMoves small = Generate(Make(_QNVariant::Backgammon, {{12, 1}, {0, 14}}, {{6, 2}, {1, 2}, {20, 11}}), {6, 5});
    ASSERT_EQ(small.ends.size(), 1u);
    EXPECT_EQ(small.ends[0].GetMyChips(7), 1);

    // Nothing playable: no end, no sequence.
    const _QNLegalMoves none = Generate(Make(_QNVariant::Backgammon, {{12, 15}}, {{7, 2}, {6, 2}, {5, 8}, {1, 3}}), {6, 5});
    EXPECT_TRUE(none.ends.empty());
    EXPECT_TRUE(none.sequences.empty());
}

TEST(MoveGenerator, BearingOff)
{
    // The 6 bears off from 2 and the 5 from 1, in either order; a 5 may not bear off from 1 while 2 is occupied.
    const _QNBoardPosition start = Make(_QNVariant::Backgammon, {{2, 1}, {1, 1}}, {{20, 15}});
    const _QNLegalMoves legal = Generate(start, {6, 5});
    ASSERT_EQ(legal.ends.size(), 1u);
    EXPECT_EQ(legal.ends[0].GetMyBorneOff(), 15);
    std::vector<std::vector<_QNMove>> sequences;
    for (const _QNMoveList& s : legal.sequences)
        sequences.push_back(ToVector(s));
    EXPECT_EQ(sequences, (std::vector<std::vector<_QNMove>>{Seq({{2, -1, 6}, {1, -1, 5}}), Seq({{2, -1, 5}, {1, -1, 6}})}));

    // A checker brought home by the first die lets the second bear off.
    const _QNBoardPosition late = Make(_QNVariant::Backgammon, {{7, 1}, {1, 1}}, {{20, 15}});
    const _QNLegalMoves lateLegal = Generate(late, {2, 6});
    const _QNBoardPosition* end = EndAfter(lateLegal, late, {{7, 5, 2}, {5, -1, 6}});
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetMyBorneOff(), 14);
}

// With every checker home, pips moved no longer tell which dice a play used (4/off with a 5 moves
// 4 pips): the whole throw is judged by the dice. Both if any play uses both, else the larger,
// else the smaller; doubles and OldEnglish as everywhere. `wideEnds`/`wideSequences`: what the
// pips rule, still accepted from peers, gives.
TEST(MoveGenerator, BearOffPlaysTheWholeThrow)
{
    using Sequences = std::vector<std::vector<_QNMove>>;
    struct Case {
        const char* name;
        int variant;
        fixtures::Points mine, theirs;
        std::vector<int> dice;
        Sequences sequences; // in list order
        size_t ends;
        size_t wideEnds, wideSequences;
    } cases[] = {
        {"4/2 3/off, not 4/off leaving the 2", _QNVariant::Backgammon, {{3, 1}, {2, 1}}, {{0, 2}, {20, 13}}, {5, 2},
         {Seq({{3, 1, 2}, {2, -1, 5}})}, 1, 2, 2},
        {"both plays of the 2 open", _QNVariant::Backgammon, {{3, 1}, {2, 1}}, {{20, 15}}, {5, 2},
         {Seq({{3, -1, 5}, {2, 0, 2}}), Seq({{2, 0, 2}, {3, -1, 5}}), Seq({{3, 1, 2}, {2, -1, 5}})}, 2, 2, 3},
        {"6/3* 3/off, not 6/off", _QNVariant::Backgammon, {{5, 1}}, {{2, 1}, {20, 14}}, {6, 3},
         {Seq({{5, 2, 3}, {2, -1, 6}})}, 1, 2, 2},
        {"either alone, not both: the larger", _QNVariant::Backgammon, {{1, 1}}, {{20, 15}}, {2, 5},
         {Seq({{1, -1, 5}})}, 1, 1, 2},
        {"only the larger playable", _QNVariant::Backgammon, {{4, 2}}, {{3, 2}, {2, 2}, {20, 11}}, {5, 1},
         {Seq({{4, -1, 5}})}, 1, 1, 1},
        {"only the smaller playable", _QNVariant::Nackgammon, {{5, 2}}, {{1, 2}, {0, 2}, {20, 11}}, {4, 1},
         {Seq({{5, 4, 1}})}, 1, 1, 1},
        {"a double as before", _QNVariant::Backgammon, {{3, 1}, {2, 1}}, {{0, 2}, {20, 13}}, {2, 2, 2, 2},
         {Seq({{3, 1, 2}, {1, -1, 2}})}, 1, 1, 1},
        {"OldEnglish keeps the single die", _QNVariant::OldEnglish, {{3, 1}, {2, 1}}, {{0, 2}, {20, 13}}, {5, 2},
         {Seq({{3, 1, 2}, {2, -1, 5}}), Seq({{3, -1, 5}})}, 2, 2, 2},
        {"Tavla", _QNVariant::Tavla, {{3, 1}, {2, 1}}, {{0, 2}, {20, 13}}, {5, 2},
         {Seq({{3, 1, 2}, {2, -1, 5}})}, 1, 2, 2},
        {"Narde", _QNVariant::Narde, {{3, 1}, {2, 1}}, {{0, 2}, {20, 13}}, {5, 2},
         {Seq({{3, 1, 2}, {2, -1, 5}})}, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const _QNBoardPosition start = Make(c.variant, c.mine, c.theirs);
        const _QNLegalMoves legal = Generate(start, c.dice);
        Sequences sequences;
        for (const _QNMoveList& s : legal.sequences)
            sequences.push_back(ToVector(s));
        EXPECT_EQ(sequences, c.sequences);
        ASSERT_EQ(legal.ends.size(), c.ends);
        // Each end carries a sequence of the list that reaches it.
        for (const _QNBoardPosition& end : legal.ends) {
            EXPECT_NE(std::find(sequences.begin(), sequences.end(), ToVector(end.GetMoves())), sequences.end());
            _QNBoardPosition p = start;
            for (const _QNMove& m : end.GetMoves())
                p.ApplyMove(m);
            EXPECT_EQ(p, end);
        }
        const _QNLegalMoves wide = GenerateLegalEnds(c.dice, start, _QNThrowRule::PipsMoved);
        EXPECT_EQ(wide.ends.size(), c.wideEnds);
        EXPECT_EQ(wide.sequences.size(), c.wideSequences);
    }
}

TEST(MoveGenerator, EnteringFromTheBar)
{
    const _QNLegalMoves blocked = Generate(Make(_QNVariant::Backgammon, {{0, 14}}, {{18, 2}, {19, 2}, {3, 11}}, 1), {6, 5});
    EXPECT_TRUE(blocked.ends.empty());

    const _QNBoardPosition start = Make(_QNVariant::Backgammon, {{0, 14}}, {{18, 2}, {3, 13}}, 1);
    const _QNLegalMoves legal = Generate(start, {6, 5});
    ASSERT_EQ(legal.ends.size(), 1u);
    ASSERT_EQ(legal.sequences.size(), 1u);
    EXPECT_EQ(ToVector(legal.sequences[0]), Seq({{24, 19, 5}, {19, 13, 6}}));
    EXPECT_EQ(legal.ends[0].GetMyBar(), 0);

    // Entering onto a lone opposing checker hits it.
    const _QNLegalMoves hit = Generate(Make(_QNVariant::Backgammon, {{0, 13}}, {{20, 1}, {3, 14}}, 2), {4, 4, 4, 4});
    for (const _QNBoardPosition& end : hit.ends) {
        EXPECT_EQ(end.GetOpponentBar(), 1);
        EXPECT_EQ(end.GetOpponentChips(20), 0);
    }
}

TEST(MoveGenerator, TavlaHitterStaysOnItsPoint)
{
    const auto start = [](int variant) { return Make(variant, {{8, 1}, {12, 1}}, {{5, 1}, {20, 14}}); };
    const auto reachesThreeByHit = [](const _QNLegalMoves& legal) {
        for (const _QNMoveList& s : legal.sequences)
            if (ToVector(s) == Seq({{8, 5, 3}, {5, 3, 2}}))
                return true;
        return false;
    };
    const _QNLegalMoves tavla = Generate(start(_QNVariant::Tavla), {3, 2});
    EXPECT_FALSE(reachesThreeByHit(tavla));
    EXPECT_NE(EndAfter(tavla, start(_QNVariant::Tavla), {{8, 5, 3}, {12, 10, 2}}), nullptr);
    EXPECT_TRUE(reachesThreeByHit(Generate(start(_QNVariant::Backgammon), {3, 2})));

    // Two hits in the home board with a double: whichever hit came last stays, so the same two
    // moves in either order leave different checkers free.
    const _QNBoardPosition twoBlots = Make(_QNVariant::Tavla, {{3, 1}, {5, 1}, {20, 13}}, {{2, 1}, {4, 1}, {10, 13}});
    const _QNLegalMoves ones = Generate(twoBlots, {1, 1, 1, 1});
    const auto startsWith = [&ones](std::vector<_QNMove> prefix) {
        for (const _QNMoveList& s : ones.sequences)
            if (s.Size() >= static_cast<int>(prefix.size()) && std::equal(prefix.begin(), prefix.end(), s.begin()))
                return true;
        return false;
    };
    EXPECT_TRUE(startsWith({{5, 4, 1}, {3, 2, 1}, {4, 3, 1}}));
    EXPECT_FALSE(startsWith({{5, 4, 1}, {3, 2, 1}, {2, 1, 1}}));
    EXPECT_TRUE(startsWith({{3, 2, 1}, {5, 4, 1}, {2, 1, 1}}));
    EXPECT_FALSE(startsWith({{3, 2, 1}, {5, 4, 1}, {4, 3, 1}}));
}

TEST(MoveGenerator, OldEnglishFiveCheckerLimit)
{
    const _QNBoardPosition start = Make(_QNVariant::OldEnglish, {{5, 5}, {8, 1}, {6, 1}, {12, 8}}, {{20, 15}});
    const _QNLegalMoves legal = Generate(start, {3, 1});
    ASSERT_FALSE(legal.ends.empty());
    // 5 already holds five: neither 8->5 nor 6->5 may open a sequence.
    for (const _QNMoveList& s : legal.sequences)
        EXPECT_NE(s[0].to, 5);
    EXPECT_NE(EndAfter(legal, start, {{5, 2, 3}, {6, 5, 1}}), nullptr);
    for (const _QNBoardPosition& end : legal.ends)
        EXPECT_LE(end.GetMyChips(5), 5);
}

TEST(MoveGenerator, NardeSixBlockNeedsAPassedOpponent)
{
    // 8->5 completes 10..5; legal only with an opposing checker past point 5 on the opponent's path.
    const auto blockReached = [](const _QNLegalMoves& legal) {
        for (const _QNBoardPosition& end : legal.ends) {
            bool all = true;
            for (int point = 10; point >= 5; --point)
                all = all && end.GetMyChips(point) > 0;
            if (all)
                return true;
        }
        return false;
    };
    const _QNLegalMoves unpassed =
        Generate(Make(_QNVariant::Narde, {{10, 1}, {9, 1}, {8, 2}, {7, 1}, {6, 1}, {20, 9}}, {{11, 15}}), {3, 1});
    EXPECT_FALSE(unpassed.ends.empty());
    EXPECT_FALSE(blockReached(unpassed));
    for (int passedAt : {2, 0, 23, 12}) {
        SCOPED_TRACE(passedAt);
        const _QNLegalMoves passed = Generate(
            Make(_QNVariant::Nardegammon, {{10, 1}, {9, 1}, {8, 2}, {7, 1}, {6, 1}, {20, 9}}, {{11, 14}, {passedAt, 1}}), {3, 1});
        EXPECT_TRUE(blockReached(passed));
    }

    EXPECT_FALSE(_QNMoveGenerator::IsBlockAllowed(Make(_QNVariant::Narde, {{10, 1}, {9, 1}, {8, 1}, {7, 1}, {6, 1}, {5, 1}, {20, 9}}, {{11, 15}})));
    EXPECT_TRUE(_QNMoveGenerator::IsBlockAllowed(Make(_QNVariant::Narde, {{10, 1}, {9, 1}, {8, 1}, {7, 1}, {6, 1}, {5, 1}, {20, 9}}, {{11, 14}, {4, 1}})));
    EXPECT_TRUE(_QNMoveGenerator::IsBlockAllowed(Make(_QNVariant::Backgammon, {{10, 2}, {9, 2}, {8, 2}, {7, 2}, {6, 2}, {5, 2}}, {{11, 15}})));
}

TEST(MoveGenerator, PreferredSequencesComeFirst)
{
    // Two lone opposing checkers on 5 and 3; 4-2 from 9 and 7. Ends in set order:
    // {3,7} hitting both, {5,5} hitting 5, {3,7} hitting 3, {1,9} hitting 5, {1,9} hitting 3.
    // Only the first raises the opponent's pips to a new high, so its block leads.
    const _QNBoardPosition start = Make(_QNVariant::Backgammon, {{9, 1}, {7, 1}}, {{5, 1}, {3, 1}, {20, 13}});
    const _QNLegalMoves legal = Generate(start, {4, 2});
    ASSERT_EQ(legal.ends.size(), 5u);
    EXPECT_EQ(legal.ends[0].GetOpponentBar(), 2);
    EXPECT_EQ(legal.ends[1].GetMyChips(5), 2);
    std::vector<std::vector<_QNMove>> sequences;
    for (const _QNMoveList& s : legal.sequences)
        sequences.push_back(ToVector(s));
    EXPECT_EQ(sequences, (std::vector<std::vector<_QNMove>>{
                             Seq({{9, 5, 4}, {5, 3, 2}}),
                             Seq({{9, 5, 4}, {7, 5, 2}}), Seq({{7, 5, 2}, {9, 5, 4}}),
                             Seq({{7, 3, 4}, {9, 7, 2}}), Seq({{9, 7, 2}, {7, 3, 4}}),
                             Seq({{7, 5, 2}, {5, 1, 4}}),
                             Seq({{7, 3, 4}, {3, 1, 2}}),
                         }));

}

TEST(MoveGenerator, BadDiceAndPositionsGiveNothing)
{
    const _QNBoardPosition start = fixtures::BackgammonStart();
    EXPECT_TRUE(Generate(start, {}).ends.empty());
    EXPECT_TRUE(Generate(start, {0, 7}).ends.empty());
    // A zero die left by a short throw is ignored, the real one is played.
    EXPECT_EQ(Generate(start, {6, 0}).ends.size(), Generate(start, {6}).ends.size());
    _QNBoardPosition broken = start;
    broken.SetMyChips(3, -1);
    EXPECT_TRUE(Generate(broken, {6, 5}).ends.empty());
}

TEST(MoveGenerator, CanPossiblyMove)
{
    // Shut out from the bar by a closed entry zone (not in Narde).
    EXPECT_FALSE(_QNMoveGenerator::CanPossiblyMove(
        Make(_QNVariant::Backgammon, {{0, 14}}, {{23, 2}, {22, 2}, {21, 2}, {20, 2}, {19, 2}, {18, 2}, {3, 3}}, 1)));
    // Every checker directly behind a six-point block.
    EXPECT_FALSE(_QNMoveGenerator::CanPossiblyMove(
        Make(_QNVariant::Narde, {{18, 15}}, {{17, 1}, {16, 1}, {15, 1}, {14, 1}, {13, 1}, {12, 1}, {2, 9}})));
    EXPECT_TRUE(_QNMoveGenerator::CanPossiblyMove(
        Make(_QNVariant::Narde, {{18, 14}, {2, 1}}, {{17, 1}, {16, 1}, {15, 1}, {14, 1}, {13, 1}, {12, 1}, {3, 9}})));
    EXPECT_TRUE(_QNMoveGenerator::CanPossiblyMove(fixtures::BackgammonStart()));
}

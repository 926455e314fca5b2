// The generator against a plain transcription of the rules: copies of positions, an ordered map
// of sequences and the literal six-block scan, compared end by end and sequence by sequence over
// positions from seeded random play of every variant and all 21 throws.

#include "QNMoveGenerator.h"
#include "QNRound.h"
#include "QNVariant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using Sequence = std::vector<_QNMove>;
using SequenceMap = std::map<_QNBoardPosition, std::vector<Sequence>>;

// Both lists are ordered, and ExpectSame() compares them index by index, so the order built in
// Generate() is part of what is tested.
struct Reference {
    std::vector<_QNBoardPosition> ends;
    std::vector<Sequence> sequences;
};

// Walks down from the last block listed, from 0 on to 23, until point 12 has been looked at, and
// allows the block if an opposing checker stands on the way. From 14 it looks at 13 and 12; from 3
// at 2, 1, 0, 23 and so on down to 12.
bool BlockAllowed(const _QNBoardPosition& p)
{
    if (!_QNVariant::IsNardeLike(p.GetVariant()))
        return true;
    const std::vector<int> blocks = p.GetMyBlocks();
    if (blocks.empty())
        return true;
    int point = blocks.back();
    while (point != 12) {
        point = point == 0 ? 23 : point - 1;
        if (p.GetOpponentChips(point) > 0)
            return true;
    }
    return false;
}

// The sequence is whatever moves the position carries, so a start position must carry none. The
// map gathers sequences over the whole search, while `result` belongs to one branch.
void Record(const _QNBoardPosition& p, SequenceMap& map, std::set<_QNBoardPosition>& result)
{
    map[p].push_back(Sequence(p.GetMoves().begin(), p.GetMoves().end()));
    result.insert(p);
}

// Plays the first die in every possible way and recurses with the rest. An empty result means that
// die cannot be played, and the caller then records its own shorter play. `restricted` is a point
// whose checkers may not move on, or -1.
std::set<_QNBoardPosition> Expand(const _QNBoardPosition& p, const std::vector<int>& dice, SequenceMap& map, int restricted)
{
    std::set<_QNBoardPosition> result;
    const int variant = p.GetVariant();
    const bool narde = _QNVariant::IsNardeLike(variant);
    const int d = dice[0];
    const std::vector<int> rest(dice.begin() + 1, dice.end());
    if (p.GetMyBar() > 0) {
        // Entry counts from the far end: a 1 enters on 23, a 6 on 18. If that point is closed the
        // branch ends, as nothing else may move while a checker is on the bar.
        const int t = 24 - d;
        if (p.GetOpponentChips(t) >= 2 || (variant == _QNVariant::OldEnglish && p.GetMyChips(t) >= 5))
            return result;
        _QNBoardPosition copy = p;
        copy.ApplyMove({24, t, d});
        if (!rest.empty()) {
            std::set<_QNBoardPosition> deeper = Expand(copy, rest, map, -1);
            if (!deeper.empty())
                return deeper;
        }
        Record(copy, map, result);
        return result;
    }
    for (int i = 0; i < 24; ++i) {
        if (p.GetMyChips(i) == 0)
            continue;
        // In the narde variants the point is shut altogether; in Tavla only a lone checker is
        // held, so with two there one may still leave.
        if (i == restricted && (narde || (variant == _QNVariant::Tavla && p.GetMyChips(i) == 1)))
            continue;
        _QNBoardPosition copy = p;
        int passOn = restricted;
        if (i < d) {
            if (!p.IsAllHome())
                continue;
            bool higher = false;
            for (int k = i + 1; k <= 5; ++k)
                higher = higher || p.GetMyChips(k) > 0;
            // A die larger than needed bears off only from the highest occupied point: with a 5, a
            // checker on 2 may go only if 3, 4 and 5 are empty. On 4 the die is exact and higher
            // checkers do not matter.
            if (i < d - 1 && higher)
                continue;
            copy.ApplyMove({i, -1, d});
        } else {
            const int t = i - d;
            const int opposing = p.GetOpponentChips(t);
            // One opposing checker closes a point in the narde variants, two elsewhere. In
            // OldEnglish five own checkers also close it, so a sixth cannot join.
            if ((narde && opposing > 0) || opposing >= 2 || (variant == _QNVariant::OldEnglish && p.GetMyChips(t) >= 5))
                continue;
            copy.ApplyMove({i, t, d});
            if (narde && i == 23) {
                // One checker may leave 23 in a throw. With all 15 still there and four dice of 3,
                // 4 or 6, the first departure sets no restriction; the second finds 14 there and
                // does, so two leave in all.
                const bool firstDouble = p.GetMyChips(23) == 15 && dice.size() == 4 && dice[0] == dice[1]
                    && (dice[0] == 3 || dice[0] == 4 || dice[0] == 6);
                passOn = firstDouble ? restricted : 23;
            }
            // A checker that hits on points 0 to 5 is held there for the dice that follow.
            if (variant == _QNVariant::Tavla && opposing == 1 && t < 6)
                passOn = t;
        }
        if (rest.empty()) {
            // Blocks are judged only where a sequence ends, so one that is formed midway and
            // opened again by a later die does no harm.
            if (BlockAllowed(copy))
                Record(copy, map, result);
            continue;
        }
        std::set<_QNBoardPosition> deeper = Expand(copy, rest, map, passOn);
        // The shorter play counts only when no longer one came out below it.
        if (!deeper.empty())
            result.insert(deeper.begin(), deeper.end());
        else if (BlockAllowed(copy))
            Record(copy, map, result);
    }
    return result;
}

// 3 when the sequence played both dice, 2 the larger alone, 1 the smaller alone.
int DiceLevel(const Sequence& sequence, const std::vector<int>& dice)
{
    if (sequence.size() >= 2)
        return 3;
    // The first move always exists, since a position is recorded only after a move was applied.
    return sequence[0].die == std::max(dice[0], dice[1]) ? 2 : 1;
}

Reference Generate(const std::vector<int>& dice, const _QNBoardPosition& start, _QNThrowRule rule)
{
    SequenceMap map;
    std::set<_QNBoardPosition> ends = Expand(start, dice, map, -1);
    const bool twoDifferent = dice.size() == 2 && dice[0] != dice[1];
    if (twoDifferent) {
        // Both orders fill the same map, so an end reached either way lists the sequences of the
        // given order first. A double has just one order.
        const std::set<_QNBoardPosition> swapped = Expand(start, {dice[1], dice[0]}, map, -1);
        ends.insert(swapped.begin(), swapped.end());
    }
    const int variant = start.GetVariant();

    // The ends that pass, in set order, each with the sequences that count for it.
    std::vector<std::pair<_QNBoardPosition, std::vector<Sequence>>> passing;
    if (rule == _QNThrowRule::DiceUsed && twoDifferent && start.IsAllHome() && variant != _QNVariant::OldEnglish) {
        // Both dice if any sequence plays both, else the larger, else the smaller.
        int required = 0;
        for (const auto& [end, found] : map)
            for (const Sequence& sequence : found)
                required = std::max(required, DiceLevel(sequence, dice));
        for (const _QNBoardPosition& end : ends) {
            std::vector<Sequence> kept;
            // An end survives with only those sequences that reach the required level, so one
            // reached both by two dice and by one loses the shorter way.
            for (const Sequence& sequence : map[end])
                if (DiceLevel(sequence, dice) == required)
                    kept.push_back(sequence);
            if (!kept.empty())
                passing.emplace_back(end, kept);
        }
    } else {
        int lowest = 30000;
        int highest = 0;
        for (const _QNBoardPosition& end : ends) {
            lowest = std::min(lowest, end.GetMyPips());
            highest = std::max(highest, end.GetMyPips());
        }
        int threshold = 0;
        // OldEnglish takes every end. Otherwise, with different dice, an end passes by moving more
        // than the larger die, or than the smaller when all are home: from 100 pips with 5-3
        // outside home the limit is 94. Doubles keep 0 here, so the lowest count decides.
        if (variant == _QNVariant::OldEnglish)
            threshold = highest;
        else if (twoDifferent)
            threshold = start.GetMyPips() - (start.IsAllHome() ? std::min(dice[0], dice[1]) : std::max(dice[0], dice[1])) - 1;
        for (const _QNBoardPosition& end : ends)
            if (end.GetMyPips() == lowest || end.GetMyPips() <= threshold)
                passing.emplace_back(end, map[end]);
    }
    // Taken again over the passing ends, because the dice rule may have dropped the lowest of all.
    int lowest = 30000;
    for (const auto& [end, found] : passing)
        lowest = std::min(lowest, end.GetMyPips());

    Reference out;
    std::vector<Sequence> back;
    int running = 0;
    for (const auto& [end, found] : passing) {
        out.ends.push_back(end);
        int mark = 999;
        // Outside these cases an end is marked only if the opponent's pips are at least the
        // highest met so far in set order: 100, 107, 103 give marks 100, 107 and 0.
        if (!(variant == _QNVariant::Narde || variant == _QNVariant::Tavla || start.IsAllHome())) {
            const int opponent = end.GetOpponentPips();
            mark = opponent >= running ? opponent : 0;
            running = std::max(running, opponent);
        }
        // Inserting at the front turns the order of the marked ends round, the latest first, while
        // the sequences within one end keep theirs.
        if (mark > 0 && end.GetMyPips() == lowest)
            out.sequences.insert(out.sequences.begin(), found.begin(), found.end());
        else
            back.insert(back.end(), found.begin(), found.end());
        // Each end carries the moves of its first counted sequence. There is one, as ends without
        // sequences never pass.
        _QNMoveList first;
        for (const _QNMove& m : found.front())
            first.Append(m);
        out.ends.back().SetMoves(first);
    }
    out.sequences.insert(out.sequences.end(), back.begin(), back.end());
    return out;
}

// Start positions and positions of seeded random play, either side to move.
std::vector<_QNBoardPosition> Positions(int variant, int games, unsigned seed = 77u)
{
    std::vector<_QNBoardPosition> positions{_QNRound::InitialPosition(variant)};
    // Raw engine output is used, with no library distribution, so a seed gives the same positions
    // with every standard library.
    std::mt19937 random(seed + static_cast<unsigned>(variant));
    _QNLegalMoves legal;
    for (int game = 0; game < games; ++game) {
        _QNBoardPosition p = _QNRound::InitialPosition(variant);
        p.SetPerspective(game & 1);
        for (int ply = 0; ply < 200; ++ply) {
            const int a = static_cast<int>(random() % 6) + 1;
            const int b = static_cast<int>(random() % 6) + 1;
            const std::vector<int> dice = a == b ? std::vector<int>{a, a, a, a} : std::vector<int>{a, b};
            GenerateLegalEnds(dice, p, legal);
            const int side = p.GetPerspective();
            // Without a legal move the position stays and the turn passes.
            if (!legal.ends.empty()) {
                p = legal.ends[random() % legal.ends.size()];
                // Otherwise the next search would begin with this throw's moves already in its
                // sequences.
                p.ClearMoves();
            }
            if (p.GetBorneOff(0) == 15 || p.GetBorneOff(1) == 15)
                break;
            p.SetPerspective(1 - side);
            if (random() % 4 == 0)
                positions.push_back(p);
        }
    }
    return positions;
}

// Seeded bear-offs: the mover's checkers on its home points (some borne off), the opponent with a
// few blots and points among them and the rest further on, on the bar or borne off.
std::vector<_QNBoardPosition> BearOffPositions(int variant, int count)
{
    std::vector<_QNBoardPosition> positions;
    std::mt19937 random(1234u + static_cast<unsigned>(variant));
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    while (static_cast<int>(positions.size()) < count) {
        _QNBoardPosition p;
        p.SetVariant(variant);
        p.SetPerspective(below(2));
        const int mine = 1 + below(15);
        for (int k = 0; k < mine; ++k) {
            const int point = below(6);
            p.SetMyChips(point, p.GetMyChips(point) + 1);
        }
        // The opponent has 10 to 15 checkers in play; those missing from 15 are borne off at the
        // end.
        int theirs = 15 - below(6);
        for (int k = below(4); k > 0 && theirs > 0; --k) {
            const int point = below(6);
            // Only a point empty of both sides is taken, so the two never share one; a failed try
            // is simply lost.
            if (p.GetMyChips(point) == 0 && p.GetOpponentChips(point) == 0) {
                const int n = std::min(theirs, 1 + below(2));
                p.SetOpponentChips(point, n);
                theirs -= n;
            }
        }
        if (!_QNVariant::IsNardeLike(variant) && theirs > 0 && below(4) == 0) {
            p.SetBar(1 - p.GetPerspective(), 1);
            --theirs;
        }
        for (; theirs > 0; --theirs) {
            const int point = 6 + below(18);
            p.SetOpponentChips(point, p.GetOpponentChips(point) + 1);
        }
        p.SetBorneOff(p.GetPerspective(), 15 - mine);
        // Counted from the board, so the opponent's total comes to 15 whichever tries failed: with
        // 12 placed, 3 are borne off.
        int placed = p.GetOpponentBar();
        for (int i = 0; i < 24; ++i)
            placed += p.GetOpponentChips(i);
        p.SetBorneOff(1 - p.GetPerspective(), 15 - placed);
        positions.push_back(p);
    }
    return positions;
}

// A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well. The sizes are checked first because the loops index both lists.
void ExpectSame(const _QNLegalMoves& legal, const Reference& expected)
{
    ASSERT_EQ(legal.ends.size(), expected.ends.size());
    for (size_t k = 0; k < expected.ends.size(); ++k) {
        ASSERT_EQ(legal.ends[k], expected.ends[k]) << "end " << k;
        ASSERT_EQ(legal.ends[k].GetMoves(), expected.ends[k].GetMoves()) << "end " << k;
    }
    ASSERT_EQ(legal.sequences.size(), expected.sequences.size());
    for (size_t k = 0; k < expected.sequences.size(); ++k)
        ASSERT_EQ(Sequence(legal.sequences[k].begin(), legal.sequences[k].end()), expected.sequences[k]) << "sequence " << k;
}

// The counts come back through references because a function using ASSERT must return void.
void CompareOverAllThrows(const std::vector<_QNBoardPosition>& starts, _QNThrowRule rule, int& compared, int& rulesPart)
{
    _QNLegalMoves legal;
    _QNLegalMoves other;
    for (const _QNBoardPosition& start : starts) {
        for (int a = 1; a <= 6; ++a) {
            // With b up to a, each throw comes once, the larger die first: 1 + 2 + ... + 6 = 21.
            for (int b = 1; b <= a; ++b) {
                SCOPED_TRACE(testing::Message() << a << "-" << b << (rule == _QNThrowRule::DiceUsed ? " by dice" : " by pips"));
                const std::vector<int> dice = a == b ? std::vector<int>{a, a, a, a} : std::vector<int>{a, b};
                GenerateLegalEnds(dice, start, legal, rule);
                ASSERT_NO_FATAL_FAILURE(ExpectSame(legal, Generate(dice, start, rule)));
                ++compared;
                GenerateLegalEnds(dice, start, other, rule == _QNThrowRule::DiceUsed ? _QNThrowRule::PipsMoved : _QNThrowRule::DiceUsed);
                // Adds 1 when the two rules give different numbers of sequences for this throw.
                rulesPart += legal.sequences.size() != other.sequences.size();
            }
        }
    }
}

} // namespace

class MoveGeneratorReference : public testing::TestWithParam<int>
{
};

TEST_P(MoveGeneratorReference, SameEndsAndSequencesAsThePlainRules)
{
    int compared = 0;
    int rulesPart = 0;
    CompareOverAllThrows(Positions(GetParam(), 6), _QNThrowRule::DiceUsed, compared, rulesPart);
    // With 21 throws per position, this asks for more than 20 positions, so random play that ended
    // early would be noticed.
    EXPECT_GT(compared, 21 * 20);
}

// In bear-offs the two rules for a throw that cannot be played whole part: the dice rule that is
// offered and played, and the pips rule still accepted from peers. Both are compared; that they
// part is checked, so the positions are known to reach the case.
TEST_P(MoveGeneratorReference, BearOffsUnderBothRules)
{
    const std::vector<_QNBoardPosition> starts = BearOffPositions(GetParam(), 40);
    for (_QNThrowRule rule : {_QNThrowRule::DiceUsed, _QNThrowRule::PipsMoved}) {
        int compared = 0;
        int rulesPart = 0;
        CompareOverAllThrows(starts, rule, compared, rulesPart);
        EXPECT_EQ(compared, 40 * 21);
        // For OldEnglish the reference ignores the rule and accepts every end, so the two cannot
        // part.
        if (GetParam() == _QNVariant::OldEnglish)
            EXPECT_EQ(rulesPart, 0);
        else
            EXPECT_GT(rulesPart, 0);
    }
}

// With a double the search copies what it found below a position met again instead of searching
// it anew: compared over other positions with four dice and with three left after one was played.
TEST_P(MoveGeneratorReference, DoublesThatMeetTheSamePositionsAgain)
{
    _QNLegalMoves legal;
    int compared = 0;
    for (const _QNBoardPosition& start : Positions(GetParam(), 4, 9001u)) {
        for (int d = 1; d <= 6; ++d) {
            // Three dice also stay clear of the exception for the first double, which asks for
            // four.
            for (const std::vector<int>& dice : {std::vector<int>{d, d, d, d}, std::vector<int>{d, d, d}}) {
                SCOPED_TRACE(testing::Message() << dice.size() << " dice of " << d);
                GenerateLegalEnds(dice, start, legal);
                ASSERT_NO_FATAL_FAILURE(ExpectSame(legal, Generate(dice, start, _QNThrowRule::DiceUsed)));
                ++compared;
            }
        }
    }
    // Each position gives 12 comparisons, six doubles in two lengths, so more than 40 positions
    // are required.
    EXPECT_GT(compared, 12 * 40);
}

INSTANTIATE_TEST_SUITE_P(Variants, MoveGeneratorReference,
                         testing::Values(_QNVariant::Narde, _QNVariant::Backgammon, _QNVariant::Nackgammon,
                                         _QNVariant::OldEnglish, _QNVariant::Tavla, _QNVariant::Nardegammon));

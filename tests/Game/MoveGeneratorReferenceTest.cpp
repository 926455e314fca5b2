// The generator against a plain transcription of the rules: copies of positions, an ordered map
// of sequences and the literal six-block scan, compared end by end and sequence by sequence over
// positions from seeded random play of every variant and all 21 throws.

#include "QNMoveGenerator.h"
#include "QNRound.h"
#include "QNVariant.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using Sequence = std::vector<_QNMove>;
using SequenceMap = std::map<_QNBoardPosition, std::vector<Sequence>>;

struct Reference {
    std::vector<_QNBoardPosition> ends;
    std::vector<Sequence> sequences;
};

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

void Record(const _QNBoardPosition& p, SequenceMap& map, std::set<_QNBoardPosition>& result)
{
    map[p].push_back(Sequence(p.GetMoves().begin(), p.GetMoves().end()));
    result.insert(p);
}

std::set<_QNBoardPosition> Expand(const _QNBoardPosition& p, const std::vector<int>& dice, SequenceMap& map, int restricted)
{
    std::set<_QNBoardPosition> result;
    const int variant = p.GetVariant();
    const bool narde = _QNVariant::IsNardeLike(variant);
    const int d = dice[0];
    const std::vector<int> rest(dice.begin() + 1, dice.end());
    if (p.GetMyBar() > 0) {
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
            if (i < d - 1 && higher)
                continue;
            copy.ApplyMove({i, -1, d});
        } else {
            const int t = i - d;
            const int opposing = p.GetOpponentChips(t);
            if ((narde && opposing > 0) || opposing >= 2 || (variant == _QNVariant::OldEnglish && p.GetMyChips(t) >= 5))
                continue;
            copy.ApplyMove({i, t, d});
            if (narde && i == 23) {
                const bool firstDouble = p.GetMyChips(23) == 15 && dice.size() == 4 && dice[0] == dice[1]
                    && (dice[0] == 3 || dice[0] == 4 || dice[0] == 6);
                passOn = firstDouble ? restricted : 23;
            }
            if (variant == _QNVariant::Tavla && opposing == 1 && t < 6)
                passOn = t;
        }
        if (rest.empty()) {
            if (BlockAllowed(copy))
                Record(copy, map, result);
            continue;
        }
        std::set<_QNBoardPosition> deeper = Expand(copy, rest, map, passOn);
        if (!deeper.empty())
            result.insert(deeper.begin(), deeper.end());
        else if (BlockAllowed(copy))
            Record(copy, map, result);
    }
    return result;
}

Reference Generate(const std::vector<int>& dice, const _QNBoardPosition& start)
{
    SequenceMap map;
    std::set<_QNBoardPosition> ends = Expand(start, dice, map, -1);
    const bool twoDifferent = dice.size() == 2 && dice[0] != dice[1];
    if (twoDifferent) {
        const std::set<_QNBoardPosition> swapped = Expand(start, {dice[1], dice[0]}, map, -1);
        ends.insert(swapped.begin(), swapped.end());
    }
    int lowest = 30000;
    int highest = 0;
    for (const _QNBoardPosition& end : ends) {
        lowest = std::min(lowest, end.GetMyPips());
        highest = std::max(highest, end.GetMyPips());
    }
    const int variant = start.GetVariant();
    int threshold = 0;
    if (variant == _QNVariant::OldEnglish)
        threshold = highest;
    else if (twoDifferent)
        threshold = start.GetMyPips() - (start.IsAllHome() ? std::min(dice[0], dice[1]) : std::max(dice[0], dice[1])) - 1;
    Reference out;
    std::vector<Sequence> back;
    int running = 0;
    for (const _QNBoardPosition& end : ends) {
        const int pips = end.GetMyPips();
        if (pips != lowest && pips > threshold)
            continue;
        out.ends.push_back(end);
        int mark = 999;
        if (!(variant == _QNVariant::Narde || variant == _QNVariant::Tavla || start.IsAllHome())) {
            const int opponent = end.GetOpponentPips();
            mark = opponent >= running ? opponent : 0;
            running = std::max(running, opponent);
        }
        const std::vector<Sequence>& found = map[end];
        if (mark > 0 && pips == lowest)
            out.sequences.insert(out.sequences.begin(), found.begin(), found.end());
        else
            back.insert(back.end(), found.begin(), found.end());
        out.ends.back().SetMoves({});
        _QNMoveList first;
        for (const _QNMove& m : found.front())
            first.Append(m);
        out.ends.back().SetMoves(first);
    }
    out.sequences.insert(out.sequences.end(), back.begin(), back.end());
    return out;
}

// Start positions and positions of seeded random play, either side to move.
std::vector<_QNBoardPosition> Positions(int variant, int games)
{
    std::vector<_QNBoardPosition> positions{_QNRound::InitialPosition(variant)};
    std::mt19937 random(77u + static_cast<unsigned>(variant));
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
            if (!legal.ends.empty()) {
                p = legal.ends[random() % legal.ends.size()];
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

} // namespace

class MoveGeneratorReference : public testing::TestWithParam<int>
{
};

TEST_P(MoveGeneratorReference, SameEndsAndSequencesAsThePlainRules)
{
    const int variant = GetParam();
    _QNLegalMoves legal;
    int compared = 0;
    for (const _QNBoardPosition& start : Positions(variant, 6)) {
        for (int a = 1; a <= 6; ++a) {
            for (int b = 1; b <= a; ++b) {
                const std::vector<int> dice = a == b ? std::vector<int>{a, a, a, a} : std::vector<int>{a, b};
                GenerateLegalEnds(dice, start, legal);
                const Reference expected = Generate(dice, start);
                ASSERT_EQ(legal.ends.size(), expected.ends.size()) << a << "-" << b;
                for (size_t k = 0; k < expected.ends.size(); ++k) {
                    ASSERT_EQ(legal.ends[k], expected.ends[k]) << a << "-" << b << " end " << k;
                    ASSERT_EQ(legal.ends[k].GetMoves(), expected.ends[k].GetMoves()) << a << "-" << b << " end " << k;
                }
                ASSERT_EQ(legal.sequences.size(), expected.sequences.size()) << a << "-" << b;
                for (size_t k = 0; k < expected.sequences.size(); ++k)
                    ASSERT_EQ(Sequence(legal.sequences[k].begin(), legal.sequences[k].end()), expected.sequences[k])
                        << a << "-" << b << " sequence " << k;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 21 * 20);
}

INSTANTIATE_TEST_SUITE_P(Variants, MoveGeneratorReference,
                         testing::Values(_QNVariant::Narde, _QNVariant::Backgammon, _QNVariant::Nackgammon,
                                         _QNVariant::OldEnglish, _QNVariant::Tavla, _QNVariant::Nardegammon));

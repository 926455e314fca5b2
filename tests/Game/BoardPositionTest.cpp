/*
 * Checks the rules of a stored board position: how each side sees the points, how pips, blocks,
 * home and contact are counted, and what a move changes. Points are stored once in side 0's
 * numbering, and the perspective decides which side the "my" and "opponent" calls mean and how
 * their indices translate. Moves use 24 for the bar and -1 for the tray, and each applied move is
 * also appended to a list. That list is not part of the position's identity, which is why copying,
 * assigning and comparing treat it differently.
 */
#include "QNBoardPosition.h"
#include "QNContractViolation.h"
#include "QNVariant.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

_QNBoardPosition Empty(int variant)
{
    _QNBoardPosition p;
    p.SetVariant(variant);
    return p;
}

// Both sides start with all fifteen checkers on one head. Side 1's is stored on 11, which it sees
// as its own 23.
_QNBoardPosition NardeStart()
{
    _QNBoardPosition p = Empty(_QNVariant::Narde);
    p.SetChips(0, 23, 15);
    p.SetChips(1, 11, 15);
    return p;
}

// The two sides mirror each other: a point of side 0 and its counterpart for side 1 add up to 23,
// as in 5 and 18, 7 and 16, 12 and 11, 23 and 0.
_QNBoardPosition BackgammonStart()
{
    _QNBoardPosition p = Empty(_QNVariant::Backgammon);
    p.SetChips(0, 5, 5);
    p.SetChips(0, 7, 3);
    p.SetChips(0, 12, 5);
    p.SetChips(0, 23, 2);
    p.SetChips(1, 0, 2);
    p.SetChips(1, 11, 5);
    p.SetChips(1, 16, 3);
    p.SetChips(1, 18, 5);
    return p;
}

// Returns the violation's text, or an empty string if nothing was thrown, so a missing exception
// fails the comparison as well. Other exception types pass through.
std::string ThrownText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const _QNContractViolation& error) {
        return error.what();
    }
    return "";
}

} // namespace

// In Narde side 1's view is turned by half the board: stored 11 becomes (11 + 12) % 24 = 23. In
// Backgammon it is mirrored: stored 18 becomes 23 - 18 = 5. Writes take the same way back.
TEST(BoardPosition, PerspectiveMappingPerVariant)
{
    _QNBoardPosition narde = NardeStart();
    narde.SetPerspective(1);
    EXPECT_EQ(narde.GetMyChips(23), 15); // side 1's head is stored at index 11
    EXPECT_EQ(narde.GetOpponentChips(11), 15);
    EXPECT_EQ(narde.GetMyPoints()[23], 15);

    _QNBoardPosition bg = BackgammonStart();
    bg.SetPerspective(1);
    EXPECT_EQ(bg.GetMyChips(23), 2); // stored index 0
    EXPECT_EQ(bg.GetMyChips(5), 5);  // stored index 18
    EXPECT_EQ(bg.GetOpponentChips(0), 2); // side 0's two on stored 23, mirrored
    // Own point 3 is stored on 23 - 3 = 20.
    bg.SetMyChips(3, 4);
    EXPECT_EQ(bg.GetChips(1, 20), 4);
}

// A checker on point i needs i + 1 pips to leave the board. Narde gives 15 * 24 = 360, Backgammon
// 5 * 6 + 3 * 8 + 5 * 13 + 2 * 24 = 167.
TEST(BoardPosition, PipCounts)
{
    struct Case {
        _QNBoardPosition position;
        int perspective;
        int myPips;
        int opponentPips;
    } cases[] = {
        {NardeStart(), 0, 360, 360},
        {NardeStart(), 1, 360, 360},
        {BackgammonStart(), 0, 167, 167},
        {BackgammonStart(), 1, 167, 167},
    };
    for (auto& c : cases) {
        c.position.SetPerspective(c.perspective);
        EXPECT_EQ(c.position.GetMyPips(), c.myPips);
        EXPECT_EQ(c.position.GetOpponentPips(), c.opponentPips);
    }
    _QNBoardPosition bar = BackgammonStart();
    // One of side 1's two rearmost checkers moves to the bar. It cost 24 pips on its point and
    // costs 25 on the bar, so the total becomes 168.
    bar.SetChips(1, 0, 1);
    bar.SetBar(1, 1);
    EXPECT_EQ(bar.GetOpponentPips(), 167 - 24 + 25);
}

TEST(BoardPosition, ContractViolationsCarryFixedTextsAndChangeNothing)
{
    _QNBoardPosition p = BackgammonStart();
    const _QNBoardPosition before = p;
    EXPECT_EQ(ThrownText([&] { p.SetPerspective(2); }), "newPerspective must be 0 or 1");
    EXPECT_EQ(ThrownText([&] { p.GetMyChips(24); }), "Invalid position");
    EXPECT_EQ(ThrownText([&] { p.GetOpponentChips(-1); }), "Invalid position");
    EXPECT_EQ(ThrownText([&] { p.SetMyChips(30, 1); }), "Invalid position");
    EXPECT_EQ(ThrownText([&] { p.DecrementMyBar(); }), "Cannot decrement - already zero");
    // 24 is the bar as a source, and the bar is empty. As a target in the next line it is not a
    // valid point, and 25 is not a valid source.
    EXPECT_EQ(ThrownText([&] { p.ApplyMove({24, 20, 4}); }), "Cannot decrement - already zero");
    EXPECT_EQ(ThrownText([&] { p.ApplyMove({5, 24, 4}); }), "Invalid position");
    EXPECT_EQ(ThrownText([&] { p.ApplyMove({25, 3, 4}); }), "Invalid position");
    // Equality leaves out the move list, so the list needs its own check to show that no rejected
    // move was recorded.
    EXPECT_EQ(p, before);
    EXPECT_TRUE(p.GetMoves().Empty());
}

TEST(BoardPosition, ApplyMoveHitsEveryOpposingChecker)
{
    _QNBoardPosition p = Empty(_QNVariant::FreeStyle);
    p.SetChips(0, 8, 1);
    p.SetChips(1, 5, 2);
    // Both opposing checkers on 5 go to the bar, not just one of them.
    p.ApplyMove({8, 5, 3});
    EXPECT_EQ(p.GetChips(0, 5), 1);
    EXPECT_EQ(p.GetChips(1, 5), 0);
    EXPECT_EQ(p.GetBar(1), 2);

    p.SetBar(0, 1);
    // The bar checker enters on 20, then the one on 5 is borne off through -1.
    p.ApplyMove({24, 20, 4});
    p.ApplyMove({5, -1, 6});
    // Overwrites the one checker just borne off with three, so the next move from the tray leaves
    // two.
    p.SetBorneOff(0, 3);
    p.ApplyMove({-1, 2, 0}); // taken back from the tray by the editor
    EXPECT_EQ(p.GetBar(0), 0);
    EXPECT_EQ(p.GetChips(0, 20), 1);
    EXPECT_EQ(p.GetBorneOff(0), 2);
    EXPECT_EQ(p.GetChips(0, 2), 1);
    // Only applied moves are recorded. The counts set directly in between leave no entry.
    ASSERT_EQ(p.GetMoves().Size(), 4);
    EXPECT_EQ(p.GetMoves()[1], (_QNMove{24, 20, 4}));
}

// The copy constructor and operator= take the move list along. Assign takes over the position
// alone and leaves the target's own moves in place.
TEST(BoardPosition, CopyKeepsMovesAssignDoesNot)
{
    _QNBoardPosition a = BackgammonStart();
    a.ApplyMove({12, 6, 6});
    a.ApplyMove({7, 6, 1});
    _QNBoardPosition b(a);
    EXPECT_EQ(b.GetMoves(), a.GetMoves());
    _QNBoardPosition c;
    // A move that does not occur in a, so its survival after Assign can be told from a copied
    // list.
    c.ApplyMove({-1, -1, 0});
    c.Assign(a);
    EXPECT_EQ(c, a);
    ASSERT_EQ(c.GetMoves().Size(), 1);
    EXPECT_EQ(c.GetMoves()[0], (_QNMove{-1, -1, 0}));

    // Long editor lists spill out of the inline storage and still copy whole.
    _QNBoardPosition editor = Empty(_QNVariant::FreeStyle);
    editor.SetBorneOff(0, 15);
    for (int i = 0; i < 9; ++i)
        editor.ApplyMove({-1, i, 0});
    _QNBoardPosition copy = editor;
    ASSERT_EQ(copy.GetMoves().Size(), 9);
    EXPECT_EQ(copy.GetMoves()[8], (_QNMove{-1, 8, 0}));
    // A plain assignment over nine moves leaves exactly the two of a.
    copy = a;
    EXPECT_EQ(copy.GetMoves().Size(), 2);
}

TEST(BoardPosition, EqualityAndOrderIgnoreVariantAndMoves)
{
    _QNBoardPosition a = BackgammonStart();
    _QNBoardPosition b = BackgammonStart();
    b.SetVariant(_QNVariant::Tavla);
    // There and back: the checkers stand as before, but two moves are now on record.
    a.ApplyMove({5, 4, 1});
    a.ApplyMove({4, 5, 0});
    EXPECT_EQ(a, b);
    std::set<_QNBoardPosition> set{a};
    EXPECT_FALSE(set.insert(b).second);
    EXPECT_EQ(set.begin()->GetMoves().Size(), 2); // the first inserted keeps its moves

    // Each field in its own direction: borne off and side 0's points ascending, bars and side 1's
    // points descending.
    const auto less = [](auto edit) {
        // Compares an empty position x with a copy y changed in one field. Returning both
        // directions shows which of them sorts first and that the order holds one way only.
        _QNBoardPosition x = Empty(_QNVariant::Backgammon);
        _QNBoardPosition y = x;
        edit(y);
        return std::make_pair(x < y, y < x);
    };
    EXPECT_EQ(less([](auto& y) { y.SetPerspective(1); }), std::make_pair(true, false));
    EXPECT_EQ(less([](auto& y) { y.SetBorneOff(0, 1); }), std::make_pair(true, false));
    EXPECT_EQ(less([](auto& y) { y.SetBorneOff(1, 1); }), std::make_pair(true, false));
    EXPECT_EQ(less([](auto& y) { y.SetBar(0, 1); }), std::make_pair(false, true));
    EXPECT_EQ(less([](auto& y) { y.SetBar(1, 1); }), std::make_pair(false, true));
    EXPECT_EQ(less([](auto& y) { y.SetChips(0, 7, 1); }), std::make_pair(true, false));
    EXPECT_EQ(less([](auto& y) { y.SetChips(1, 7, 1); }), std::make_pair(false, true));
    // Earlier points decide before later ones, and side 0 before side 1 on a point.
    _QNBoardPosition x = Empty(_QNVariant::Backgammon);
    _QNBoardPosition y = x;
    // Both differences on point 3 put y first. The five checkers on 20 would put x first, but they
    // come too late to decide.
    x.SetChips(0, 3, 1);
    y.SetChips(1, 3, 1);
    y.SetChips(0, 20, 5);
    EXPECT_TRUE(y < x);
}

// A block is a run of at least six held points, reported as its first and last point in falling
// order. Several blocks follow each other in one flat list of pairs.
TEST(BoardPosition, Blocks)
{
    const auto mine = [](int variant, std::initializer_list<int> held) {
        _QNBoardPosition p = Empty(variant);
        // A single checker holds a point in Narde, while the other variant used here needs two.
        for (int point : held)
            p.SetMyChips(point, variant == _QNVariant::Narde ? 1 : 2);
        return p.GetMyBlocks();
    };
    EXPECT_EQ(mine(_QNVariant::Narde, {10, 9, 8, 7, 6, 5}), (std::vector<int>{10, 5}));
    EXPECT_EQ(mine(_QNVariant::Narde, {2, 1, 0, 23, 22, 21}), (std::vector<int>{2, 21}));
    EXPECT_EQ(mine(_QNVariant::Narde, {16, 15, 14, 13, 12, 11}), (std::vector<int>{})); // 11 never joins
    EXPECT_EQ(mine(_QNVariant::Backgammon, {17, 16, 15, 14, 13, 12}), (std::vector<int>{17, 12}));
    // The gap on 3 splits the run. 9 to 4 is the first block, and the second passes from 0 to 23
    // and reaches 20, seven points in all.
    EXPECT_EQ(mine(_QNVariant::Backgammon, {9, 8, 7, 6, 5, 4, 2, 1, 0, 23, 22, 21, 20}),
              (std::vector<int>{9, 4, 2, 20}));
    _QNBoardPosition single = Empty(_QNVariant::Backgammon);
    for (int point = 10; point >= 5; --point)
        single.SetMyChips(point, 1); // one checker does not hold a point outside Narde
    EXPECT_TRUE(single.GetMyBlocks().empty());

    const auto theirs = [](std::initializer_list<int> held) {
        _QNBoardPosition p = Empty(_QNVariant::Backgammon);
        for (int point : held)
            p.SetOpponentChips(point, 2);
        return p.GetOpponentBlocks();
    };
    // For the opponent, six points ending on 5 are not reported, while the same length ending on 6
    // is.
    EXPECT_EQ(theirs({10, 9, 8, 7, 6, 5}), (std::vector<int>{}));
    EXPECT_EQ(theirs({11, 10, 9, 8, 7, 6}), (std::vector<int>{11, 6}));
    EXPECT_EQ(theirs({23, 22, 21, 20, 19, 18, 16}), (std::vector<int>{23, 18}));
}

// Home is points 0 to 5. Borne-off checkers do not spoil "all home", but they are not in the home
// count either: ten here, with five in the tray.
TEST(BoardPosition, HomeAndContact)
{
    _QNBoardPosition p = Empty(_QNVariant::Backgammon);
    p.SetMyChips(3, 10);
    p.SetMyBorneOff(5);
    p.SetOpponentChips(20, 15);
    EXPECT_TRUE(p.IsAllHome());
    EXPECT_EQ(p.GetMyHomeCount(), 10);
    EXPECT_TRUE(p.IsNoContact());
    // There is no contact while the opponent's checkers all stand above mine. One on 2, below my
    // 3, ends that.
    p.SetOpponentChips(2, 1);
    EXPECT_FALSE(p.IsNoContact());
    p.SetMyChips(6, 1);
    EXPECT_FALSE(p.IsAllHome());
    p.SetBar(0, 1);
    EXPECT_FALSE(p.IsAllHome());

    // As soon as one side is off, there is no contact, whatever stands interleaved.
    _QNBoardPosition done = BackgammonStart();
    done.SetBorneOff(1, 15);
    EXPECT_TRUE(done.IsNoContact());
    EXPECT_FALSE(BackgammonStart().IsNoContact());
    _QNBoardPosition onlyPointZero = Empty(_QNVariant::Backgammon);
    onlyPointZero.SetMyChips(0, 2);
    // A point set to zero checkers does not count as occupied, so the opponent's lowest checker
    // here is the one on 5.
    onlyPointZero.SetOpponentChips(0, 0);
    onlyPointZero.SetOpponentChips(5, 3);
    EXPECT_TRUE(onlyPointZero.IsNoContact());
}

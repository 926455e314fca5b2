#include "BoardScene.h"

#include "QNMove.h"
#include "QNVariant.h"

#include <algorithm>
#include <cmath>

namespace {

// A board already showing the start of a variant, every checker at rest.
struct Layout : PhoneBoard {
    void Begin(int variant)
    {
        match->_variant = variant;
        MakeBoard();
        position = Start(variant);
        board->ShowPosition(position);
        Run(1.0f);
        sounds.clear();
    }

    // The checkers of a place from the bottom of the stack up.
    std::vector<_QNBoardChip*> On(int side, int place) const
    {
        std::vector<_QNBoardChip*> found;
        for (_QNBoardChip* checker : board->GetCheckers())
            if (checker->_side == side && checker->GetPoint() == place)
                found.push_back(checker);
        std::stable_sort(found.begin(), found.end(), [](const _QNBoardChip* a, const _QNBoardChip* b) {
            return a->GetStackOffset() < b->GetStackOffset();
        });
        return found;
    }

    int Horns() const
    {
        return static_cast<int>(
            std::count_if(sounds.begin(), sounds.end(), [](const BoardSoundCall& s) { return s.name == "horn_lose"; }));
    }

    int Moving() const
    {
        return static_cast<int>(std::count_if(board->GetCheckers().begin(), board->GetCheckers().end(),
                                              [](const _QNBoardChip* c) { return c->IsMoving(); }));
    }

    _QNBoardPosition position;
};

TEST_F(Layout, StartsFromTheTraysAndShowsThePosition)
{
    match->_variant = _QNVariant::Backgammon;
    MakeBoard();
    for (_QNBoardChip* checker : board->GetCheckers()) {
        EXPECT_EQ(checker->GetPoint(), -1);
        EXPECT_TRUE(checker->IsEdgeOn());
    }
    board->ShowPosition(Start(_QNVariant::Backgammon));
    for (_QNBoardChip* checker : board->GetCheckers())
        EXPECT_EQ(checker->GetMoveKind(), _QNBoardChip::kFromTray);
    Run(1.0f);
    struct Count {
        int side, place, count;
    };
    for (const Count& c : {Count{0, 5, 5}, {0, 7, 3}, {0, 12, 5}, {0, 23, 2}, {1, 0, 2}, {1, 11, 5}, {1, 16, 3}, {1, 18, 5}})
        EXPECT_EQ(static_cast<int>(On(c.side, c.place).size()), c.count) << c.side << " " << c.place;
    EXPECT_EQ(Moving(), 0);
}

TEST_F(Layout, AnUnchangedPositionMovesNothing)
{
    Begin(_QNVariant::Backgammon);
    board->ShowPosition(position);
    EXPECT_EQ(Moving(), 0);
    Run(0.5f);
    EXPECT_TRUE(sounds.empty());
}

TEST_F(Layout, OneCheckerFliesInAnArcAndTheRestStay)
{
    Begin(_QNVariant::Backgammon);
    const std::vector<_QNBoardChip*> before = On(0, 5);
    ASSERT_EQ(before.size(), 5u);
    position.SetChips(0, 5, 4);
    position.SetChips(0, 3, 1);
    board->ShowPosition(position);
    // The top checker of point 5 leaves in an arc; the others stay on 5 in their order, re-stacked
    // on the spot (five were compressed into the 110 units, four need less of it).
    EXPECT_EQ(before.back()->GetPoint(), 3);
    EXPECT_EQ(before.back()->GetMoveKind(), _QNBoardChip::kArc);
    for (size_t i = 0; i + 1 < before.size(); ++i) {
        EXPECT_EQ(before[i]->GetPoint(), 5);
        EXPECT_NE(before[i]->GetMoveKind(), _QNBoardChip::kArc);
        EXPECT_NE(before[i]->GetMoveKind(), _QNBoardChip::kStraight);
        EXPECT_NEAR(before[i]->GetStackOffset(), static_cast<float>(i) * (110.0f - 30.0f) / 3.0f, 1e-3);
    }
    EXPECT_FALSE(before[0]->IsMoving());  // the bottom one is where it was
    for (_QNBoardChip* checker : board->GetCheckers())
        if (checker->GetPoint() != 5 && checker->GetPoint() != 3) {
            EXPECT_FALSE(checker->IsMoving());
        }
    Run(0.5f);
    ASSERT_EQ(sounds.size(), 1u);  // re-stacking is silent
    EXPECT_EQ(sounds[0].name.substr(0, 13), "checker_move_");
    EXPECT_FLOAT_EQ(before.back()->GetMarginX(), GetPointAnchor(0, 3, 0).x);
}

// Two checkers on a point fit without compression: when one leaves, the other does not move.
TEST_F(Layout, AnUncompressedStackKeepsItsSlots)
{
    Begin(_QNVariant::Backgammon);
    const std::vector<_QNBoardChip*> before = On(0, 23);
    ASSERT_EQ(before.size(), 2u);
    position.SetChips(0, 23, 1);
    position.SetChips(0, 20, 1);
    board->ShowPosition(position);
    EXPECT_FALSE(before[0]->IsMoving());
    EXPECT_EQ(before[1]->GetMoveKind(), _QNBoardChip::kArc);
}

TEST_F(Layout, AHitGoesToTheBarWithTheHorn)
{
    Begin(_QNVariant::Backgammon);
    // Side 1 has two checkers on point 0; one is hit by side 0 (side 0 to move).
    for (_QNBoardChip* checker : board->GetCheckers())
        checker->_sideToMove = 0;
    position.SetChips(1, 0, 1);
    position.SetBar(1, 1);
    position.SetChips(0, 5, 4);
    position.SetChips(0, 0, 1);
    board->ShowPosition(position);
    const std::vector<_QNBoardChip*> bar = On(1, 24);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0]->GetMoveKind(), _QNBoardChip::kStraight);
    EXPECT_EQ(Horns(), 1);
    // Its own side moving it there (an undo) sounds no horn.
    sounds.clear();
    Run(1.0f);
    for (_QNBoardChip* checker : board->GetCheckers())
        checker->_sideToMove = 1;
    position.SetChips(1, 0, 2);
    position.SetBar(1, 0);
    board->ShowPosition(position);
    position.SetChips(1, 0, 1);
    position.SetBar(1, 1);
    board->ShowPosition(position);
    EXPECT_EQ(Horns(), 0);
}

TEST_F(Layout, UndoingABearOffComesOutOfTheTrayAtHalfVolume)
{
    Begin(_QNVariant::Backgammon);
    position.SetChips(0, 23, 1);
    position.SetBorneOff(0, 1);
    board->ShowPosition(position);
    ASSERT_EQ(On(0, -1).size(), 1u);
    EXPECT_EQ(On(0, -1)[0]->GetMoveKind(), _QNBoardChip::kQuick);
    Run(0.5f);
    sounds.clear();
    position.SetChips(0, 23, 2);
    position.SetBorneOff(0, 0);
    board->ShowPosition(position);
    const std::vector<_QNBoardChip*> back = On(0, 23);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1]->GetMoveKind(), _QNBoardChip::kFromTray);
    Run(0.5f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_FLOAT_EQ(sounds[0].volume, 0.5f);
}

TEST_F(Layout, TallStacksAreCompressed)
{
    Begin(_QNVariant::Backgammon);
    _QNBoardPosition tall;
    tall.SetVariant(_QNVariant::Backgammon);
    tall.SetChips(0, 3, 15);
    tall.SetChips(1, 20, 15);
    board->ShowPosition(tall);
    Run(1.0f);
    const std::vector<_QNBoardChip*> stack = On(0, 3);
    ASSERT_EQ(stack.size(), 15u);
    const float spacing = (110.0f - 30.0f) / 14.0f;
    for (size_t i = 0; i < stack.size(); ++i)
        EXPECT_NEAR(stack[i]->GetStackOffset(), spacing * static_cast<float>(i), 1e-4);
    EXPECT_NEAR(stack.back()->GetMarginY(), 272.0f - 80.0f, 1e-3);
}

TEST_F(Layout, NardeHeadUsesTheFreeColumn)
{
    Begin(_QNVariant::Narde);
    EXPECT_FLOAT_EQ(board->GetPointMaxLength(23), 240.0f);
    EXPECT_FLOAT_EQ(board->GetPointMaxLength(11), 240.0f);
    const std::vector<_QNBoardChip*> head = On(0, 23);
    ASSERT_EQ(head.size(), 15u);
    EXPECT_NEAR(head[14]->GetStackOffset(), 14.0f * 15.0f, 1e-3);
    // Two checkers on point 0 take one checker's length from the head, which is re-stacked.
    position.SetChips(0, 23, 13);
    position.SetChips(0, 0, 2);
    board->ShowPosition(position);
    EXPECT_FLOAT_EQ(board->GetPointMaxLength(23), 210.0f);
    Run(1.0f);
    const std::vector<_QNBoardChip*> shorter = On(0, 23);
    ASSERT_EQ(shorter.size(), 13u);
    EXPECT_NEAR(shorter[12]->GetStackOffset(), 12.0f * (210.0f - 30.0f) / 12.0f, 1e-3);
}

TEST_F(Layout, FastForwardPlacesEverythingAtOnceSilently)
{
    Begin(_QNVariant::Backgammon);
    g_QNGameTime->seekPoint = 100.0f;
    position.SetChips(0, 5, 0);
    position.SetChips(0, 2, 5);
    position.SetChips(1, 0, 0);
    position.SetBar(1, 2);
    board->ShowPosition(position);
    EXPECT_EQ(Moving(), 0);
    EXPECT_EQ(On(0, 2).size(), 5u);
    EXPECT_EQ(On(1, 24).size(), 2u);
    EXPECT_TRUE(sounds.empty());
}

// Mend: a position that asks for more checkers than a side has is shown as far as it goes and
// reported, never silently replaced by another one.
TEST_F(Layout, TooManyCheckersAreReported)
{
    Begin(_QNVariant::Backgammon);
    position.SetChips(0, 2, 4);  // side 0 now asks for 19: no checker is free for point 2
    board->ShowPosition(position);
    Run(1.0f);
    EXPECT_EQ(On(0, 2).size(), 0u);
    EXPECT_EQ(services.reports.size(), 1u);
    // Taken from elsewhere, the position fits again: no further report.
    position.SetChips(0, 5, 1);
    position.SetChips(0, 2, 4);
    board->ShowPosition(position);
    EXPECT_EQ(On(0, 2).size(), 4u);
    EXPECT_EQ(services.reports.size(), 1u);
    int placed = 0;
    for (int place = 0; place < 24; ++place)
        placed += static_cast<int>(On(0, place).size());
    EXPECT_EQ(placed, 15);
}

TEST_F(Layout, DrawingOrderFollowsTheStack)
{
    Begin(_QNVariant::Backgammon);
    const std::vector<_QNBoardChip*> stack = On(0, 12);
    _QNGUIComponent* layer = board->GetCheckerLayer();
    auto index = [layer](const _QNGUIComponent* c) {
        for (int i = 0; i < layer->GetSubviewCount(); ++i)
            if (layer->GetSubview(i) == c)
                return i;
        return -1;
    };
    for (size_t i = 1; i < stack.size(); ++i)
        EXPECT_GT(index(stack[i]), index(stack[i - 1]));
    // Side 0's tray draws its first (lowest) checker on top.
    position.SetChips(0, 23, 0);
    position.SetBorneOff(0, 2);
    board->ShowPosition(position);
    const std::vector<_QNBoardChip*> tray = On(0, -1);
    ASSERT_EQ(tray.size(), 2u);
    EXPECT_GT(index(tray[0]), index(tray[1]));
}

} // namespace

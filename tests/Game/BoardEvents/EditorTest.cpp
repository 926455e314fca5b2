// The position editor: checkers moved in the board's own copy, the start refused while a side has
// finished, and dice chosen before they are thrown.

#include "BoardEventsScene.h"

#include "QNBaseGameEvent.h"
#include "QNBoardChip.h"
#include "QNCallback.h"
#include "QNBoardGeometry.h"
#include "QNGUIButton.h"
#include "QNGameMode.h"
#include "QNGreenButton.h"
#include "QNMove.h"
#include "QNTurnStep.h"
#include "QNVariant.h"

#include <map>

namespace {

using PositionEditor = BoardEventsScene;

// Where the board shows each side's checkers, counted per place.
std::map<int, int> Shown(const _QNBoard& board, int side)
{
    std::map<int, int> counts;
    for (const _QNBoardChip* checker : board.GetCheckers())
        if (checker->GetSide() == side)
            ++counts[checker->GetPoint()];
    return counts;
}

std::map<int, int> Expected(const _QNBoardPosition& position, int side)
{
    std::map<int, int> counts;
    for (int point = 0; point < 24; ++point)
        if (position.GetChips(side, point) > 0)
            counts[point] = position.GetChips(side, point);
    if (position.GetBar(side) > 0)
        counts[kBoardBar] = position.GetBar(side);
    if (position.GetBorneOff(side) > 0)
        counts[kBoardTray] = position.GetBorneOff(side);
    return counts;
}

// The first checker of the side on a place (side 0's numbering).
_QNBoardChip* CheckerOn(const _QNBoard& board, int side, int place)
{
    for (_QNBoardChip* checker : board.GetCheckers())
        if (checker->GetSide() == side && checker->GetPoint() == place)
            return checker;
    return nullptr;
}

TEST_F(PositionEditor, DropsMoveCheckersInTheBoardsOwnCopy)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, true);
    ASSERT_TRUE(RunUntil([&] { return board->GetStartButton()->_visible; }));
    EXPECT_FALSE(board->GetEditButton()->_visible);
    const _QNBoardPosition start = board->GetEditorPosition();
    EXPECT_EQ(start.GetPerspective(), 0);
    RunFor(1.5f);
    EXPECT_EQ(Shown(*board, 0), Expected(start, 0));
    EXPECT_EQ(Shown(*board, 1), Expected(start, 1));

    // Side 0's checker from its 6 point onto side 1's two checkers on side 0's 1 point: both go to the bar.
    ASSERT_EQ(start.GetChips(1, 0), 2);
    EXPECT_TRUE(board->ApplyEditorDrop(CheckerOn(*board, 0, 5), 5, 0));
    const _QNBoardPosition& edited = board->GetEditorPosition();
    EXPECT_EQ(edited.GetChips(0, 0), 1);
    EXPECT_EQ(edited.GetChips(0, 5), 4);
    EXPECT_EQ(edited.GetChips(1, 0), 0);
    EXPECT_EQ(edited.GetBar(1), 2);
    EXPECT_EQ(edited.GetPerspective(), 0);
    // Side 1's checker in its own numbering: its 12 point is side 0's 11, dropped beside the board.
    EXPECT_TRUE(board->ApplyEditorDrop(CheckerOn(*board, 1, 11), 12, _QNMove::kOff));
    EXPECT_EQ(board->GetEditorPosition().GetBorneOff(1), 1);
    RunFor(1.0f);
    EXPECT_EQ(Shown(*board, 0), Expected(board->GetEditorPosition(), 0));
    EXPECT_EQ(Shown(*board, 1), Expected(board->GetEditorPosition(), 1));
    // The round's own position is untouched until Start.
    EXPECT_EQ(Round().GetPosition().GetChips(1, 0), 2);
    EXPECT_TRUE(Round().IsPositionEditor());
    EXPECT_TRUE(services.reports.empty());
}

TEST_F(PositionEditor, RefusedDropsChangeNothing)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, true);
    ASSERT_TRUE(RunUntil([&] { return board->GetStartButton()->_visible; }));
    const _QNBoardPosition before = board->GetEditorPosition();
    _QNBoardChip* checker = CheckerOn(*board, 0, 5);
    struct Case {
        const char* what;
        int from, to;
    };
    // A source the checker is not on (an empty bar would break the rules core's contract), a point
    // off the board, the same place.
    for (const Case& c : {Case{"empty bar", _QNMove::kBar, 3}, Case{"empty point", 9, 3}, Case{"empty tray", -1, 3},
                          Case{"beyond the board", 5, 24}, Case{"below the tray", -2, 3}, Case{"same place", 5, 5}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(board->ApplyEditorDrop(checker, c.from, c.to));
        EXPECT_TRUE(board->GetEditorPosition() == before);
    }
}

TEST_F(PositionEditor, StartIsRefusedWhileASideHasBorneEverythingOff)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, true);
    ASSERT_TRUE(RunUntil([&] { return board->GetStartButton()->_visible; }));
    RunFor(0.1f);  // the game clock runs: toasts show
    // Side 0's checkers one by one beside the board.
    while (board->GetEditorPosition().GetBorneOff(0) < 15) {
        _QNBoardChip* checker = nullptr;
        for (_QNBoardChip* c : board->GetCheckers())
            if (c->GetSide() == 0 && c->GetPoint() >= 0 && c->GetPoint() < 24)
                checker = c;
        ASSERT_NE(checker, nullptr);
        ASSERT_TRUE(board->ApplyEditorDrop(checker, checker->GetPoint(), _QNMove::kOff));
    }
    EXPECT_EQ(board->GetEditorPosition().GetBorneOff(0), 15);
    SimulateClick(board->GetStartButton());
    EXPECT_EQ(Toasts(), std::vector<std::string>{"SetCheckers"});
    EXPECT_TRUE(Round().IsPositionEditor());

    // One checker back on the board: play starts from the edited position.
    ASSERT_TRUE(board->ApplyEditorDrop(CheckerOn(*board, 0, kBoardTray), _QNMove::kOff, 3));
    RunFor(0.6f);
    SimulateClick(board->GetStartButton());
    EXPECT_FALSE(Round().IsPositionEditor());
    ASSERT_TRUE(RunUntil([&] { return Round().GetState() == _QNRoundState::Opening; }));
    EXPECT_FALSE(board->GetStartButton()->_visible);
    EXPECT_EQ(Round().GetPosition().GetBorneOff(0), 14);
    EXPECT_EQ(Round().GetPosition().GetChips(0, 3), 1);
}

// The opening die of side 0 that the round applies first (recorded as bus 18 arrives).
struct OpeningProbe : _QNCallback {
    explicit OpeningProbe(PositionEditor* scene) : scene(scene) {}
    void Invoke(void*) override
    {
        const _QNBaseGameEvent* event = scene->Round().GetCurrentEvent();
        if (event != nullptr && event->_side == 0 && value == 0)
            value = scene->Round().GetDice(0).GetUsable().front();
    }
    void* GetTarget() const override { return scene; }
    PositionEditor* scene;
    int value = 0;
};

TEST_F(PositionEditor, OpeningDieChosenAgainstTheComputer)
{
    NewGame(_QNGameMode::Computer, _QNVariant::Backgammon, true);
    ASSERT_TRUE(RunUntil([&] { return board->GetStartButton()->_visible; }));
    // The dice take no taps while the Edit button is hidden.
    SimulateClick(board->GetDie(0, 0));
    EXPECT_EQ(board->GetDie(0, 0)->GetValue(), 0);
    SimulateClick(board->GetStartButton());
    ASSERT_TRUE(RunUntil([&] { return board->GetEditButton()->_visible; }));
    // The computer's opening die is known by now.
    ASSERT_TRUE(RunUntil([&] { return !Round().GetDice(1).GetUsable().empty(); }));
    const int computer = Round().GetDice(1).GetUsable().front();
    RunFor(1.0f);

    SimulateClick(board->GetEditButton());
    RunFor(0.6f);  // buttons take one tap in half a second
    EXPECT_EQ(board->GetEditButton()->_tag, 1);
    EXPECT_FALSE(board->GetThrowButton(0)->_visible);
    EXPECT_TRUE(board->GetEditButton()->_visible);
    // Side 0's shown die (the ghost) steps from no face to 1, 2, ... up to the computer's value.
    _QNBoardDice* die = board->GetDie(0, 0)->GetAlpha() > 0.0f ? board->GetDie(0, 0) : board->GetDie(0, 1);
    ASSERT_GT(die->GetAlpha(), 0.0f);
    for (int face = 1; face <= computer; ++face) {
        SimulateClick(die);
        EXPECT_EQ(die->GetValue(), face);
    }
    SimulateClick(board->GetEditButton());
    RunFor(0.6f);
    EXPECT_EQ(Toasts(), std::vector<std::string>{"SetDices"});
    EXPECT_EQ(board->GetEditButton()->_tag, 1) << "still editing";

    SimulateClick(die);
    const int chosen = computer == 6 ? 1 : computer + 1;
    EXPECT_EQ(die->GetValue(), chosen);
    auto* probe = new OpeningProbe(this);
    eventBus.Subscribe(kBusOpeningThrow, probe);
    SimulateClick(board->GetEditButton());
    EXPECT_EQ(board->GetEditButton()->_tag, 0);
    EXPECT_EQ(Round().GetDice(0).GetPresets(), std::vector<int>{chosen});
    // The throw button's tap asks the round to throw; asking again changes nothing.
    Round().RequestThrow(0);
    ASSERT_TRUE(RunUntil([&] { return probe->value != 0; }));
    EXPECT_EQ(probe->value, chosen);
    eventBus.Unsubscribe(kBusOpeningThrow, probe);
}

TEST_F(PositionEditor, DiceChosenForATurn)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, true);
    ASSERT_TRUE(RunUntil([&] { return board->GetStartButton()->_visible; }));
    SimulateClick(board->GetStartButton());
    ThrowOpening(6, 2);
    ASSERT_TRUE(RunUntil([&] { return Round().GetTurnStep() == _QNTurnStep::MovesKnown; }));
    const int mover = Round().GetSideToMove();
    const _QNMoveList& sequence = Round().GetMoveSequences().front();
    for (int i = 0; i < sequence.Size(); ++i) {
        ASSERT_TRUE(Round().MoveChecker(sequence[i].from, sequence[i].to));
        RunFor(0.6f);
    }
    const int next = 1 - mover;
    ASSERT_TRUE(RunUntil([&] { return board->GetThrowButton(next)->_visible && board->GetEditButton()->_visible; }));
    SimulateClick(board->GetEditButton());
    RunFor(0.6f);
    for (int taps : {3, 5})
        for (int i = 0; i < taps; ++i)
            SimulateClick(board->GetDie(next, taps == 3 ? 0 : 1));
    EXPECT_EQ(board->GetDie(next, 0)->GetValue(), 3);
    EXPECT_EQ(board->GetDie(next, 1)->GetValue(), 5);
    SimulateClick(board->GetEditButton());
    EXPECT_EQ(Round().GetDice(next).GetPresets(), (std::vector<int>{3, 5}));
    Round().RequestThrow(next);
    ASSERT_TRUE(RunUntil([&] { return Round().GetTurnStep() == _QNTurnStep::MovesKnown; }));
    EXPECT_EQ(Round().GetDice(next).GetUsable(), (std::vector<int>{3, 5}));
}

} // namespace

namespace {

TEST_F(PositionEditor, Picture)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon, true);
    ASSERT_TRUE(RunUntil([&] { return board->GetStartButton()->_visible; }));
    // Side 1's two back checkers hit from side 0's 6 point, one of side 1's checkers borne off.
    ASSERT_TRUE(board->ApplyEditorDrop(CheckerOn(*board, 0, 5), 5, 0));
    ASSERT_TRUE(board->ApplyEditorDrop(CheckerOn(*board, 1, 11), 12, _QNMove::kOff));
    RunFor(2.0f);
    Step(0.0f, true);
    EXPECT_TRUE(host->Matches("Game/BoardEvents", "editor_phone"));
}

} // namespace

// The board follows a real round: checkers leave for the start position one after another, the
// opening dice, throws and the dimming of used dice, the buttons of a turn and a replay restart.

#include "BoardEventsScene.h"

#include "QNBoardChip.h"
#include "QNGUIButton.h"
#include "QNGUISpriteAnimation.h"
#include "QNGameMode.h"
#include "QNMove.h"
#include "QNTurnStep.h"
#include "QNVariant.h"

#include <cmath>

namespace {

using RoundReactions = BoardEventsScene;

// Each side's fifteen checkers leave in index order, evenly spread over 1.005 s. That is 1.005 /
// 14, about 0.072 s between neighbours.
TEST_F(RoundReactions, CheckersLeaveTheTraysOneAfterAnother)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon);
    const std::vector<_QNBoardChip*>& checkers = board->GetCheckers();
    // Taken before the round reaches its opening, while the checkers still rest in the trays. The
    // two margins are summed so that one number per checker is enough to notice a start along
    // either axis.
    float before[30];
    for (int i = 0; i < 30; ++i)
        before[i] = checkers[static_cast<size_t>(i)]->GetMarginX() + checkers[static_cast<size_t>(i)]->GetMarginY();
    ASSERT_TRUE(RunUntil([&] { return Round().GetState() == _QNRoundState::Opening; }));
    const float start = Clock();
    float left[30];
    // -1 means "has not left yet". Only the first change is recorded, and a checker that never
    // moves keeps -1 and misses the expected times below.
    std::fill(std::begin(left), std::end(left), -1.0f);
    // 180 frames of 1/60 s are three seconds, well past the last expected departure at 1.255 s.
    for (int frame = 0; frame < 180; ++frame) {
        for (int i = 0; i < 30; ++i) {
            const _QNBoardChip* checker = checkers[static_cast<size_t>(i)];
            if (left[i] < 0.0f && checker->GetMarginX() + checker->GetMarginY() != before[i])
                left[i] = Clock() - start;
        }
        // The positions are read before the step, so a checker that has already moved when the
        // opening state is reached counts as leaving at 0 s.
        Step();
    }
    // Side 0's checkers from 0 s, side 1's a quarter second later, each side within about a second.
    const float frame = 1.0f / 60.0f;
    // Indices 0 to 14 are side 0 and 15 to 29 side 1, so these four are the first and last checker
    // of each side. Two frames, about 0.033 s, allow for times that can only be seen at frame
    // boundaries.
    EXPECT_NEAR(left[0], 0.0f, 2 * frame);
    EXPECT_NEAR(left[14], 1.005f, 2 * frame);
    EXPECT_NEAR(left[15], 0.25f, 2 * frame);
    EXPECT_NEAR(left[29], 1.255f, 2 * frame);
    for (int i = 1; i < 15; ++i)
        EXPECT_GE(left[i], left[i - 1]) << i;
}

TEST_F(RoundReactions, OpeningDiceLandThenTheWinnerIsNamed)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon);
    // Fixes the opening dice in advance: 5 for side 0 and 3 for side 1, so side 0 wins the throw.
    ThrowOpening(5, 3);
    Step();
    // Both dice are in the air: transparent, their throw animations running, the single die sound.
    for (int side = 0; side < 2; ++side) {
        EXPECT_FLOAT_EQ(board->GetDie(side, 0)->GetAlpha(), 0.0f);
        // Either of a side's two animations may be the one that runs, so the test accepts
        // whichever is visible.
        EXPECT_TRUE(board->GetThrowAnimation(side, 0)->_visible || board->GetThrowAnimation(side, 1)->_visible);
        EXPECT_TRUE(board->IsOpeningTimerPending(side));
    }
    // The sound name ends in a variant number that is not fixed here, so calls are matched by
    // prefix: rfind with position 0 succeeds only at the start of the name. One sound per die
    // makes two.
    int singles = 0;
    for (const BoardSoundCall& call : sounds)
        if (call.name.rfind("dice_single_", 0) == 0) {
            ++singles;
            EXPECT_FLOAT_EQ(call.rate, 1.25f);
        }
    EXPECT_EQ(singles, 2);
    // 0.85 s outlasts the throw: the timers have run out, the animations are hidden and the dice
    // stand opaque with their values.
    RunFor(0.85f);
    EXPECT_FALSE(board->IsOpeningTimerPending(0));
    EXPECT_EQ(board->GetDie(0, 0)->GetValue(), 5);
    EXPECT_EQ(board->GetDie(1, 0)->GetValue(), 3);
    EXPECT_FLOAT_EQ(board->GetDie(0, 0)->GetAlpha(), 255.0f);
    EXPECT_FALSE(board->GetThrowAnimation(0, 0)->_visible);
    // Without texts the template is the key itself: a text that does not fit its value shows as it stands.
    EXPECT_EQ(Toasts(), std::vector<std::string>{"PlayerWinDropping"});
}

// Two waits are involved: the dice land within 0.85 s of the throw, and the equal-dice timer
// clears them 1.8 s after it. In between, both dice lie fully visible beside the request to throw
// again.
TEST_F(RoundReactions, EqualOpeningDiceAskForAnotherThrowAndFadeASecondLater)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon);
    ThrowOpening(4, 4);
    Step();
    // The 1.8 s are counted from the frame after the throw, hence the tolerance of two frames.
    const float thrown = Clock();
    EXPECT_TRUE(board->IsEqualDiceTimerPending());
    RunFor(0.85f);
    EXPECT_EQ(Toasts(), std::vector<std::string>{"ThrowAgain"});
    EXPECT_FLOAT_EQ(board->GetDie(0, 0)->GetAlpha(), 255.0f);
    EXPECT_FLOAT_EQ(board->GetDie(1, 0)->GetAlpha(), 255.0f);
    ASSERT_TRUE(RunUntil([&] { return !board->IsEqualDiceTimerPending(); }, 3.0f));
    EXPECT_NEAR(Clock() - thrown, 1.8f, 2.0f / 60.0f);
    // The timer only starts the fade, so the alpha is read after another 0.6 s.
    RunFor(0.6f);
    // Faded out; side 0's ghost for the next throw is back at half strength at most.
    EXPECT_FLOAT_EQ(board->GetDie(1, 1)->GetAlpha(), 0.0f);
    // Adding the two alphas limits both dice at once, whichever of them shows the ghost.
    EXPECT_LE(board->GetDie(0, 0)->GetAlpha() + board->GetDie(0, 1)->GetAlpha(), 127.0f);
}

// Plays side 0's first turn (the opening pair) with the round's first legal sequence.
void PlayFirstSequence(RoundReactions& scene)
{
    const _QNMoveList& sequence = scene.Round().GetMoveSequences().front();
    for (int i = 0; i < sequence.Size(); ++i) {
        // A failed ASSERT returns from this helper alone, and it can be used here only because the
        // helper returns void.
        ASSERT_TRUE(scene.Round().MoveChecker(sequence[i].from, sequence[i].to));
        // Gives the board time to carry one checker before the next leaves.
        scene.RunFor(0.6f);
    }
}

// A double is four moves on two dice, so each die pays for two of them. Side 0 first has to play
// its opening turn, because the double is preset for side 1's throw.
TEST_F(RoundReactions, ADoubleDimsItsDiceMoveByMove)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon);
    ThrowOpening(5, 3);
    ASSERT_TRUE(RunUntil([&] { return Round().GetTurnStep() == _QNTurnStep::MovesKnown; }));
    ASSERT_EQ(Round().GetSideToMove(), 0);
    PlayFirstSequence(*this);
    // The dice have to be preset between the start of side 1's turn and its throw. Waiting for
    // exactly this step keeps the values from reaching another throw.
    ASSERT_TRUE(RunUntil([&] { return Round().GetSideToMove() == 1 && Round().GetTurnStep() == _QNTurnStep::NewTurn; }));
    _QNDice& dice = Round().GetDice(1);
    // Values left from earlier presets would be thrown first, so they are dropped before the two
    // fours go in.
    dice.ClearPresets();
    dice.PushValue(4);
    dice.PushValue(4);
    ASSERT_TRUE(RunUntil([&] { return board->GetThrowButton(1)->_visible; }));
    ASSERT_TRUE(Round().RequestThrow(1));
    ASSERT_TRUE(RunUntil([&] { return Round().GetTurnStep() == _QNTurnStep::MovesKnown; }));
    RunFor(0.9f);
    EXPECT_EQ(board->GetDie(1, 0)->GetValue(), 4);
    EXPECT_EQ(board->GetDie(1, 1)->GetValue(), 4);
    EXPECT_FLOAT_EQ(board->GetDie(1, 0)->GetAlpha(), 255.0f);
    // Expected alpha after each move. The first die goes to 200 when half used and to 127 when
    // used up, while the second stays at 255. Moves three and four then take the second die
    // through the same two values.
    const float first[] = {200, 127, 127, 127};
    const float second[] = {255, 255, 200, 127};
    // A copy, so the loop keeps its four moves whatever the round does to its own list as they are
    // made.
    const _QNMoveList sequence = Round().GetMoveSequences().front();
    ASSERT_EQ(sequence.Size(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Round().MoveChecker(sequence[i].from, sequence[i].to)) << i;
        // The round records the move first. The extra step afterwards gives the board a frame to
        // dim the die before the alpha is read.
        ASSERT_TRUE(RunUntil([&] { return static_cast<int>(Round().GetMovesMade().size()) == i + 1; }));
        Step();
        EXPECT_FLOAT_EQ(board->GetDie(1, 0)->GetAlpha(), first[i]) << "move " << i + 1;
        EXPECT_FLOAT_EQ(board->GetDie(1, 1)->GetAlpha(), second[i]) << "move " << i + 1;
    }
}

TEST_F(RoundReactions, AReplayRestartPutsEveryCheckerInItsTrayAndSilencesTheBoard)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon);
    ThrowOpening(6, 1);
    RunFor(0.3f);  // checkers on their way, dice in the air
    g_QNEventBus->Post(kEventReplaySeek, nullptr);
    // Compares the whole list, so both the set of silenced sounds and their order count.
    EXPECT_EQ(stopped, (std::vector<std::string>{"dice_single_1", "dice_single_2", "dice_single_3", "dice_pair_1",
                                                "dice_pair_2", "dice_pair_3", "checker_move_1", "checker_move_2",
                                                "checker_move_3", "checker_up_1", "checker_up_2", "checker_up_3",
                                                "horn_lose", "score_counter", "start_game", "finish_game",
                                                "restore_timer", "timer_tick"}));
    // No frame runs between the post and these checks, so everything has to be reset inside the
    // event handler itself, without an animation back to the tray.
    for (const _QNBoardChip* checker : board->GetCheckers()) {
        EXPECT_EQ(checker->GetPoint(), kBoardTray);
        EXPECT_FALSE(checker->IsMoving());
        // The place in the tray depends on the side and on the checker's height in the stack, so
        // each checker has its own target.
        const _QNPoint tray = GetPointAnchor(checker->GetSide(), kBoardTray, checker->GetStackOffset());
        EXPECT_FLOAT_EQ(checker->GetMarginX(), tray.x);
        EXPECT_FLOAT_EQ(checker->GetMarginY(), tray.y);
    }
    for (int side = 0; side < 2; ++side) {
        EXPECT_FALSE(board->IsOpeningTimerPending(side));
        EXPECT_FLOAT_EQ(board->GetDie(side, 0)->GetAlpha(), 0.0f);
        EXPECT_FALSE(board->GetThrowAnimation(side, 0)->_visible);
        EXPECT_FALSE(board->GetThrowAnimation(side, 1)->_visible);
    }
    EXPECT_TRUE(Toasts().empty());
}

// The sign gives the side and the magnitude the content: -4005 is emote 4005 from side 1, 1003 is
// phrase 1003 - 1000 = 3 from side 0. The cases sit on the borders: 4000 is still a phrase and
// 4001 an emote, 1000 and 500 give neither, and 0 falls to side 1.
TEST_F(RoundReactions, PlayerReactionsReadFromTheBus)
{
    struct Case {
        intptr_t value;
        int side, emote;
        const char* phrase;
    };
    const Case cases[] = {{-4005, 1, 4005, ""}, {1003, 0, 0, "QuickPhrase3"}, {-1001, 1, 0, "QuickPhrase1"},
                          {4000, 0, 0, "QuickPhrase3000"}, {4001, 0, 4001, ""}, {500, 0, 0, ""},
                          {1000, 0, 0, ""}, {0, 1, 0, ""}};
    for (const Case& c : cases) {
        // Names the value in a failure message, since all cases share the same three checks.
        SCOPED_TRACE(c.value);
        const _QNBoard::Reaction reaction = _QNBoard::ReadReaction(c.value);
        EXPECT_EQ(reaction.side, c.side);
        EXPECT_EQ(reaction.emote, c.emote);
        EXPECT_EQ(reaction.phrase, c.phrase);
    }
}

TEST_F(RoundReactions, TheMessageLineFadesInAndOut)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon);
    RunFor(0.1f);
    // The payload is the text itself, and the bus takes a non-const pointer, hence the cast.
    // Posting null takes the line away again.
    g_QNEventBus->Post(kBusWaiting, const_cast<char*>("Waiting"));
    _QNGUIComponent* line = board->GetMessageLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->_tag, 1234567);
    EXPECT_FLOAT_EQ(line->GetWidth(), 482.0f);
    EXPECT_FLOAT_EQ(line->GetHeight(), 90.0f);
    EXPECT_STREQ(board->GetMessageText()->GetText(), "Waiting");
    RunFor(0.2f);
    EXPECT_TRUE(line->_visible);
    EXPECT_FLOAT_EQ(line->GetAlpha(), 255.0f);
    // Centred: the text's own width decides where the box starts.
    EXPECT_GT(board->GetMessageText()->GetMarginX(), 100.0f);
    g_QNEventBus->Post(kBusWaiting, nullptr);
    RunFor(0.2f);
    EXPECT_FALSE(line->_visible);
    // While fast-forwarding no text shows.
    g_QNGameTime->seekPoint = g_QNGameTime->clock + 100.0f;
    // The seek point lies 100 s ahead of the clock, so the 0.2 s that follow stay entirely within
    // the fast-forward.
    g_QNEventBus->Post(kBusWaiting, const_cast<char*>("Waiting"));
    RunFor(0.2f);
    EXPECT_FALSE(line->_visible);
}

// The events carry no payload. The handlers read the new value from the configuration, so each
// option has to be set before its event is posted.
TEST_F(RoundReactions, OptionTogglesShowAndHideTheirLayers)
{
    NewGame(_QNGameMode::Hotseat, _QNVariant::Backgammon);
    g_QNConfig->_fieldsNumeration = true;
    g_QNEventBus->Post(kEventFieldsNumerationToggled, nullptr);
    EXPECT_TRUE(board->GetNumbersLayer()->_visible);
    // One option governs two layers, the markers and the lights.
    g_QNConfig->_tips = false;
    g_QNEventBus->Post(kEventTipsToggled, nullptr);
    EXPECT_FALSE(board->GetMarkersLayer()->_visible);
    EXPECT_FALSE(board->GetLightsLayer()->_visible);
    g_QNConfig->_invertCheckers = 1;
    g_QNEventBus->Post(kEventInvertCheckersToggled, nullptr);
    EXPECT_EQ(board->GetCheckers()[0]->GetFaceName().rfind("chipb", 0), 0u) << board->GetCheckers()[0]->GetFaceName();
    g_QNConfig->_showCustomBoard = false;
    g_QNEventBus->Post(kEventShowCustomBoardToggled, nullptr);
    // A checker may have no shine at all, so a missing one counts as hidden.
    for (const _QNBoardChip* checker : board->GetCheckers())
        EXPECT_FALSE(checker->GetShine() != nullptr && checker->GetShine()->_visible);
}

} // namespace

// Whole matches with people at the board: against the computer and two people on one device,
// playing through the board's operations (one-touch moves, paths, undo, end turn) and the doubling
// dialogue (the computer's answer, the alerts and their callbacks).

#include "MatchFixture.h"

#include "QNDoublingEvent.h"
#include "QNFinishEvent.h"
#include "QNResultDoublingEvent.h"
#include "QNVariant.h"

namespace {

using fixtures::BusEntry;

// Plays the sides of the people as the board would, from the bus posts and the queued alerts.
class Person
{
public:
    explicit Person(fixtures::FakeServices& services) : _services(services) {}

    void OnPost(const BusEntry& entry)
    {
        _QNGameRound& round = *g_QNGame->GetMatch()->GetRound();
        const int side = round.GetSideToMove();
        switch (entry.id) {
        case kBusThrowPrompt:
            if (round.GetState() == _QNRoundState::Opening) {
                round.RequestThrow(0);
                round.RequestThrow(1);
            } else if (round.GetTurnStep() == _QNTurnStep::NewTurn && !round.GetCube()._offered) {
                // Every fifth turn a double, where one may be offered.
                if (++_turns % 5 == 0 && round.GetMatch()->IsDoublingAllowed() && round.GetDoublingRestriction(side) == 0) {
                    round.RequestDouble(false);
                    ++offers;
                } else {
                    round.RequestThrow(side);
                }
            }
            break;
        case kBusTurnStarted:
            _undone = false;
            break;
        case kBusMovePrompt:
        case kBusCheckersMoved:
            if (round.IsLocalSide(side) && (entry.id == kBusMovePrompt || round.GetTurnStep() == _QNTurnStep::Moving))
                Move(round);
            break;
        case kBusTurnComplete:
            if (round.GetTurnStep() == _QNTurnStep::LegalEnd && round.EndTurn())
                ++endTurns;
            break;
        default:
            break;
        }
    }

    // Answers the alerts the round queued: accepts two of three.
    void AnswerAlerts()
    {
        for (auto* list : {&_services.queuedAlerts, &_services.messageAlerts}) {
            while (!list->empty()) {
                _QNGameAlert alert = std::move(list->front());
                list->erase(list->begin());
                if (list == &_services.queuedAlerts) {
                    EXPECT_EQ(alert.flags, 10);
                    ++queuedAnswers;
                } else {
                    ++messageAnswers;
                }
                // The second part depends on whether a decline would lose the match.
                EXPECT_EQ(alert.text.rfind("PlayerGainBet. Lose", 0), 0u) << alert.text;
                alert.answer(++_answers % 3 == 0 ? 0 : 1);
            }
        }
    }

    int offers = 0;
    int oneTouch = 0;
    int paths = 0;
    int undos = 0;
    int endTurns = 0;
    int queuedAnswers = 0;
    int messageAnswers = 0;

private:
    void Move(_QNGameRound& round)
    {
        const auto& made = round.GetMovesMade();
        if (round.GetTurnStep() == _QNTurnStep::MoveRequested || round.GetLegalEnds().empty())
            return;
        // Once in a while the first move is taken back.
        if (made.size() == 1 && !_undone && ++_moves % 7 == 0) {
            _undone = true;
            round.UndoMoves();
            ++undos;
            return;
        }
        for (const _QNMoveList& sequence : round.GetMoveSequences()) {
            if (sequence.Size() <= static_cast<int>(made.size()) ||
                !std::equal(made.begin(), made.end(), sequence.begin()))
                continue;
            const _QNMove& next = sequence[static_cast<int>(made.size())];
            if (round.MoveChecker(next.from, next.from)) {
                ++oneTouch;
            } else {
                EXPECT_TRUE(round.MoveChecker(next.from, next.to));
                ++paths;
            }
            return;
        }
    }

    fixtures::FakeServices& _services;
    int _turns = 0;
    int _moves = 0;
    int _answers = 0;
    bool _undone = false;
};

class PersonMatches : public fixtures::GameTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(PersonMatches, PeoplePlayWholeMatchesThroughTheBoardOperations)
{
    const int variant = GetParam();
    struct Case {
        int mode;
        bool endTurnByClick;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{0, true}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", end turn by click " << c.endTurnByClick);
        g_QNConfig->_useCube = variant != _QNVariant::Narde;
        g_QNConfig->_endTurnByClick = c.endTurnByClick;
        Person person(services);
        bus->entries.clear();
        bus->onPost = [&](const BusEntry& entry) { person.OnPost(entry); };
        _QNMatch& match = NewGame(c.mode, variant, 3, kStart + 31 * variant + c.mode);
        g_QNGameTime->timeScale = 0.25f;
        match.Start();
        ASSERT_TRUE(RunUntil(
            [&] {
                person.AnswerAlerts();
                return match._finished;
            },
            20000.0f));
        EXPECT_TRUE(services.crashReports.empty()) << services.crashReports.front();
        ASSERT_TRUE(match._winner == 0 || match._winner == 1);
        EXPECT_GE(match._scores[match._winner], 3);
        EXPECT_GT(person.oneTouch, 0);
        EXPECT_GT(person.paths, 0);
        EXPECT_GT(person.undos, 0);
        EXPECT_EQ(person.endTurns > 0, c.endTurnByClick);

        // Doubles: the computer answers one second after the offer; a declined one ends the round.
        const auto& history = match.GetEventQueue().GetHistory();
        const _QNBaseGameEvent* offer = nullptr;
        int declined = 0;
        int finishedByDecline = 0;
        for (const auto& event : history) {
            if (event->_kind == _QNGameEventKind::Doubling)
                offer = event.get();
            if (event->_kind == _QNGameEventKind::ResultDoubling) {
                ASSERT_NE(offer, nullptr);
                // One real second, which is four seconds of game time at four times the speed.
                if (c.mode == 0 && offer->_side == 0) {
                    EXPECT_NEAR(event->_time - offer->_time, 4.0f, 3 * kFrame * 4.0f);
                }
                declined += static_cast<const _QNResultDoublingEvent&>(*event)._accepted ? 0 : 1;
            }
            if (event->_kind == _QNGameEventKind::Finish &&
                static_cast<const _QNFinishEvent&>(*event)._reason == _QNFinishReason::DoubleDeclined)
                ++finishedByDecline;
        }
        EXPECT_EQ(finishedByDecline, declined);
        const bool cube = variant == _QNVariant::Backgammon || variant == _QNVariant::Nackgammon ||
            variant == _QNVariant::Nardegammon;
        if (cube && c.mode == 1) {
            EXPECT_GT(person.messageAnswers, 0);
        }
        if (!cube) {
            EXPECT_EQ(person.offers + person.queuedAnswers + person.messageAnswers, 0);
        }
        bus->onPost = nullptr;
        DestroyGame();
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, PersonMatches, ::testing::Range(0, 6));

} // namespace

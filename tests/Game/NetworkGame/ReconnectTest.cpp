// Losing the game server in the middle of a match: a dropped connection resumes its session and
// catches up on what was missed both ways; an ended session signs in anew and gets the match back
// from the server's record in one frame, sending nothing of it back.

#include "OnlineFixture.h"

#include "QNGameBusEvent.h"

namespace {

using namespace online;

class Reconnect : public OnlineTest
{
};

TEST_F(Reconnect, ADroppedConnectionResumesItsSessionAndCatchesUp)
{
    const RoomTable* table = StartMatchWithTheRoom();
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(PlayUntil([this] { return MyMovesWait(); }));
    const _QNMyPlayer* session = _client->_session;

    // The connection goes while this side still has its moves to make: they leave while it is down,
    // and the room's answers to them wait for the reconnection.
    _room->DropConnection(kMe);
    const int turns = table->Turns();
    ASSERT_TRUE(PlayUntil([this, table, turns] { return table->Turns() >= turns + 2 && MyMovesWait(); }, 120.0f));
    EXPECT_TRUE(std::find(_room->Log().begin(), _room->Log().end(), "session of 501 resumed") != _room->Log().end());
    EXPECT_EQ(_room->Logins(kMe), 1);
    EXPECT_EQ(_client->_session, session);
    EXPECT_EQ(PositionText(Round()->GetPosition()), table->Position());

    ASSERT_TRUE(PlayToTheEnd());
    EXPECT_TRUE(table->Finished());
    EXPECT_TRUE(table->Refusals().empty());
    EXPECT_EQ(Match()->_scores[0], table->Score(0));
    EXPECT_EQ(Match()->_scores[1], table->Score(1));
    EXPECT_TRUE(_game.crashReports.empty());
}

TEST_F(Reconnect, AnEndedSessionGetsItsMatchBackInOneFrameAndSendsNothingOfIt)
{
    const RoomTable* table = StartMatchWithTheRoom();
    ASSERT_NE(table, nullptr);
    // A few turns in, at this side's turn before its throw.
    ASSERT_TRUE(PlayUntil([this, table] {
        return table->Turns() >= 6 && Round()->GetState() == _QNRoundState::Playing && Round()->GetSideToMove() == 0 &&
               Round()->GetTurnStep() == _QNTurnStep::NewTurn && Match()->GetEventQueue().GetPending().empty();
    }));
    const std::string position = table->Position();

    // The server ends the session: the client drops it and asks for a new sign-in; the board then
    // leaves the match, whose leave message has no session to go out on.
    _room->EndSession(kMe);
    ASSERT_TRUE(RunUntil([this] { return _client->_session == nullptr; }, 5.0f));
    EXPECT_NE(std::find(_services.intents.begin(), _services.intents.end(), 0x4002), _services.intents.end());
    g_QNGame->Close();
    DestroyGame();

    // A new sign-in: the room sends the match again, which is caught up in one frame.
    const size_t sent = _room->Count(kMe, 50);
    fixtures::BusLog bus;
    _client->Connect();
    ASSERT_TRUE(RunUntil([] { return g_QNGame != nullptr; }, 30.0f));
    EXPECT_EQ(_room->Logins(kMe), 2);
    EXPECT_EQ(Match()->GetMatchId(), table->Id());
    _started = g_QNGame;
    _paused = true;
    Match()->Start();
    g_QNGame->Update();
    EXPECT_TRUE(Match()->GetEventQueue().GetPending().empty());
    EXPECT_EQ(PositionText(Round()->GetPosition()), position);
    EXPECT_EQ(Round()->GetTurnStep(), _QNTurnStep::NewTurn);
    // The throw waits for this side, as before.
    ASSERT_TRUE(RunUntil([&bus] { return bus.Count(kBusThrowPrompt) != 0; }, 5.0f));
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(_room->Count(kMe, 50), sent);
    EXPECT_EQ(_room->Count(kMe, 39), 0u);

    ASSERT_TRUE(PlayToTheEnd());
    EXPECT_TRUE(table->Finished());
    EXPECT_TRUE(table->Refusals().empty());
    EXPECT_EQ(Match()->_scores[0], table->Score(0));
    EXPECT_EQ(Match()->_scores[1], table->Score(1));
    EXPECT_TRUE(_game.crashReports.empty());
}

} // namespace

// A whole online match through the game server: the quick search, the match record that starts it,
// the events both ways, a double, the finish and the statistics, and the revenge match that
// replaces it; the room plays the other seat by the rules and rolls the dice.

#include "OnlineFixture.h"

#include "QNDefaultAIPlayer.h"
#include "QNGameBusEvent.h"
#include "QNStartEvent.h"

namespace {

using namespace online;

class OnlineMatch : public OnlineTest
{
protected:
    // Packet 34 as the quick page sends it: stake index 2, Backgammon, no bet lock, no weekly view.
    void SearchQuickGame()
    {
        auto* search = new _QNNetworkPacket(64);
        for (int byte : {2, 1, 1, 0, 0})
            search->WriteByte(byte);
        _client->Send(34, search);
        ASSERT_TRUE(_room->WaitFor([this] { return _room->Count(kMe, 34) == 1; }, Pump()));
    }

};

TEST_F(OnlineMatch, QuickGameToTheEndAndTheRevengeMatch)
{
    ASSERT_TRUE(SignIn());
    EXPECT_EQ(_client->_session->GetId(), kMe);
    EXPECT_EQ(_room->Logins(kMe), 1);

    // The search: 35 opens the waiting window, 40 tells it, 38 starts the match.
    SearchQuickGame();
    ASSERT_TRUE(RunUntil([this] { return !_services.handed.empty(); }, 5.0f));
    EXPECT_EQ(_services.calls.back(), "AwaitingWindow:0");
    _services.awaitingOpen = true;
    _room->Search(kBot, 2, {1});
    ASSERT_TRUE(RunUntil([] { return g_QNGame != nullptr; }, 5.0f));
    EXPECT_NE(std::find(_services.calls.begin(), _services.calls.end(), "OpponentFound:100"), _services.calls.end());
    ASSERT_NE(dynamic_cast<_QNInternetGame*>(g_QNGame), nullptr);
    EXPECT_EQ(g_QNGame->GetMode(), 3);
    EXPECT_EQ(Match()->GetMatchId(), 7001);
    EXPECT_EQ(Match()->_localSide, 0);
    EXPECT_FALSE(Match()->_viewOnly);
    EXPECT_STREQ(Match()->PlayerOfSide(1)->GetName(), "Bot");
    EXPECT_EQ(Match()->_variant, 1);
    EXPECT_EQ(Match()->_matchLength, 3);
    EXPECT_EQ(_game.usage, (std::vector<int>{0, 4}));
    EXPECT_EQ(_game.screens, (std::vector<int>{3}));

    // The board's start notification starts the match; the person doubles once.
    fixtures::BusLog bus;
    std::vector<std::string> seen;
    bus.onPost = [&seen](const fixtures::BusEntry& entry) {
        if (entry.id == kBusTurnEnded)
            seen.push_back(PositionText(GetCurrentMatch()->GetRound()->GetPosition()));
    };
    Match()->Start();
    _started = g_QNGame;
    _person.offerDouble = true;
    _eachFrame = [this] { _person.Act(); };
    ASSERT_TRUE(PlayToTheEnd()) << "the match did not end";
    _eachFrame = nullptr;

    const RoomTable* table = _room->MatchById(7001);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(table->Finished());
    EXPECT_TRUE(table->Refusals().empty()) << table->Refusals().front();
    EXPECT_TRUE(_game.crashReports.empty());
    EXPECT_TRUE(_person.doubled);
    EXPECT_GE(table->Doubles(), 1);
    // Both followed the same game: every turn left the same position here and in the room.
    EXPECT_EQ(seen, table->TurnPositions());
    EXPECT_EQ(Match()->_scores[0], table->Score(0));
    EXPECT_EQ(Match()->_scores[1], table->Score(1));
    EXPECT_EQ(Match()->_winner, table->Winner());
    EXPECT_GE(std::max(Match()->_scores[0], Match()->_scores[1]), 3);
    // The match's statistics come with packet 53 and are kept.
    ASSERT_TRUE(RunUntil([this] { return _services.lastOnlineMatch != nullptr; }, 5.0f));

    // The room asks for revenge: the board hears bus 31.
    _room->AskRevenge(kBot);
    ASSERT_TRUE(RunUntil([&bus] { return bus.Count(kBusRevengeAsked) == 1; }, 5.0f));
    // The person asks too, as the finish notification does: an empty start event.
    const size_t events = _room->Count(kMe, 50);
    _QNStartEvent request;
    g_QNGame->SendEvent(request);
    ASSERT_TRUE(RunUntil([this] { return Match() != nullptr && Match()->GetMatchId() == 7002; }, 5.0f));
    const std::vector<Bytes> sent = _room->ReceivedOfType(kMe, 50);
    ASSERT_EQ(sent.size(), events + 1);
    const Bytes& revenge = sent.back();
    ASSERT_EQ(revenge.size(), 11u);
    EXPECT_EQ(Bytes(revenge.begin(), revenge.begin() + 5), (Bytes{0x59, 0x1B, 0, 0, 0x02}));
    EXPECT_EQ(Bytes(revenge.end() - 2, revenge.end()), (Bytes{0, 0}));
    // The new match replaced the old one, which left with one packet 39 of its id.
    _room->WaitFor([this] { return _room->Count(kMe, 39) != 0; }, Pump());
    EXPECT_EQ(_room->ReceivedOfType(kMe, 39), (std::vector<Bytes>{{0x59, 0x1B, 0, 0}}));
    EXPECT_EQ(Match()->_localSide, 0);
    EXPECT_FALSE(Match()->_finished);
}

TEST_F(OnlineMatch, TheNextOpeningThatComesWithTheFinishWaitsForTheNextRound)
{
    // The room sends each round's finish and the next round's opening together: the opening is
    // the next round's, not the old round's.
    // Five points: without the cube no round ends the match.
    const RoomTable* table = StartMatchWithTheRoom(5);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(RunUntil([table] { return table->Rounds() >= 2; }, 3000.0f));
    ASSERT_TRUE(RunUntil([this] { return Match()->_roundCount == 2 && Round()->GetState() != _QNRoundState::Created; },
                         30.0f));
    EXPECT_EQ(Match()->_scores[0] + Match()->_scores[1], table->Score(0) + table->Score(1));
}

TEST_F(OnlineMatch, AGameOfMode7IsPlayedHereByTheComputer)
{
    ASSERT_TRUE(SignIn());
    const RoomTable* table = _room->StartMatch(kMe, kBot, 1, 3);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(RunUntil([] { return g_QNGame != nullptr; }, 5.0f));
    // The same match made by hand in mode 7: this device's seat goes to the computer.
    const Bytes record = table->Record(_room->ServerTime());
    auto packet = std::make_unique<_QNNetworkPacket>(MakeFrame(38, 0, record).data(), MakeFrame(38, 0, record).size());
    ASSERT_NE(CreateGame(7, std::move(packet)), nullptr);
    ASSERT_NE(dynamic_cast<_QNInternetGame*>(g_QNGame), nullptr);
    EXPECT_EQ(g_QNGame->GetMode(), 7);
    ASSERT_NE(dynamic_cast<_QNDefaultAIPlayer*>(Match()->PlayerOfSide(0)), nullptr);
    EXPECT_EQ(Match()->PlayerOfSide(0)->GetId(), kMe);
    EXPECT_EQ(_room->Count(kMe, 39), 0u);

    // Nobody plays here but the computer.
    Match()->Start();
    ASSERT_TRUE(RunUntil([this] { return Match()->_finished; }, 3000.0f));
    EXPECT_TRUE(table->Finished());
    EXPECT_TRUE(table->Refusals().empty());
    EXPECT_EQ(Match()->_scores[0], table->Score(0));
    EXPECT_EQ(Match()->_scores[1], table->Score(1));
    EXPECT_GT(_room->Count(kMe, 50), 10u);
    EXPECT_TRUE(_game.crashReports.empty());
}

} // namespace

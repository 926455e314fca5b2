// A hostile game server in the middle of a match: cut, random and impossible room events, forged
// moves and doubles, broken match records, bad search states and a flood of events in one write.
// The game refuses each (one error report per match and text), and the match plays on to its end
// in agreement with the room.

#include "OnlineFixture.h"

#include "QNGameEventRecord.h"
#include "QNLog.h"

#include <algorithm>
#include <random>

namespace {

using namespace online;

class HostileRoom : public OnlineTest
{
protected:
    void StartMatch()
    {
        _table = StartMatchWithTheRoom();
        ASSERT_NE(_table, nullptr);
        ASSERT_TRUE(PlayUntil([this] { return MyMovesWait(); }));
    }

    // A room event of the current match: kind, side (the server's) and what follows the header.
    Bytes Event(int kind, int side, const Bytes& fields = {}) const
    {
        const int32_t ms = static_cast<int32_t>(g_QNGameTime->clock * 1000.0f);
        return RecordBody().Int(_table->Id()).Byte(kind).Int(ms).Byte(side).Raw(fields).GetBytes();
    }

    void Send(const Bytes& body) { _room->SendTo(kMe, 51, body); }

    // The error reports whose error is the text (a report also lists the log, with earlier errors).
    size_t Reports(const std::string& text) const
    {
        size_t count = 0;
        for (const std::string& report : _game.crashReports)
            count += report.find("\n" + text + "\n") != std::string::npos ? 1 : 0;
        return count;
    }

    const RoomTable* _table = nullptr;
};

// 600,000 emotes of the room's seat in one write: each frame applies at most its budget of what
// came; once more wait than the queue holds, the error is logged and the connection is left as
// broken (reason 2, as for any fault of the server the client sees), the player's own events kept.
TEST_F(HostileRoom, AFloodOfRoomEventsIsAppliedInBudgetsAndItsOverflowBreaksTheConnection)
{
    StartMatch();
    const std::string before = PositionText(Round()->GetPosition());
    const _QNEventQueue& queue = Match()->GetEventQueue();
    std::vector<const _QNBaseGameEvent*> own;
    for (const auto& event : queue.GetHistory())
        own.push_back(event.get());
    _QNLog::Instance().Clear();
    _room->SendManyTo(kMe, 51, std::vector<Bytes>(600000, Event(12, 1, RecordBody().Int(4003).GetBytes())));

    fixtures::AppliedEvents applied(queue);
    const auto frame = [&] {
        Frame();
        applied.Note();
    };
    for (int i = 0; i < 6000 && _client->_connected; ++i)
        frame();
    EXPECT_FALSE(_client->_connected);
    EXPECT_EQ(_client->_reason, kReasonConnectionBroken);
    EXPECT_TRUE(_QNLog::Instance().Contains("Too many game events from the other side"));
    EXPECT_TRUE(Match()->IsFlooded());
    for (int i = 0; i < 6000 && !(queue.GetReady().empty() && queue.GetPending().empty()); ++i)
        frame();
    EXPECT_TRUE(queue.GetReady().empty() && queue.GetPending().empty());
    EXPECT_LE(applied.Most(), _QNMatch::kMostEventsPerFrame);
    EXPECT_LE(queue.GetHistory().size(), _QNEventQueue::kMostKept + own.size());
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(queue.GetHistory()[i].get(), own[i]) << "event " << i;
    EXPECT_EQ(PositionText(Round()->GetPosition()), before);
    EXPECT_TRUE(_game.crashReports.empty());
}

TEST_F(HostileRoom, TheMatchPlaysOnThroughEverything)
{
    StartMatch();
    const std::string before = PositionText(Round()->GetPosition());

    // Cut at every length, random bytes, kinds without a class, a side beyond 1, dice 0 and 7.
    const Bytes emote = Event(12, 1, RecordBody().Int(4003).GetBytes());
    for (size_t length = 0; length < emote.size(); ++length)
        Send(Bytes(emote.begin(), emote.begin() + long(length)));
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        Bytes noise(random() % 48);
        for (uint8_t& byte : noise)
            byte = uint8_t(random());
        Send(noise);
    }
    for (int kind : {1, 13, 200})
        Send(Event(kind, 1));
    Send(Event(12, 2, RecordBody().Int(4003).GetBytes()));
    Send(Event(3, 1, RecordBody().Byte(0).Byte(3).Float(0.0f).GetBytes()));
    Send(Event(3, 1, RecordBody().Byte(7).Byte(2).Float(0.0f).GetBytes()));
    Send(Event(2, 0, RecordBody().Byte(2).Byte(0).Byte(3).GetBytes()));
    Send(Event(2, 0, RecordBody().Byte(2).Byte(7).Byte(1).GetBytes()));
    // Dated far ahead: due soon all the same, so nothing behind it waits for good.
    Send(RecordBody().Int(_table->Id()).Byte(12).Int(2000000000).Byte(1).Int(4005).GetBytes());
    RunFor(_QNMatch::kMostEventLead + 1.0f);
    EXPECT_TRUE(Match()->GetEventQueue().GetPending().empty());
    EXPECT_EQ(PositionText(Round()->GetPosition()), before);
    EXPECT_EQ(Round()->GetTurnStep(), _QNTurnStep::MovesKnown);
    EXPECT_TRUE(_game.crashReports.empty());

    // Forged moves while this side waits for its own: the room's side moving out of turn, and an
    // impossible move of this side, each twice: refused, and each text reported once.
    const int die = Round()->GetDice(0).GetUsable().front();
    const Bytes backwards = RecordBody().Bool(false).Byte(1).Byte(1).Byte(24).Byte(die).GetBytes();
    for (int twice = 0; twice < 2; ++twice) {
        Send(Event(5, 1, backwards));
        Send(Event(5, 0, backwards));
        Send(Event(4, 1));
    }
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(PositionText(Round()->GetPosition()), before);
    EXPECT_EQ(Reports("Wrong side. Impossible moving"), 1u);
    EXPECT_EQ(Reports("Illegal move. Impossible moving"), 1u);
    EXPECT_EQ(Reports("Wrong side. Impossible throwing"), 1u);
    EXPECT_EQ(_game.crashReports.size(), 3u);

    // A double when the cube already stands at 64.
    _QNDoublingCube& cube = Round()->GetCube();
    const int value = cube._value;
    cube._value = 64;
    Send(Event(7, 1));
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(cube._value, 64);
    EXPECT_FALSE(cube._offered);
    EXPECT_EQ(Reports("Impossible doubling"), 1u);
    EXPECT_EQ(_game.crashReports.size(), 4u);
    cube._value = value;

    // Match records: version 8 and cut short are dropped; one of this match that announces
    // 2^31 - 1 events holds what it holds and rebuilds the game, leaving nothing.
    const _QNGame* current = g_QNGame;
    const Bytes whole = _table->Record(_room->ServerTime());
    Bytes later = whole;
    later[0] = 8;
    _room->SendTo(kMe, 38, later);
    for (size_t length : {size_t(0), size_t(5), size_t(20), size_t(40)})
        _room->SendTo(kMe, 38, Bytes(whole.begin(), whole.begin() + long(length)));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(g_QNGame, current);
    _room->SendTo(kMe, 38, _table->Record(_room->ServerTime(), 0x7FFFFFFF));
    ASSERT_TRUE(RunUntil([current] { return g_QNGame != current; }, 5.0f));
    EXPECT_EQ(Match()->GetMatchId(), _table->Id());
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(PositionText(Round()->GetPosition()), before);
    EXPECT_EQ(_room->Count(kMe, 39), 0u);

    // Search states with a stake index of 9 and 255 variants, and 40 without a waiting window.
    RecordBody state;
    state.Int(0).Int(90).Int(45000).Byte(9).Byte(255);
    for (int i = 0; i < 255; ++i)
        state.Byte(i);
    const size_t handed = _services.handed.size();
    _room->SendTo(kMe, 35, state.GetBytes());
    _room->SendTo(kMe, 40, RecordBody().Int(100).GetBytes());
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(_services.handed.size(), handed + 1);
    EXPECT_EQ(std::count(_services.calls.begin(), _services.calls.end(), "OpponentFound:100"), 0);

    // 100,000 room events in one write: emotes, other matches, kinds without a class, cut ones.
    std::vector<Bytes> flood;
    for (int i = 0; i < 100000; ++i) {
        switch (i % 4) {
        case 0:
            flood.push_back(Event(12, 1, RecordBody().Int(4001 + i % 6).GetBytes()));
            break;
        case 1:
            flood.push_back(RecordBody().Int(i).Byte(12).Int(0).Byte(1).Int(4001).GetBytes());
            break;
        case 2:
            flood.push_back(Event(6 + (i % 3) * 7, 1));
            break;
        default:
            flood.push_back(Bytes(emote.begin(), emote.begin() + 6));
            break;
        }
    }
    const int32_t received = _client->GetQueue().GetLastReceived();
    _room->SendManyTo(kMe, 51, flood);
    ASSERT_TRUE(RunUntil([&] { return _client->GetQueue().GetLastReceived() >= received + 100000; }, 60.0f));
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(PositionText(Round()->GetPosition()), before);
    EXPECT_TRUE(_client->_connected);

    // And the match goes on to its end, as the room saw it.
    ASSERT_TRUE(PlayToTheEnd());
    _eachFrame = nullptr;
    EXPECT_TRUE(_table->Finished());
    EXPECT_TRUE(_table->Refusals().empty()) << _table->Refusals().front();
    EXPECT_EQ(Match()->_scores[0], _table->Score(0));
    EXPECT_EQ(Match()->_scores[1], _table->Score(1));
    EXPECT_EQ(Match()->_winner, _table->Winner());
    EXPECT_EQ(_game.crashReports.size(), 4u);
}

} // namespace

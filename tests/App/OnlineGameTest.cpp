// The online game on the wire: the match records the root's handler of packet 38 takes or drops,
// the leave message of packet 39 byte for byte, the room events of packet 51 and what a spectator
// or a match read back from a record never sends.

#include "ServerFixture.h"

#include "QNChipMoveEvent.h"
#include "QNEmoteEvent.h"
#include "QNGameEventKind.h"
#include "QNGameEventRecord.h"
#include "QNGameRound.h"
#include "QNThrowingEvent.h"
#include "QNEngineGameServices.h"
#include "QNEngineServices.h"
#include "QNEventQueue.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNInternetGame.h"
#include "QNMatch.h"
#include "QNMyPlayer.h"
#include "RoomTable.h"

namespace {

constexpr int32_t kMe = 4242; // the account of the fixture's login
constexpr int32_t kServerTime = 1700000000;

class OnlineGame : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        InstallGameServices(&_game);
        LogIn();
    }
    void TearDown() override
    {
        DestroyGame();
        InstallGameServices(nullptr);
        ServerTest::TearDown();
    }

    void Deliver(int32_t type, const Bytes& body)
    {
        _server->SendPumping(MakeFrame(type, ++_serverSequence, body), Pump());
        Settle();
    }
    // The frames of the type the client wrote within a short while.
    std::vector<Bytes> Written(int32_t type)
    {
        std::vector<Bytes> frames;
        for (Bytes frame = _server->NextFrame(Pump(), 200); !frame.empty(); frame = _server->NextFrame(Pump(), 200))
            if (FrameReader(frame, false).Type() == type)
                frames.push_back(frame);
        return frames;
    }
    // The room event the handler passed on, given to the game as the root does.
    void DeliverRoomEvent(const Bytes& body)
    {
        Deliver(51, body);
        ASSERT_EQ(_services.roomEvents.size(), 1u);
        _QNEngineServices root;
        root.DeliverRoomEvent(std::move(_services.roomEvents[0]));
        _services.roomEvents.clear();
    }
    _QNMatch& Match() const { return *g_QNGame->GetMatch(); }

    // The root's answers: who is signed in, the server's clock, and the kept room events.
    _QNEngineGameServices _game;
};

TEST_F(OnlineGame, ClosingSendsOneLeavePacketWithTheMatchId)
{
    Deliver(38, NewMatchRecord(1234, kMe, 77, kServerTime));
    ASSERT_NE(dynamic_cast<_QNInternetGame*>(g_QNGame), nullptr);
    EXPECT_EQ(Match().GetMatchId(), 1234);
    EXPECT_EQ(Match()._localSide, 0);

    // Replaced by a game on this device: packet 39 with the old match's id, once.
    ASSERT_NE(CreateGame(1), nullptr);
    std::vector<Bytes> left = Written(39);
    ASSERT_EQ(left.size(), 1u);
    FrameReader leave(left[0], true);
    EXPECT_EQ(leave.Length(), 16);
    EXPECT_EQ(Bytes(left[0].begin(), left[0].begin() + 8), (Bytes{0x27, 0, 0, 0, 0x10, 0, 0, 0}));
    EXPECT_EQ(Bytes(left[0].begin() + 12, left[0].end()), (Bytes{0xD2, 0x04, 0, 0}));
    EXPECT_GT(leave.Sequence(), 0);

    // A game closed twice still leaves once.
    Deliver(38, NewMatchRecord(1235, kMe, 77, kServerTime));
    ASSERT_NE(dynamic_cast<_QNInternetGame*>(g_QNGame), nullptr);
    g_QNGame->Close();
    g_QNGame->Close();
    EXPECT_EQ(Written(39).size(), 1u);
}

TEST_F(OnlineGame, ARecordOfTheCurrentMatchResumesItWithoutLeaving)
{
    Deliver(38, NewMatchRecord(1234, kMe, 77, kServerTime));
    _QNGame* first = g_QNGame;
    ASSERT_NE(first, nullptr);

    // The server sends the same match again (after a new login): a new game of it, no packet 39.
    Deliver(38, NewMatchRecord(1234, kMe, 77, kServerTime));
    ASSERT_NE(g_QNGame, nullptr);
    EXPECT_EQ(Match().GetMatchId(), 1234);
    EXPECT_TRUE(Written(39).empty());

    // On the board the record waits in an intent, and the board's leaving for it sends nothing either.
    _services.boardScreen = true;
    Deliver(38, NewMatchRecord(1234, kMe, 77, kServerTime));
    ASSERT_EQ(_services.payloadIntents.size(), 1u);
    g_QNGame->Close();
    EXPECT_TRUE(Written(39).empty());

    // Another match's record ends the current one as usual.
    _services.boardScreen = false;
    Deliver(38, NewMatchRecord(5678, kMe, 77, kServerTime));
    EXPECT_EQ(Match().GetMatchId(), 5678);
    ASSERT_NE(CreateGame(1), nullptr);
    const std::vector<Bytes> left = Written(39);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(Bytes(left[0].begin() + 12, left[0].end()), (Bytes{0x2E, 0x16, 0, 0}));
}

TEST_F(OnlineGame, AnUnreadableRecordIsDroppedAtTheHandler)
{
    Deliver(38, NewMatchRecord(1234, kMe, 77, kServerTime));
    _QNGame* current = g_QNGame;
    ASSERT_NE(current, nullptr);
    const Bytes whole = NewMatchRecord(999, kMe, 77, kServerTime);
    Bytes later = whole;
    later[0] = 8; // version 8
    std::vector<Bytes> hostile = {later};
    // Cut short anywhere before its events.
    for (size_t length = 0; length + 4 < whole.size(); ++length)
        hostile.emplace_back(whole.begin(), whole.begin() + long(length));
    for (bool board : {false, true}) {
        _services.boardScreen = board;
        for (const Bytes& record : hostile) {
            SCOPED_TRACE(record.size());
            _QNLog::Instance().Clear();
            Deliver(38, record);
            EXPECT_EQ(g_QNGame, current);
            EXPECT_TRUE(_QNLog::Instance().Contains("The match record of packet 38 is unreadable and is dropped"));
        }
        EXPECT_TRUE(_services.payloadIntents.empty());
    }
    EXPECT_TRUE(Written(39).empty());
    EXPECT_EQ(Match().GetMatchId(), 1234);
    ExpectSessionLives();
}

TEST_F(OnlineGame, RoomEventsReachTheirOwnMatchOnly)
{
    // Without a game the root drops them.
    _QNLog::Instance().Clear();
    _QNEngineServices root;
    root.DeliverRoomEvent(std::make_unique<_QNNetworkPacket>(RecordBody().Int(1234).GetBytes().data(), 4));
    EXPECT_TRUE(_QNLog::Instance().Contains("The Room event must be ignored. Game is null"));

    Deliver(38, NewMatchRecord(1234, kMe, 77, kServerTime));
    const size_t before = Match().GetEventQueue().GetHistory().size();
    // An emote of the other player, side 1 on the server.
    const Bytes emote = RecordBody().Int(1234).Byte(12).Int(500).Byte(1).Int(4003).GetBytes();
    Bytes other = emote;
    other[0] = 0xD3; // match 1235
    _QNLog::Instance().Clear();
    DeliverRoomEvent(other);
    EXPECT_TRUE(_QNLog::Instance().Contains("Different matchId. Ignore event"));
    EXPECT_EQ(Match().GetEventQueue().GetHistory().size(), before);
    DeliverRoomEvent(emote);
    ASSERT_EQ(Match().GetEventQueue().GetHistory().size(), before + 1);
    const _QNBaseGameEvent& taken = *Match().GetEventQueue().GetHistory().back();
    EXPECT_EQ(taken._kind, 12);
    EXPECT_EQ(taken._side, 1);
    EXPECT_EQ(static_cast<const _QNEmoteEvent&>(taken)._emoteId, 4003);
}

TEST_F(OnlineGame, RoomEventsThatComeBeforeTheirGameWaitForIt)
{
    Deliver(38, NewMatchRecord(1234, kMe, 77, kServerTime));
    // On the board a new match's record waits in an intent while the board leaves and comes back;
    // the room's first events of that match come meanwhile.
    _services.boardScreen = true;
    Deliver(38, NewMatchRecord(1240, kMe, 77, kServerTime));
    ASSERT_EQ(_services.payloadIntents.size(), 1u);
    const Bytes start = RecordBody().Int(1240).Byte(2).Int(0).Byte(0).Byte(2).Byte(3).Byte(5).GetBytes();
    const Bytes emote = RecordBody().Int(1240).Byte(12).Int(0).Byte(1).Int(4002).GetBytes();
    const Bytes older = RecordBody().Int(1234).Byte(12).Int(0).Byte(1).Int(4001).GetBytes();
    _QNLog::Instance().Clear();
    for (const Bytes& event : {start, emote, older})
        Deliver(51, event);
    // The current match's own events go on as always.
    ASSERT_EQ(_services.roomEvents.size(), 1u);
    EXPECT_EQ(_services.roomEvents[0]->ReadInt(), 1234);
    _services.roomEvents.clear();
    EXPECT_FALSE(_QNLog::Instance().Contains("Game is null"));

    // The menu makes the game of the intent's record: the kept events reach it, in order.
    std::unique_ptr<_QNNetworkPacket> record = std::move(_services.payloadIntents[0].packet);
    ASSERT_NE(CreateGame(3, std::move(record)), nullptr);
    ASSERT_EQ(_services.roomEvents.size(), 2u);
    for (auto& event : _services.roomEvents) {
        _QNEngineServices root;
        root.DeliverRoomEvent(std::move(event));
    }
    const auto& history = Match().GetEventQueue().GetHistory();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0]->_kind, _QNGameEventKind::Start);
    EXPECT_EQ(history[1]->_kind, _QNGameEventKind::Emote);

    // Afterwards the match's events are delivered at once again.
    _services.roomEvents.clear();
    Deliver(51, emote);
    EXPECT_EQ(_services.roomEvents.size(), 1u);
}

TEST_F(OnlineGame, ASpectatorSendsNoEvents)
{
    // A record of two other players: this device only watches.
    Deliver(38, NewMatchRecord(1234, 11, 12, kServerTime));
    ASSERT_NE(g_QNGame, nullptr);
    EXPECT_TRUE(Match()._viewOnly);
    _QNEmoteEvent emote;
    emote._side = 0;
    g_QNGame->SendEvent(emote);
    Match().SurrenderMatch();
    EXPECT_TRUE(Written(50).empty());
    // Its leaving is still told to the server.
    ASSERT_NE(CreateGame(1), nullptr);
    EXPECT_EQ(Written(39).size(), 1u);
}

TEST_F(OnlineGame, AMatchReadBackFromItsRecordSendsNothingOfIt)
{
    // A whole match, every event of this device's side among them, caught up in one go.
    Deliver(38, PlayedMatchRecord(1234, kMe, 77, kServerTime, 3, 11));
    ASSERT_NE(g_QNGame, nullptr);
    EXPECT_GT(Match().GetEventQueue().GetPending().size(), 100u);
    Match().Start();
    g_QNGame->Update();
    EXPECT_TRUE(Match().GetEventQueue().GetPending().empty());
    EXPECT_TRUE(Match()._finished);
    EXPECT_TRUE(Written(50).empty());

    // A record that ends with this device's own first move: the move is applied with its prompt
    // once the rest is caught up, and still not sent back.
    RoomTable::Settings settings;
    settings.matchId = 1236;
    RoomTable::Seat me;
    me.id = kMe;
    RoomTable::Seat room;
    room.id = 77;
    room.bot = true;
    RoomTable table(settings, me, room);
    table.Open();
    const auto play = [&](std::unique_ptr<_QNBaseGameEvent> event) {
        event->_side = 0;
        std::unique_ptr<_QNNetworkPacket> record = EncodeGameEvent(1236, *event);
        record->Build(50, 0);
        ASSERT_TRUE(table.FromPlayer(0, Bytes(record->GetContentData() + 8, record->GetContentData() + record->GetContentSize())));
    };
    const _QNRound* round = table.GetRound();
    for (int step = 0; step < 40 && !(round->GetSideToMove() == 0 && round->GetTurnStep() == _QNTurnStep::MovesKnown);
         ++step)
        play(std::make_unique<_QNThrowingEvent>());
    ASSERT_EQ(round->GetTurnStep(), _QNTurnStep::MovesKnown);
    ASSERT_FALSE(round->GetMoveSequences().empty());
    auto move = std::make_unique<_QNChipMoveEvent>();
    move->_moves.push_back(round->GetMoveSequences().front()[0]);
    play(std::move(move));
    Deliver(38, table.Record(kServerTime));
    ASSERT_EQ(Match().GetMatchId(), 1236);
    const _QNBaseGameEvent* last = Match().GetEventQueue().GetPending().back();
    EXPECT_EQ(last->_kind, _QNGameEventKind::ChipMove);
    EXPECT_FALSE(last->_silent);
    EXPECT_TRUE(last->_loaded);
    Match().Start();
    g_QNGame->Update();
    EXPECT_EQ(Match().GetRound()->GetMovesMade().size(), 1u);
    EXPECT_TRUE(Written(50).empty());
}

} // namespace

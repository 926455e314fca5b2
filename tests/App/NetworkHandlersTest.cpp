// The global packet handlers in one session with the fake game server: what each type does to the
// services above the network library, and what a hostile server cannot do to the session.

#include "ServerFixture.h"

#include "QNGame.h"
#include "QNMatch.h"
#include "QNMatchStatistics.h"
#include "QNMyPlayer.h"
#include "QNRandom.h"
#include "RoomTable.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <random>

namespace {

constexpr _QNColour kWhite = {255, 255, 255, 255};

// Types registered without a handler of their own: features add theirs later.
const std::vector<int32_t> kHandlerless = {31, 33, 61, 81, 24, 83, 161, 89, 111, 113, 116, 124,
                                           131, 141, 96, 151, 98, 171, 191, 197, 193, 200, 52, 16};

// Plays the server's side of a session. Deliver() sends one numbered packet and waits until the
// client has dealt with it; the recording services, the event recorders and the log then show what
// the handler did. Recordings add up over a test, so a check on a single packet needs Clear()
// before it.
class HandlersTest : public ServerTest
{
protected:
    void TearDown() override
    {
        // The game goes before the base class takes down the services and the client it was used
        // with.
        DestroyGame();
        ServerTest::TearDown();
    }

    // A current game of the mode, without a board behind it: the handlers only ask its mode.
    _QNGame& MakeGame(int mode, bool replay = false)
    {
        // The global is a bare pointer, so a game left by an earlier call has to be freed before
        // it is overwritten.
        DestroyGame();
        g_QNGame = new _QNGame();
        // In these tests mode 3 is an online game, 7 a tournament game and 1 neither of them.
        g_QNGame->GetMatch()->_mode = mode;
        g_QNGame->GetMatch()->_replay = replay;
        return *g_QNGame;
    }

    // Arguments are part of the recorded text, as in AwaitingWindow:0, so the same call with
    // another argument does not match.
    bool Called(const std::string& call) const
    {
        return std::find(_services.calls.begin(), _services.calls.end(), call) != _services.calls.end();
    }

    // Empties recordings but not the state that steers the handlers, such as the open windows, the
    // screen kind, the game and the session. The lists bought, friendRequests, busySeconds and
    // newVersionOffers are kept as well, so a check on them must reckon with earlier packets or
    // clear them by hand.
    void Clear()
    {
        _services.calls.clear();
        _services.sounds.clear();
        _services.alerts.clear();
        _services.toasts.clear();
        _services.banners.clear();
        _services.payloadIntents.clear();
        _services.intents.clear();
        _services.screenSwitches.clear();
        _services.windows.clear();
        _services.handed.clear();
        _services.roomEvents.clear();
        for (auto& [id, recorder] : _events)
            recorder.arguments.clear();
        // Log checks search the whole log, so a line left by an earlier step could make a later
        // check pass wrongly.
        _QNLog::Instance().Clear();
    }

    // The lookup creates an empty recorder for an unknown event, so a forgotten Listen() reads as
    // 0 and does not fail by itself.
    size_t Heard(int event) { return _events[event].arguments.size(); }

    void Deliver(int32_t type, const RecordBody& body)
    {
        // The number goes up with each frame, because the client handles numbered packets in order
        // and holds back one that leaves a gap.
        const Bytes frame = MakeFrame(type, ++_serverSequence, body.GetBytes());
        _server->SendPumping(frame, Pump()); // large frames outgrow the socket
        Settle();
    }

    // The next frame of the type the client wrote, skipping others; empty when none comes.
    Bytes NextOfType(int32_t type)
    {
        // The limit of 50 keeps a client that goes on writing other types from holding the test
        // forever.
        for (int i = 0; i < 50; ++i) {
            Bytes frame = Next();
            if (frame.empty() || FrameReader(frame, false).Type() == type)
                return frame;
        }
        return {};
    }
};

TEST_F(HandlersTest, TheConstructorRegistersEveryTypeWithItsFlags)
{
    // The pairs are type and flags, so the second entry is type 24 with flags 20 and has nothing
    // to do with the flags value 24 below.
    const std::vector<std::pair<int32_t, int32_t>> afterHello = {{1002, 20}, {24, 20}};
    for (const auto& [type, flags] : afterHello)
        EXPECT_EQ(_client->FindDescriptor(type)->GetFlags(), flags) << type;
    // Types 9 and 132 are missing from this list; the session test shows their data arriving in
    // the server manager.
    const std::vector<int32_t> handled = {1001, 1007, 4, 71, 38, 51, 1005, 1006, 22, 53, 85, 91, 92, 40, 103, 105,
                                          87, 121, 125, 126, 107, 108, 172, 114, 66, 35, 181, 183, 195, 1022, 18, 68};
    for (int32_t type : handled) {
        ASSERT_NE(_client->FindDescriptor(type), nullptr) << type;
        EXPECT_EQ(_client->FindDescriptor(type)->GetFlags(), 24) << type;
        EXPECT_EQ(_client->FindDescriptor(type)->GetHandlerCount(), 1u) << type;
    }
    EXPECT_EQ(_client->FindDescriptor(1002)->GetHandlerCount(), 1u);
    // The size guards the list itself: a type that gains a handler has to move to the list above,
    // and this number changes with it.
    EXPECT_EQ(kHandlerless.size(), 24u);
    for (int32_t type : kHandlerless) {
        // Registered without a handler is a state of its own: the descriptor must exist while its
        // list of handlers is empty.
        ASSERT_NE(_client->FindDescriptor(type), nullptr) << type;
        EXPECT_EQ(_client->FindDescriptor(type)->GetHandlerCount(), 0u) << type;
    }
}

// Connect, hello, a login that re-sends the pending purchase records, then every registered type.
TEST_F(HandlersTest, ScriptedSession)
{
    // A paid record waiting for the server, and an approval the store never saw.
    Manager().AddTransaction(12, 501, "receipt", "store-9", _QNTransaction::kPaid);
    Manager().AddTransaction(13, 502, nullptr, nullptr, _QNTransaction::kApproved);
    ASSERT_TRUE(Manager().SaveTransactions());
    // Replacing the manager plays a new start of the game: both records have to come back from the
    // saved file through Load(), not from memory. The services hold a pointer of their own, which
    // must follow to the new manager.
    delete g_QNServerManager;
    g_QNServerManager = new _QNServerManager(_client, &_services);
    _services.manager = g_QNServerManager;
    Manager().Load();
    ASSERT_EQ(Manager().GetTransactions().size(), 2u);

    StoreDeviceId(kDeviceId);
    ConnectClient();
    HelloWith("S1");
    // The client's frames are read in the order it must write them: type 1 after the hello, then,
    // once the server's type 2 has arrived, 90 with the pending purchase, and 10.
    ASSERT_EQ(FrameReader(Next(), true).Type(), 1);
    _server->SendFrame(2, ++_serverSequence, SuccessBody());
    FrameReader report(Next(), true);
    ASSERT_EQ(report.Type(), 90);
    EXPECT_FALSE(report.Bool());
    // One record, although two were loaded: 502, which is approved but has neither receipt nor
    // store id, is not reported.
    EXPECT_EQ(report.Int(), 1);
    EXPECT_EQ(report.Int(), 501);
    EXPECT_EQ(report.Byte(), _QNTransaction::kPaid);
    EXPECT_TRUE(report.Bool());
    EXPECT_EQ(report.String(), "receipt");
    EXPECT_EQ(report.String(), "store-9");
    ASSERT_EQ(FrameReader(Next(), true).Type(), 10);
    ASSERT_NE(_client->_session, nullptr);
    EXPECT_NEAR(Manager().GetTimeSince(1700000.0f), 0.0f, 0.1f); // the login's server time, in seconds

    for (int event : {13, 15, 41, 61, 76, 79})
        Listen(event);
    // The checks below hold this reference, so the session must live through the whole table. That
    // is why the logout packet is sent after the loop and not as a step.
    _QNMyPlayer& session = *_client->_session;

    // One packet and what must be seen after it. The steps share a single session without a
    // current game, and what they change in it, such as the money or the black list, stays for the
    // steps that follow.
    struct Step {
        int32_t type;
        RecordBody body;
        std::function<void()> check;
    };
    const std::vector<Step> steps = {
        {1002, RecordBody().String("FriendIsBusy"), [&] {
             EXPECT_TRUE(Called("HideBusyOverlay"));
             EXPECT_EQ(_services.sounds, std::vector<std::string>{"request"});
             ASSERT_EQ(_services.alerts.size(), 1u);
             EXPECT_EQ(_services.alerts[0].title, "AlertAttention");
             EXPECT_EQ(_services.alerts[0].text, "FriendIsBusy");
             EXPECT_EQ(_services.alerts[0].button, "OK");
             EXPECT_EQ(_services.alerts[0].flags, 0);
             EXPECT_EQ(Heard(41), 1u);
         }},
        {1001, RecordBody().String("Raw server text"), [&] {
             EXPECT_EQ(_services.sounds, std::vector<std::string>{"request"});
             ASSERT_EQ(_services.alerts.size(), 1u);
             EXPECT_EQ(_services.alerts[0].title, "AlertError");
             EXPECT_EQ(_services.alerts[0].text, "Raw server text");
         }},
        {1007, RecordBody().String("NoticeKey"), [&] {
             EXPECT_EQ(_services.sounds, std::vector<std::string>{"notification"});
             ASSERT_EQ(_services.toasts.size(), 1u);
             EXPECT_EQ(_services.toasts[0].first, "NoticeKey");
             EXPECT_EQ(_services.toasts[0].second, (_QNColour{242, 75, 75, 240}));
         }},
        {71, RecordBody().Int(5), [&] { EXPECT_TRUE(_services.calls.empty()); }},
        {38, RecordBody().Int(1234), [&] {
             // Four bytes cannot make a match record, so the handler logs the fact and leaves the
             // current game as it was, here null.
             EXPECT_TRUE(_QNLog::Instance().Contains("The match record of packet 38 is unreadable"));
             EXPECT_EQ(g_QNGame, nullptr);
         }},
        {51, RecordBody().Int(9), [&] { EXPECT_TRUE(_QNLog::Instance().Contains("The Room event must be ignored. Game is null")); }},
        {1005, RecordBody().Int(90).String("spam"), [&] {
             ASSERT_EQ(_services.alerts.size(), 1u);
             // The 90 minutes are split into 1 hour and 30 minutes; the 45 of the next step stay
             // plain minutes.
             EXPECT_EQ(_services.alerts[0].text, "Banned for 1 hours 30 minutes: spam");
             EXPECT_EQ(_services.alerts[0].flags, 0x484);
             // With no online game to leave, the alert is tied to no screen; a ban during such a
             // game sets 0 here and switches the screen.
             EXPECT_EQ(_services.alerts[0].screenKind, -1);
             EXPECT_TRUE(_services.screenSwitches.empty());
         }},
        {1006, RecordBody().Int(3).Int(45).String("flood"), [&] {
             ASSERT_EQ(_services.alerts.size(), 1u);
             EXPECT_EQ(_services.alerts[0].text, "Muted for 45 minutes: flood");
             EXPECT_EQ(_services.alerts[0].flags, 0x484);
         }},
        {22, RecordBody().Int(77), [&] {
             ASSERT_EQ(_services.windows.size(), 1u);
             EXPECT_EQ(_services.windows[0].first, 7);
             ASSERT_NE(_services.windows[0].second, nullptr);
             // The handler passes the packet on unread, so the window is the first to read the 77.
             EXPECT_EQ(_services.windows[0].second->ReadInt(), 77);
         }},
        {53, RecordBody().Int(1).Nested(0, RecordBody().Float(1.5f).Float(2.5f)), [&] {
             EXPECT_EQ(_services.lastOnlineMatch, nullptr); // no online match
         }},
        {85, RecordBody(), [&] { EXPECT_TRUE(_services.calls.empty()); }},
        {91, RecordBody().Bool(true).Bool(true).Int(601).Byte(14), [&] {
             EXPECT_EQ(_services.bought, std::vector<int32_t>{14});
             ASSERT_NE(Manager().FindTransaction(14, 0), nullptr);
             EXPECT_EQ(Manager().FindTransaction(14, 0)->serverId, 601);
         }},
        {92, RecordBody().Int(4321), [&] {
             EXPECT_EQ(session.GetMoney(), 4321);
             EXPECT_EQ(Heard(15), 1u);
         }},
        {40, RecordBody().Int(1500), [&] { EXPECT_TRUE(_services.calls.empty()); }},
        {103, RecordBody().Int(4).Int(250), [&] {
             ASSERT_EQ(_services.alerts.size(), 1u);
             EXPECT_EQ(_services.alerts[0].title, "AlertCongrats");
             EXPECT_EQ(_services.alerts[0].text, "You won! Award 250");
             EXPECT_EQ(_services.alerts[0].flags, 0x800);
         }},
        {105, RecordBody().Int(1), [&] {
             ASSERT_EQ(_services.windows.size(), 1u);
             EXPECT_EQ(_services.windows[0].first, 12);
         }},
        {87, RecordBody(), [&] { EXPECT_TRUE(_services.toasts.empty()); }},
        {121, RecordBody().Int(55).String("Mate").Byte(1).Int(5).Int(0), [&] {
             ASSERT_EQ(_services.payloadIntents.size(), 1u);
             const _QNIntentRequest& intent = _services.payloadIntents[0];
             EXPECT_EQ(intent.code, 0x400007);
             // The byte is not passed on as a number: 1 becomes BackgammonName here, and in a
             // later test 0 becomes NardeName. The ints keep their order.
             EXPECT_EQ(intent.numbers, (std::vector<int64_t>{55, 5, 0}));
             EXPECT_EQ(intent.texts, (std::vector<std::string>{"Mate", "BackgammonName"}));
             EXPECT_FALSE(Called("InvitationAlert:4194311")); // the menu is shown
         }},
        {125, RecordBody(), [&] {
             ASSERT_EQ(_services.toasts.size(), 1u);
             EXPECT_EQ(_services.toasts[0].first, "CanceledInvitation");
             EXPECT_EQ(_services.toasts[0].second, kWhite);
         }},
        {126, RecordBody().Int(66), [&] {
             EXPECT_TRUE(session.IsInBlackList(66));
             EXPECT_EQ(Heard(76), 1u);
         }},
        {107, RecordBody().Int(2), [&] {
             ASSERT_EQ(_services.windows.size(), 1u);
             EXPECT_EQ(_services.windows[0].first, 13);
         }},
        {108, RecordBody().Int(31), [&] {
             ASSERT_EQ(_services.payloadIntents.size(), 1u);
             EXPECT_EQ(_services.payloadIntents[0].code, 0x800007);
             EXPECT_EQ(_services.payloadIntents[0].numbers, std::vector<int64_t>{31});
             EXPECT_FALSE(Called("TournamentAlert:31"));
         }},
        {172, RecordBody().Int(5), [&] { EXPECT_TRUE(_services.busySeconds.empty()); }}, // no preview address
        {114, RecordBody().Bool(true).Int(88).String("New").String("p88").Byte(2).Int(880).Bool(true), [&] {
             // A leading true adds a friend and false removes one. The body ends with the chat
             // channel and the notifications flag; the friend flag is not sent but set by the
             // client.
             const _QNOnlinePlayer* mate = session.FindFriend(88);
             ASSERT_NE(mate, nullptr);
             EXPECT_EQ(mate->GetChatChannel(), 880);
             EXPECT_TRUE(mate->HasFlag(_QNOnlinePlayer::kFlagFriend));
             EXPECT_TRUE(mate->HasFlag(_QNOnlinePlayer::kFlagNotifications));
             ASSERT_EQ(Heard(13), 1u);
             // The event's argument is the friend object in the session itself, so a listener must
             // not keep it beyond that friend's removal.
             EXPECT_EQ(_events[13].arguments[0], mate);
         }},
        {66, RecordBody().Bool(true).Int(3).String("Asker").Byte(1).String("p3"), [&] {
             EXPECT_TRUE(_services.friendRequests.empty()); // no communication manager: nobody took it
         }},
        {35, RecordBody().Int(8), [&] {
             // The waiting window is closed at this point, so the handler opens it first and then
             // hands over the packet, still unread.
             EXPECT_TRUE(Called("AwaitingWindow:0"));
             ASSERT_EQ(_services.handed.size(), 1u);
             EXPECT_EQ(_services.handed[0]->ReadInt(), 8);
             EXPECT_EQ(Heard(61), 1u);
         }},
        {181, RecordBody().Int(4), [&] {
             ASSERT_EQ(_services.payloadIntents.size(), 1u);
             EXPECT_EQ(_services.payloadIntents[0].code, 0x2000001);
             // The data travels in an intent while the screen is being switched, so it does not
             // depend on the new screen being there already.
             EXPECT_NE(_services.payloadIntents[0].packet, nullptr);
             EXPECT_EQ(_services.screenSwitches, std::vector<int>{2});
         }},
        {183, RecordBody().Int(1).Int(4001).Byte(2), [&] {
             ASSERT_EQ(_services.payloadIntents.size(), 1u);
             EXPECT_EQ(_services.payloadIntents[0].code, 0x80001);
             ASSERT_NE(_services.payloadIntents[0].packet, nullptr);
             EXPECT_EQ(_services.payloadIntents[0].packet->ReadInt(), 1);
         }},
        {195, RecordBody().Int(3), [&] {
             ASSERT_EQ(_services.windows.size(), 1u);
             EXPECT_EQ(_services.windows[0].first, 21);
         }},
        {1022, RecordBody().Int(9), [&] { EXPECT_EQ(_services.checkedVersions.back(), 9); }},
        {18, RecordBody().String("me@example.org").String("fb").String("").String("vk").String("ok").Bool(true).Bool(false), [&] {
             // The texts fill the linked accounts in order, so the fourth one, vk, is slot 3. Of
             // the two bools the first sets flag 0x08 and the second flag 0x80.
             EXPECT_STREQ(session.GetLinkedAccount(0), "me@example.org");
             EXPECT_STREQ(session.GetLinkedAccount(3), "vk");
             EXPECT_TRUE(session.HasFlag(0x08));
             EXPECT_FALSE(session.HasFlag(0x80));
             EXPECT_EQ(_services.sounds, std::vector<std::string>{"button_sound"});
             ASSERT_EQ(_services.windows.size(), 1u);
             EXPECT_EQ(_services.windows[0].first, 20);
             EXPECT_EQ(_services.windows[0].second, nullptr);
         }},
        {68, RecordBody().Int(3).Int(7).Int(8).Int(9), [&] {
             // The leading 3 is the number of items and not an item itself.
             EXPECT_EQ(session.GetItems(), (std::vector<int>{7, 8, 9}));
             EXPECT_EQ(Heard(79), 1u);
         }},
        {9, RecordBody().Int(1).Byte(0).String("limit").Int(3), [&] { EXPECT_EQ(Manager().GetSettings().at("limit").intValue, 3); }},
        {132, RecordBody().Int(1).Nested(0, RecordBody().Int(1).Long(CurrentTime() + 60)), [&] {
             EXPECT_NE(Manager().FindSignal(1), nullptr);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.type);
        // Cleared before the packet and not after it, so that the recordings of the login do not
        // reach the first check.
        Clear();
        Deliver(step.type, step.body);
        step.check();
    }
    // The types without a handler of their own take any body and lose nothing behind them.
    for (int32_t type : kHandlerless) {
        SCOPED_TRACE(type);
        Clear();
        Deliver(type, RecordBody().Int(type).String("for a feature"));
        EXPECT_TRUE(_services.calls.empty());
    }
    ExpectSessionLives();

    // Logout ends the session and asks for the sign-in.
    Clear();
    Deliver(4, RecordBody());
    EXPECT_TRUE(Called("LogOutAll"));
    EXPECT_EQ(_services.intents, std::vector<int32_t>{0x4002});
    EXPECT_EQ(_client->_session, nullptr);
    EXPECT_TRUE(_client->_stopped);
}

TEST_F(HandlersTest, ServerMessagesByKey)
{
    struct Case {
        std::string key;
        bool present;
        std::vector<std::string> sounds;
        std::vector<std::string> calls; // beyond hiding the busy overlay
        size_t alerts;
        size_t attention;               // posts of event 41
    };
    // The money keys go to a view of their own without a sound, the outdated version leads to an
    // offer alone, and the unconfirmed account has its own view with a sound. Other texts become a
    // plain alert. Event 41 is posted for the known keys except the outdated version, but not for
    // an unknown one.
    const std::vector<Case> cases = {
        {"NoMoneyException", true, {}, {"NotEnoughMoney:NoMoneyException:-1"}, 0, 1},
        {"NoMoneyTournamentException", true, {}, {"NotEnoughMoney:NoMoneyTournamentException:-1"}, 0, 1},
        {"ServerVersionDeprecated", true, {}, {}, 0, 0},
        {"UnconfirmedAccountAttention", true, {"request"}, {"UnconfirmedAccount"}, 0, 1},
        {"FriendIsBusy", true, {"request"}, {}, 1, 1},
        {"FriendCantTakeNotice", true, {"request"}, {}, 1, 1},
        {"ServerRestartAttention", true, {"request"}, {}, 1, 1},
        {"AnyOtherKey", true, {"request"}, {}, 1, 0},
        {"", false, {}, {}, 0, 0},
    };
    LogIn();
    Listen(41);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Clear();
        // Clear() leaves this list alone, and the check below compares it as a whole.
        _services.newVersionOffers.clear();
        Deliver(1002, c.present ? RecordBody().String(c.key) : RecordBody());
        // An ASSERT, because the next lines read the first call and start a range behind it, which
        // is undefined on an empty list. The overlay is hidden first even when the body holds no
        // key.
        ASSERT_FALSE(_services.calls.empty());
        EXPECT_EQ(_services.calls[0], "HideBusyOverlay");
        EXPECT_EQ(std::vector<std::string>(_services.calls.begin() + 1, _services.calls.end()), c.calls);
        EXPECT_EQ(_services.sounds, c.sounds);
        EXPECT_EQ(_services.alerts.size(), c.alerts);
        EXPECT_EQ(Heard(41), c.attention);
        EXPECT_EQ(_services.newVersionOffers, c.key == "ServerVersionDeprecated" ? std::vector<bool>{false} : std::vector<bool>{});
    }
}

TEST_F(HandlersTest, NewerHandlersSeeThePacketFirst)
{
    LogIn();
    PacketRecorder declining;
    // An answer of false lets the packet go on to the handlers added before; the recorder's
    // default answer, used for the second one below, keeps it.
    declining.answer = false;
    _client->AddHandler(1002, new _QNPacketCallback<PacketRecorder>(&declining, &PacketRecorder::Take));
    Deliver(1002, RecordBody().String("AnyKey"));
    EXPECT_EQ(declining.bodies.size(), 1u);
    ASSERT_EQ(_services.alerts.size(), 1u);
    EXPECT_EQ(_services.alerts[0].text, "AnyKey"); // the global handler read the body from its start

    PacketRecorder taking;
    _client->AddHandler(1002, new _QNPacketCallback<PacketRecorder>(&taking, &PacketRecorder::Take));
    Deliver(1002, RecordBody().String("AnyKey"));
    EXPECT_EQ(taking.bodies.size(), 1u);
    // Still the single alert of the first delivery: the newest handler took this packet, so the
    // global one did not get it.
    EXPECT_EQ(_services.alerts.size(), 1u);
    // The recorders are locals of this test and the client lives longer, so their handlers have to
    // come off here.
    _client->RemoveHandler(1002, &taking);
    _client->RemoveHandler(1002, &declining);
}

TEST_F(HandlersTest, WhatTheCurrentGameAndScreenChange)
{
    LogIn();
    Listen(41);
    // Ban during an online game: the alert waits for the menu, which is switched to.
    MakeGame(3);
    // Kind 3 is a screen other than the menu, which is 0. It stays set for the rest of this test
    // and is why the invitation and the tournament start below also raise an alert.
    _services.screenKind = 3;
    Deliver(1005, RecordBody().Int(90).String("spam"));
    ASSERT_EQ(_services.alerts.size(), 1u);
    EXPECT_EQ(_services.alerts[0].title, "AlertAttention");
    EXPECT_EQ(_services.alerts[0].text, "Banned for 1 hours 30 minutes: spam");
    EXPECT_EQ(_services.alerts[0].button, "OK");
    EXPECT_EQ(_services.alerts[0].flags, 0x484);
    EXPECT_EQ(_services.alerts[0].screenKind, 0);
    EXPECT_EQ(_services.screenSwitches, std::vector<int>{0});

    // An invitation during an online game is dropped unread; a replay does not count.
    Clear();
    Deliver(121, RecordBody().Int(55).String("Mate").Byte(0).Int(3).Int(100));
    EXPECT_TRUE(_services.payloadIntents.empty());
    MakeGame(3, true);
    Deliver(121, RecordBody().Int(55).String("Mate").Byte(0).Int(3).Int(100));
    ASSERT_EQ(_services.payloadIntents.size(), 1u);
    EXPECT_EQ(_services.payloadIntents[0].texts[1], "NardeName");
    EXPECT_TRUE(Called("InvitationAlert:4194311")); // not on the menu

    // Room events reach a live online or tournament game only.
    for (const auto& [mode, replay, taken] : std::vector<std::tuple<int, bool, bool>>{
             {3, false, true}, {7, false, true}, {3, true, false}, {1, false, false}}) {
        Clear();
        MakeGame(mode, replay);
        Deliver(51, RecordBody().Int(42));
        EXPECT_EQ(_services.roomEvents.size(), taken ? 1u : 0u) << mode << replay;
        // A replay or a game of another mode is logged in the same words as a missing game, so
        // this message does not prove that g_QNGame is null.
        EXPECT_EQ(_QNLog::Instance().Contains("Game is null"), !taken);
    }

    // Match statistics fill the current online match's pairs and are stored.
    MakeGame(3);
    Clear();
    RecordBody statistics;
    // Four tagged pairs, not in the order of their tags: 0 is the rating, 2 the points and 1 the
    // level. Tag 9 is unknown and is ignored, so its 99 turns up nowhere.
    statistics.Int(4)
        .Nested(0, RecordBody().Float(12.5f).Float(1512.5f))
        .Nested(2, RecordBody().Int(3).Int(40))
        .Nested(1, RecordBody().Int(1).Int(6))
        .Nested(9, RecordBody().Int(99).Int(99));
    Deliver(53, statistics);
    const _QNMatchStatistics& figures = *g_QNGame->GetMatch()->GetStatistics();
    EXPECT_FLOAT_EQ(figures._ratingChange, 12.5f);
    EXPECT_FLOAT_EQ(figures._ratingAfter, 1512.5f);
    EXPECT_EQ(figures._pointsChange, 3);
    EXPECT_EQ(figures._pointsAfter, 40);
    EXPECT_EQ(figures._levelChange, 1);
    // The level pair differs from the other two: its second number is the value before the match,
    // while for rating and points it is the value after it.
    EXPECT_EQ(figures._levelBefore, 6);
    ASSERT_NE(_services.lastOnlineMatch, nullptr);
    _QNMatchStatistics stored;
    // Reading the stored packet into fresh statistics proves that it is still whole, although the
    // match has been filled from the same data.
    stored.Read(std::move(_services.lastOnlineMatch));
    EXPECT_EQ(stored._pointsAfter, 40);

    // A tournament starting during an online match is a banner; on another screen, an alert too.
    Clear();
    Deliver(108, RecordBody().Int(31));
    ASSERT_EQ(_services.banners.size(), 1u);
    EXPECT_EQ(_services.banners[0].text, "TournamentInvite");
    EXPECT_EQ(_services.banners[0].flags, 0x50);
    EXPECT_FLOAT_EQ(_services.banners[0].seconds, 5.0f);
    EXPECT_TRUE(_services.payloadIntents.empty());
    DestroyGame();
    Deliver(108, RecordBody().Int(32));
    EXPECT_TRUE(Called("TournamentAlert:32"));

    // A match start while the board is shown goes through an intent with the packet.
    Clear();
    _services.boardScreen = true;
    Deliver(38, RecordBody().Raw(NewMatchRecord(1234, 4242, 77, 1700000000)));
    ASSERT_EQ(_services.payloadIntents.size(), 1u);
    EXPECT_EQ(_services.payloadIntents[0].code, 0x1000002);
    EXPECT_EQ(_services.payloadIntents[0].numbers, std::vector<int64_t>{3});
    ASSERT_NE(_services.payloadIntents[0].packet, nullptr);
    // The packet in the intent still stands at its first byte, so the board can read the whole
    // record by itself.
    EXPECT_EQ(_services.payloadIntents[0].packet->ReadByte(), 7);
    EXPECT_EQ(_services.payloadIntents[0].packet->ReadInt(), 1234);
}

TEST_F(HandlersTest, WindowsAlreadyOpenAndTheirReceivers)
{
    LogIn();
    _services.openWindows = {21, 20};
    Deliver(195, RecordBody().Int(1));
    Deliver(18, RecordBody().String("a").String("b").String("c").String("d").String("e").Bool(true).Bool(true));
    EXPECT_TRUE(_services.windows.empty());
    // With its window already open the packet is dropped as a whole: not even the linked accounts
    // change.
    EXPECT_EQ(_client->_session->GetLinkedAccount(0), nullptr);
    EXPECT_TRUE(_services.sounds.empty());

    // The waiting-for-opponent window takes the rating, the data and the cancellation.
    _services.awaitingOpen = true;
    Deliver(40, RecordBody().Int(1500));
    Deliver(35, RecordBody().Int(8));
    Deliver(125, RecordBody());
    EXPECT_TRUE(Called("OpponentFound:1500"));
    // A window that is already waiting is not opened again, but the packet is still handed to it.
    EXPECT_FALSE(Called("AwaitingWindow:0"));
    EXPECT_EQ(_services.handed.size(), 1u);
    EXPECT_TRUE(Called("CloseAwaiting"));

    // Statistics reset with the statistics window open.
    Clear();
    _services.statisticsOpen = true;
    Deliver(87, RecordBody());
    // Without that window, as in the scripted session, the same packet shows no toast.
    EXPECT_TRUE(Called("CloseWindow:9"));
    EXPECT_TRUE(Called("ResetStatisticsWindow"));
    ASSERT_EQ(_services.toasts.size(), 1u);
    EXPECT_EQ(_services.toasts[0].first, "StatisticsReset");

    // A friend request reaches the communication manager's channel when it has one.
    _services.personalNotifications = true;
    Deliver(66, RecordBody().Bool(true).Int(3).String("Asker").Byte(1).String("p3"));
    ASSERT_EQ(_services.friendRequests.size(), 1u);
    EXPECT_TRUE(_services.friendRequests[0].accepted);
    EXPECT_EQ(_services.friendRequests[0].playerId, 3);
    EXPECT_EQ(_services.friendRequests[0].name, "Asker");
    EXPECT_EQ(_services.friendRequests[0].colour, 1);
    EXPECT_EQ(_services.friendRequests[0].photo, "p3");
}

TEST_F(HandlersTest, FriendsAndTournamentResults)
{
    LogIn(); // friend 55 comes with the login
    Listen(13);
    _QNMyPlayer& session = *_client->_session;
    ASSERT_TRUE(session.IsFriend(55));
    Deliver(114, RecordBody().Bool(true).Int(55).String("Other").String("p").Byte(1).Int(9).Bool(true));
    // A friend already on the list keeps the old data: Other does not replace Mate, and no event
    // is posted. Removing the unknown player 56 is just as silent.
    EXPECT_EQ(std::string(session.FindFriend(55)->GetName()), "Mate");
    EXPECT_EQ(Heard(13), 0u);
    Deliver(114, RecordBody().Bool(false).Int(56));
    EXPECT_EQ(Heard(13), 0u);
    Deliver(114, RecordBody().Bool(false).Int(55));
    EXPECT_FALSE(session.IsFriend(55));
    EXPECT_EQ(Heard(13), 1u);

    struct Result {
        int32_t value;
        const char* title;
        const char* text;
        int32_t flags;
    };
    // The value 2 must show nothing, which the null title marks. The award is a second int; it is
    // left out of these bodies and reads as 0, whereas the scripted session sent 250.
    for (const Result& r : {Result{0, "AlertAttention", "TournamentWinTech", 0xA}, Result{1, "AlertAttention", "TournamentLoseTech", 0x200},
                            Result{2, nullptr, nullptr, 0}, Result{4, "AlertCongrats", "You won! Award 0", 0x800}}) {
        SCOPED_TRACE(r.value);
        Clear();
        Deliver(103, RecordBody().Int(r.value));
        if (r.title == nullptr) {
            EXPECT_TRUE(_services.alerts.empty());
            continue;
        }
        ASSERT_EQ(_services.alerts.size(), 1u);
        EXPECT_EQ(_services.alerts[0].title, r.title);
        EXPECT_EQ(_services.alerts[0].text, r.text);
        EXPECT_EQ(_services.alerts[0].flags, r.flags);
    }
}

TEST_F(HandlersTest, PurchaseAnswers)
{
    LogIn();
    // The first bool tells the answer to a purchase, true, from the confirmation of a finished
    // one, false. In an answer the second bool says whether the purchase can go on; 77 is the
    // server's id and 12 the product.
    Deliver(91, RecordBody().Bool(true).Bool(true).Int(77).Byte(12));
    ASSERT_NE(Manager().FindTransaction(12, 0), nullptr);
    EXPECT_EQ(Manager().FindTransaction(12, 0)->serverId, 77);
    EXPECT_EQ(_services.bought, std::vector<int32_t>{12});
    {
        // A second manager without a client sees nothing but the saved file, so the record it
        // finds proves that the handler saved at once.
        _QNServerManager reloaded(nullptr, &_services);
        reloaded.Load();
        EXPECT_EQ(reloaded.GetTransactions().size(), 1u);
    }
    Deliver(91, RecordBody().Bool(true).Bool(false).Int(78).Byte(13));
    ASSERT_EQ(_services.toasts.size(), 1u);
    EXPECT_EQ(_services.toasts[0].first, "ShopIsUnavailable");
    EXPECT_EQ(_services.toasts[0].second, kWhite);
    EXPECT_EQ(_services.calls.back(), "HideBusyOverlay");
    EXPECT_EQ(Manager().FindTransaction(13, -1), nullptr);

    Deliver(91, RecordBody().Bool(false).Int(77));
    // The confirmation carries just the server's id, which is why the id has to be kept with the
    // record. The record is marked here and not yet erased.
    EXPECT_TRUE(Manager().FindTransaction(12, 0)->done);
    _QNServerManager reloaded(nullptr, &_services);
    reloaded.Load(); // confirmed records are dropped at the next start
    EXPECT_TRUE(reloaded.GetTransactions().empty());
}

TEST_F(HandlersTest, ServerTextsAreCutOnACharacterBoundary)
{
    struct Case {
        std::string text;
        size_t kept;
    };
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    // The limit is 4096 bytes. 4094 + 3 = 4097 would split the euro sign, so the sign goes and
    // 4094 bytes stay; 4093 + 3 = 4096 fits exactly, and just the b is lost.
    const std::vector<Case> cases = {
        {std::string(4096, 'a'), 4096},
        {std::string(4097, 'a'), 4096},
        {std::string(4094, 'a') + euro, 4094},
        {std::string(4093, 'a') + euro + "b", 4096},
        {std::string(4095, 'a') + "\xFF\xFF", 4096}, // a stray byte counts as one character
    };
    for (const Case& c : cases)
        EXPECT_EQ(_QNNetworkHandlers::CutServerText(c.text).size(), c.kept);

    LogIn();
    // A string near the frame limit in 1001 and 1005.
    const std::string huge(16 * 1024 * 1024 - 64, 'x');
    Deliver(1001, RecordBody().String(huge));
    Deliver(1005, RecordBody().Int(5).String(huge));
    for (int i = 0; i < 5000 && _services.alerts.size() < 2; ++i)
        Settle(1); // 32 MiB take a while to arrive
    ASSERT_EQ(_services.alerts.size(), 2u);
    EXPECT_EQ(_services.alerts[0].text.size(), 4096u);
    // The reason stands inside the sentence about the ban and the limit holds for the result, so
    // an upper bound is checked here and not an exact size.
    EXPECT_LE(_services.alerts[1].text.size(), 4096u);
    ExpectSessionLives();
}

TEST_F(HandlersTest, ReconnectInTheMiddleOfABurstHandlesEveryPacketOnce)
{
    LogIn("S1");
    // The probes go on from the last number of the login, so probe i has the sequence number first
    // + i.
    const int32_t first = _serverSequence + 1;
    // Builds the frames from up to but not including to as one block. The body 1000 + i names the
    // probe, so the recorded list shows a loss, a repeat or a wrong order.
    auto probes = [&](int from, int to) {
        Bytes burst;
        for (int i = from; i < to; ++i) {
            const Bytes frame = MakeFrame(kProbeType, first + i, RecordBody().Int(1000 + i).GetBytes());
            burst.insert(burst.end(), frame.begin(), frame.end());
        }
        return burst;
    };
    // Fifteen of forty arrive, then the socket drops.
    _server->Send(probes(0, 15));
    Settle();
    _server->DropClient();
    for (int i = 0; i < 500 && _client->_connected; ++i)
        Settle(1);
    ASSERT_FALSE(_client->_connected);
    Advance(5.1);
    ASSERT_TRUE(_server->WaitForClient(Pump(), false));
    Settle();
    _server->SendFrame(1000, 0, RecordBody().String("S2"));
    FrameReader reply(NextOfType(999), false);
    ASSERT_EQ(reply.Int(), 2);
    EXPECT_EQ(reply.String(), "S1");
    EXPECT_EQ(reply.String(), "S2");
    // The client reports the last number it has handled: fifteen probes beginning at first end at
    // first + 14, and the server can go on from there.
    EXPECT_EQ(reply.Int(), first + 14);

    // The server goes on further ahead: the client parks what it cannot use yet and asks for the gap.
    _server->Send(probes(20, 40));
    Settle();
    Advance(1.1);
    FrameReader resync(NextOfType(1020), false);
    EXPECT_EQ(resync.Int(), first + 15);
    // The second number is the first frame already parked, so the missing ones are the five from
    // first + 15 to first + 19.
    EXPECT_EQ(resync.Int(), first + 20);
    _server->Send(probes(15, 40)); // from the first missing on, the parked ones again included
    Settle();
    std::vector<int32_t> expected;
    for (int i = 0; i < 40; ++i)
        expected.push_back(1000 + i);
    // Probes 20 to 39 were sent twice, once parked and once again. Forty bodies in order show that
    // neither copy was handled in addition to the other.
    EXPECT_EQ(_probe.bodies, expected);
    // The bursts were numbered without this counter. Left as it was, it would give the next frame
    // a number the client has already handled.
    _serverSequence = first + 39;
    ExpectSessionLives();
}

TEST_F(HandlersTest, HostileInputLeavesTheSessionWhole)
{
    Manager().Load();
    LogIn();
    // Unknown types, sent as the server's unsequenced frames.
    for (int32_t type : {0, 3, 499, 777, 65535, INT32_MAX, -5})
        _server->SendFrame(type, 0, RecordBody().Int(1).String("?"));
    Settle();
    ExpectSessionLives();

    // Every registered type cut short and with random bytes (logout comes last: it ends the session).
    std::vector<int32_t> types = kHandlerless;
    for (int32_t type : {1002, 1001, 1007, 71, 38, 51, 1005, 1006, 22, 53, 85, 91, 92, 40, 103, 105, 87, 121, 125, 126,
                         107, 108, 172, 114, 66, 35, 181, 183, 195, 1022, 18, 68, 9, 132})
        types.push_back(type);
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(21);
    // Two passes, without a game and with an online one, because handlers such as that of type 51
    // stop early when there is no game.
    for (bool online : {false, true}) {
        if (online)
            MakeGame(3);
        for (int32_t type : types) {
            SCOPED_TRACE(type);
            // The cuts end a body before, inside and one byte behind its first four-byte int;
            // where that int is complete it reads as -1.
            for (size_t cut : {0, 1, 3, 5})
                SendSequenced(type, RecordBody().Raw(Bytes(cut, 0xFF)));
            for (int i = 0; i < 4; ++i) {
                // The length is 0 to 95 bytes, so an empty body can come up here as well.
                Bytes noise(random() % 96);
                for (uint8_t& byte : noise)
                    byte = uint8_t(random());
                SendSequenced(type, RecordBody().Raw(noise));
            }
            Settle(4);
        }
        ExpectSessionLives();
    }

    // Counts of 2^31 - 1 with little behind them.
    _QNLog::Instance().Clear();
    // The count promises 2147483647 entries, but one whole entry and a torn rest follow. Reading
    // must stop at the end of the body and keep what was complete, here the points 50. The three
    // packets after it do the same to the item list, the settings and the signals.
    SendSequenced(53, RecordBody().Int(INT32_MAX).Nested(2, RecordBody().Int(5).Int(50)).Raw({1, 2}));
    SendSequenced(68, RecordBody().Int(INT32_MAX).Int(11).Raw({1, 2, 3}));
    SendSequenced(9, RecordBody().Int(INT32_MAX).Byte(2).String("k").String("v").Raw({1}));
    SendSequenced(132, RecordBody().Int(INT32_MAX).Nested(0, RecordBody().Int(1).Long(CurrentTime() + 9)).Raw({7}));
    Settle();
    // The game is the one made for the second pass above; without it the statistics would have
    // nowhere to go.
    EXPECT_EQ(g_QNGame->GetMatch()->GetStatistics()->_pointsAfter, 50);
    EXPECT_NE(_services.lastOnlineMatch, nullptr);
    EXPECT_EQ(_client->_session->GetItems(), std::vector<int>{11});
    EXPECT_EQ(Manager().GetSettings().at("k").text, "v");
    EXPECT_NE(Manager().FindSignal(1), nullptr);
    for (const char* log : {"Match statistics: 2147483647", "Id list of 2147483647", "Server settings: 2147483647",
                            "Signals: 2147483647"})
        EXPECT_TRUE(_QNLog::Instance().Contains(log)) << log;

    // Settings nested 10,000 deep.
    RecordBody deep;
    // Each round is a count of 1 and an entry named t whose content is the next round. Read by
    // plain recursion, 10,000 levels could use up the stack, so the reader gives up beyond 32.
    for (int i = 0; i < 10000; ++i)
        deep.Int(1).Byte(5).String("t");
    SendSequenced(9, deep);
    Settle();
    EXPECT_TRUE(_QNLog::Instance().Contains("nested deeper than 32"));
    ExpectSessionLives();

    // 100,000 frames of every kind in one write.
    Bytes burst;
    // Probes recorded earlier in this test are still in the list, so the check below takes the
    // difference.
    const int32_t before = int32_t(_probe.bodies.size());
    for (int i = 0; i < 100000; ++i) {
        Bytes frame;
        switch (i % 5) {
        case 0: frame = MakeFrame(kProbeType, ++_serverSequence, RecordBody().Int(i).GetBytes()); break;
        case 1: frame = MakeFrame(92, ++_serverSequence, RecordBody().Int(i).GetBytes()); break;
        case 2: frame = MakeFrame(126, ++_serverSequence, RecordBody().Int(i % 100).GetBytes()); break;
        // An unnumbered frame must not raise the counter: the skipped number would look like a
        // lost packet, and the client would hold back what follows.
        case 3: frame = MakeFrame(777, 0, RecordBody().Int(i).GetBytes()); break;
        default: frame = MakeFrame(71, ++_serverSequence, RecordBody().Int(i).GetBytes()); break;
        }
        burst.insert(burst.end(), frame.begin(), frame.end());
    }
    _server->SendPumping(burst, Pump(), true);
    Settle(200);
    // One frame in five is a probe: 100,000 / 5 = 20,000.
    EXPECT_EQ(int32_t(_probe.bodies.size()) - before, 20000);
    // Money frames are those with i % 5 equal to 1. The last of them has i = 99996, and its value
    // has to stand at the end.
    EXPECT_EQ(_client->_session->GetMoney(), 99996);
    // Type 126 is sent when i % 5 is 2, so i % 100 takes the values 2, 7 and so on up to 97.
    EXPECT_TRUE(_client->_session->IsInBlackList(97));
    ExpectSessionLives();

    // Frames shorter than 8 bytes or longer than 16 MiB end the connection; the client comes back.
    for (int32_t length : {4, 16 * 1024 * 1024 + 1}) {
        SCOPED_TRACE(length);
        const int connections = _server->Connections();
        // Nothing but a header goes out: type, length and 0. The client has to refuse it by the
        // length alone, without waiting for a body.
        _server->Send(RecordBody().Int(kProbeType).Int(length).Int(0).GetBytes());
        EXPECT_TRUE(_server->WaitForClientClose(Pump()));
        for (int i = 0; i < 500 && _client->_connected; ++i)
            Settle(1);
        ASSERT_FALSE(_client->_connected);
        Advance(5.1);
        ASSERT_TRUE(_server->WaitForClient(Pump(), false));
        EXPECT_EQ(_server->Connections(), connections + 1);
        Settle();
        _server->SendFrame(1000, 0, RecordBody().String("again"));
        // The client's answer to the new hello is read just to take it out of the stream.
        NextOfType(999);
        ExpectSessionLives();
    }
}

} // namespace

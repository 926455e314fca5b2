#pragma once
// One engine's game-server client, the root's global handlers and the current game, against the
// fake game room on loopback, where the room itself plays the other seat. Every clock of the
// engine is virtual: a frame advances them together and serves the sockets of both sides.

#include "FakeGameRoom.h"
#include "MatchFixture.h"
#include "NetworkFixture.h"

#include "DeviceIdentity.h"
#include "QNEngineServices.h"
#include "QNFileManager.h"
#include "QNGameEventKind.h"
#include "QNInternetGame.h"
#include "QNNetworkHandlers.h"
#include "QNServerManager.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace online {

constexpr int32_t kMe = 501;
constexpr int32_t kBot = 502;

// The services above the network library as the root answers them for online play: room events
// reach the current game, and the current game's mode is the real one.
class RoomServices : public FakeServices
{
public:
    int32_t GetCurrentGameMode() override { return g_QNGame != nullptr ? g_QNGame->GetMode() : -1; }
    void DeliverRoomEvent(std::unique_ptr<_QNNetworkPacket> packet) override
    {
        _QNEngineServices root;
        root.DeliverRoomEvent(std::move(packet));
    }
};

// The game's services: the signed-in account and the server's clock come from the engine.
class GameServices : public fixtures::FakeServices
{
public:
    const _QNMyPlayer* GetSignedInPlayer() override
    {
        return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
    }
    float GetServerTimeSince(float serverSeconds) override
    {
        return g_QNServerManager != nullptr ? g_QNServerManager->GetTimeSince(serverSeconds) : 0.0f;
    }
};

inline FakeGameRoom::Settings RoomWithBot()
{
    FakeGameRoom::Settings settings;
    settings.accounts = {{kMe, "Ann", 1, 3}, {kBot, "Bot", 2, 4, 5000, true}};
    settings.foundDelayMs = 0;
    return settings;
}

// Plays side 0 of the current online match as a person at the board would, one step a frame:
// opening throws, throws, the first legal sequence, ending turns, and one double when it may.
class Person
{
public:
    void Act()
    {
        _QNMatch* match = GetCurrentMatch();
        _QNGameRound* round = match != nullptr ? match->GetRound() : nullptr;
        if (round == nullptr || match->_finished || !match->_running || match->_viewOnly)
            return;
        if (round->GetState() == _QNRoundState::Opening) {
            round->RequestThrow(0);
            return;
        }
        if (round->GetState() != _QNRoundState::Playing || round->GetSideToMove() != 0)
            return;
        switch (round->GetTurnStep()) {
        case _QNTurnStep::NewTurn:
            if (offerDouble && !doubled && match->IsDoublingAllowed() && round->GetDoublingRestriction(0) == 0) {
                doubled = true;
                round->RequestDouble(false);
            } else {
                round->RequestThrow(0);
            }
            break;
        case _QNTurnStep::MovesKnown:
        case _QNTurnStep::Moving:
            if (const _QNMove* move = NextMove(*round))
                round->MoveChecker(move->from, move->to);
            break;
        case _QNTurnStep::LegalEnd:
            round->EndTurn();
            break;
        default:
            break;
        }
    }

    // The next move of the first legal sequence that continues the moves made.
    static const _QNMove* NextMove(const _QNGameRound& round)
    {
        const std::vector<_QNMove>& made = round.GetMovesMade();
        for (const _QNMoveList& sequence : round.GetMoveSequences()) {
            if (sequence.Size() <= static_cast<int>(made.size()))
                continue;
            bool follows = true;
            for (size_t i = 0; i < made.size() && follows; ++i)
                follows = sequence[static_cast<int>(i)] == made[i];
            if (follows)
                return &sequence[static_cast<int>(made.size())];
        }
        return nullptr;
    }

    bool offerDouble = false;
    bool doubled = false;
};

class OnlineTest : public ::testing::Test
{
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override { Start(RoomWithBot()); }

    void Start(const FakeGameRoom::Settings& settings)
    {
        _loop = StartClientOnVirtualTime("velmora-online", _folder);
        ASSERT_NE(_loop, nullptr) << "no temporary folder";
        g_QNConfig = new _QNConfig();
        g_QNRandom = new _QNRandom(5489u);
        g_QNFileManager = new _QNFileManager();
        InstallGameServices(&_game);

        TCPClient* tcp = TCPClient::sharedInstance();
        tcp->SetAvailabilityMonitor(std::make_unique<ScriptedAvailability>());
        tcp->SetStatusProbe([](std::function<void(bool)> done) { done(true); });

        _room = std::make_unique<FakeGameRoom>(settings);
        _services.serverPort = _room->Port();
        _client = new _QNNetworkClient(&_services);
        g_QNNetworkHandlers = new _QNNetworkHandlers(_client, &_services);
        g_QNServerManager = new _QNServerManager(_client, &_services);
        _services.manager = g_QNServerManager;
    }

    void TearDown() override
    {
        DestroyGame();
        _services.manager = nullptr;
        delete g_QNServerManager;
        g_QNServerManager = nullptr;
        delete g_QNNetworkHandlers;
        g_QNNetworkHandlers = nullptr;
        delete _client;
        _room.reset();
        TCPClient::dispose();
        for (int i = 0; i < 5; ++i)
            _loop->RunOnce(0);
        MainLoop::dispose();
        InstallGameServices(nullptr);
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        delete g_QNRandom;
        g_QNRandom = nullptr;
        delete g_QNConfig;
        g_QNConfig = nullptr;
        delete g_QNTimerManager;
        g_QNTimerManager = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        PlatformDisableVirtualClock();
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_KEYCHAIN_DIR");
        KeychainWrapper::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    // The sockets of both sides, without time passing.
    std::function<void()> Pump()
    {
        return [this] {
            _loop->RunOnce(0.001);
            _room->Poll(0);
        };
    }

    // One frame of the root: the clocks, the game, the timers, then both sides' sockets.
    void Frame(float dt = kFrame)
    {
        PlatformAdvanceVirtualClock(dt);
        _loop->AdvanceClock(dt);
        if (g_QNGame != nullptr)
            g_QNGame->Update();
        g_QNTimerManager->Update(dt);
        _loop->RunOnce(0);
        _room->Poll(0);
        if (_eachFrame)
            _eachFrame();
    }

    // Frames until the condition holds, at most `seconds` of game time.
    bool RunUntil(const std::function<bool()>& done, float seconds)
    {
        for (float t = 0.0f; t < seconds; t += kFrame) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }

    void RunFor(float seconds)
    {
        for (float t = 0.0f; t + kFrame / 2 < seconds; t += kFrame)
            Frame();
    }

    // Connects and signs in as a fresh device: the room hands out the identity and the account.
    bool SignIn()
    {
        _client->Connect();
        return RunUntil([this] { return _client->_session != nullptr; }, 30.0f);
    }

    _QNMatch* Match() const { return GetCurrentMatch(); }
    _QNGameRound* Round() const { return Match() != nullptr ? Match()->GetRound() : nullptr; }

    // Signs in and starts a match against the room's own seat, as the board would once its
    // countdown ends; the person plays side 0 from then on, frame by frame.
    const RoomTable* StartMatchWithTheRoom(int length = 3)
    {
        if (!SignIn())
            return nullptr;
        const RoomTable* table = _room->StartMatch(kMe, kBot, 1, length);
        if (table == nullptr || !RunUntil([] { return g_QNGame != nullptr; }, 5.0f))
            return nullptr;
        _eachFrame = [this] {
            // A match record that rebuilt the game: the board starts it again.
            if (g_QNGame != nullptr && g_QNGame != _started) {
                _started = g_QNGame;
                Match()->Start();
            }
            if (_stopWhen && _stopWhen())
                _paused = true;
            if (!_paused)
                _person.Act();
        };
        return table;
    }

    // The person plays on until the condition holds, and holds still there.
    bool PlayUntil(const std::function<bool()>& condition, float seconds = 600.0f)
    {
        _paused = false;
        _stopWhen = condition;
        const bool reached = RunUntil([this] { return _paused; }, seconds);
        _stopWhen = nullptr;
        return reached;
    }

    // This device's turn, its dice thrown, waiting for its moves.
    bool MyMovesWait() const
    {
        return Round() != nullptr && Round()->GetState() == _QNRoundState::Playing && Round()->GetSideToMove() == 0 &&
               Round()->GetTurnStep() == _QNTurnStep::MovesKnown && Person::NextMove(*Round()) != nullptr;
    }

    // Plays the current match to its end.
    bool PlayToTheEnd(float seconds = 3000.0f)
    {
        _paused = false;
        return RunUntil([this] { return Match() != nullptr && Match()->_finished; }, seconds);
    }

    std::string _folder;
    MainLoop* _loop = nullptr;
    std::unique_ptr<FakeGameRoom> _room;
    RoomServices _services;
    GameServices _game;
    _QNNetworkClient* _client = nullptr;
    std::function<void()> _eachFrame;
    Person _person;
    bool _paused = false;
    std::function<bool()> _stopWhen;
    _QNGame* _started = nullptr;
};

// The storage-numbering text of a position, as the room writes its own.
inline std::string PositionText(const _QNBoardPosition& p)
{
    std::string text;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < _QNBoardPosition::kPoints; ++i)
            text += std::to_string(p.GetChips(side, i)) + (i + 1 < _QNBoardPosition::kPoints ? "," : "|");
    text += std::to_string(p.GetBar(0)) + "," + std::to_string(p.GetBar(1)) + "|";
    text += std::to_string(p.GetBorneOff(0)) + "," + std::to_string(p.GetBorneOff(1));
    return text;
}

} // namespace online

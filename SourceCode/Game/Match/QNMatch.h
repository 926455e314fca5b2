#pragma once

#include "QNBaseUnit.h"
#include "QNNetworkPacket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class _QNBaseGameEvent;
class _QNBasePlayer;
class _QNEventQueue;
class _QNGameDescription;
class _QNGameRound;
class _QNMatchStatistics;
class _QNPacket;
class _QNRandom;

// One match: rounds between two players until a side reaches the match length. Every change of a
// round passes through its event queue; the current game drives it once per frame. The unit id is
// the match id and the unit kind the game kind (1 and 3 to 6 money, 2 tournament, 0 others).
// Sides are local: side 0 is this device's player where there is one.
class _QNMatch : public _QNBaseUnit
{
public:
    // The furthest ahead of this device's clock (seconds) that an event from the server may fall
    // due: events apply in order, so one dated far ahead would hold back every later one for good.
    static constexpr float kMostEventLead = 30.0f;
    // The budget of ready events one frame applies, so that a frame stays short whatever arrives:
    // the first kSureEventsPerFrame always go, then more until kMostEventsPerFrame or until the
    // frame has spent kEventSecondsPerFrame on them; the rest wait for the next frames, in order.
    // A catch-up to a seek point stays one step, bounded by the queue's cap on waiting events.
    static constexpr size_t kSureEventsPerFrame = 256;
    static constexpr size_t kMostEventsPerFrame = 2000;
    static constexpr double kEventSecondsPerFrame = 0.004;

    // Also restarts the match-wide event sequence.
    _QNMatch();
    ~_QNMatch() override;
    _QNMatch(const _QNMatch&) = delete;
    _QNMatch& operator=(const _QNMatch&) = delete;

    // After the caller set _mode, _positionEditor, _variant and _matchLength. False when the
    // record cannot be read (logged): the match is not usable then.
    bool Setup(std::unique_ptr<_QNNetworkPacket> record);
    // The match record (version 7): identity, settings, players by mode and every event so far.
    std::unique_ptr<_QNNetworkPacket> WriteRecord() const;
    // Versions 0 to 7, read by the match's mode from the first body byte; the events go through
    // ReceiveEvent, and the game clock is set up to catch up to the seek point. False for a record
    // that cannot be trusted (CheckRecord).
    bool ReadRecord(_QNPacket& record);
    // Whether ReadRecord would take the record (read from its position on, which stays) for a match
    // of the mode: not a later version, an impossible variant, length, level or dice count, nor
    // an online record cut short before its events. Logs why not. The match id goes to `matchId` when readable.
    static bool CheckRecord(const _QNPacket& record, int mode, int32_t* matchId = nullptr);
    void NewRound();
    void BeginRound();
    // The board is ready: play starts, or a paused clock catches up to the seek point at once.
    void Start();
    void Update(float dt);
    // An event decoded from the network or a record: side translation, then the queue. False when
    // the queue has no room for events from outside (the event is deleted): the match is flooded.
    bool ReceiveEvent(_QNBaseGameEvent* event);
    // The other side sent more events than the queue holds (logged once): it takes no more from
    // outside, and its transport counts as faulty.
    bool IsFlooded() const { return _flooded; }
    // The round's result timer: the finished round counts.
    void OnRoundScored();
    // At most once.
    void EndMatch(int winner, int reason, int revenge);

    bool IsDoublingAllowed() const;
    bool CanSurrenderRound() const;
    void SurrenderRound();
    void SurrenderMatch();
    void PostEmote(int id);
    void PostQuickPhrase(int id);

    int GetBoardSkin() const;
    float GetStartCountdown() const;
    bool HasTimeLimit() const;
    bool IsPlayingTournament() const;
    bool IsNetworked() const;
    // The editor or FreeStyle: each round starts from a position the record does not hold, so
    // such a match is neither saved nor archived.
    bool StartsFromEditedPosition() const;
    bool IsOnline() const;

    // The player of local side 0 or 1; null for other sides or when absent.
    _QNBasePlayer* PlayerOfSide(int side) const;
    int CountSpectators() const;
    // Takes the player.
    void AddUser(_QNBasePlayer* player);
    void RemoveUser(_QNBasePlayer* player);
    _QNBasePlayer* FindUser(int64_t id) const;

    // True the first time a match reports an error text: one crash report per text and match,
    // so a hostile stream cannot fill the disk.
    bool MarkReported(const char* text);

    _QNGameRound* GetRound() const { return _round.get(); }
    _QNEventQueue& GetEventQueue() const { return *_eventQueue; }
    _QNMatchStatistics* GetStatistics() const { return _statistics.get(); }
    _QNRandom& GetRandom() const { return *_random; }
    _QNGameDescription& GetDescription() const { return *_description; }
    int64_t GetMatchId() const { return _id; }
    int GetGameKind() const { return static_cast<int>(_kind); }
    const std::vector<_QNBasePlayer*>& GetUsers() const { return _users; }

    // Read and written by the current game, the board and the panels.
    int _mode = 0;
    int _variant = 1;
    int _roundCount = 0;
    int _matchLength = 0;
    int _scores[2] = {0, 0};
    int _winner = -1;          // 2: a draw
    int _localSide = -1;       // which stored player plays on this device; -1 both or none
    int _finishReason = -1;
    bool _running = false;
    bool _finished = false;
    int64_t _startTime = 0;    // seconds since 1970 at set-up: the dice generator's seed
    int _boardSkin = 0;
    int _diceItems[2] = {1, 2};
    int _boardItems[2] = {0, 0};
    int _checkerItems[2] = {0, 0};
    int _revenge = 1;
    bool _positionEditor = false;
    int _timePerMove = 0;
    int _timeReserve = 0;
    bool _extraFlag = false;
    _QNBasePlayer* _players[2] = {nullptr, nullptr}; // owned; also in _users when listed there
    bool _viewOnly = false;
    int _countdown = 3;
    bool _replay = false;
    float _startOffset = 0.0f;

private:
    void MakePlayers();
    void WriteOnlinePart(_QNPacket& record) const;
    void ReadOnlinePart(_QNPacket& record, int version);
    void ReadEvents(_QNPacket& record, float elapsed);
    // The ready events the frame's budget allows.
    void ApplyReady();
    // The newest meaningful loaded event is applied with its prompt.
    void RevealLastEvent();
    // Reason 1 gives up the round, 2 the match; the opponent (side 1) wins.
    void Surrender(int reason);
    void CountMatchEnd(int winner);
    static int ComputerCounters();
    void OfferAfterMatch(int winner);
    bool IsListed(const _QNBasePlayer* player) const;

    std::unique_ptr<_QNEventQueue> _eventQueue;
    std::unique_ptr<_QNGameRound> _round;
    // Rounds replaced while one of their own callbacks runs (a result timer that scores the round,
    // at once while fast-forwarding); deleted once that callback has returned.
    std::vector<std::unique_ptr<_QNGameRound>> _retiredRounds;
    std::unique_ptr<_QNMatchStatistics> _statistics;
    std::unique_ptr<_QNRandom> _random;
    std::unique_ptr<_QNGameDescription> _description;
    std::vector<_QNBasePlayer*> _users; // owned
    std::set<std::string> _reportedErrors;
    int _updateDepth = 0;
    bool _flooded = false;
};

// The game event records nested in match records are built as this packet type.
constexpr int kEventPacketType = 50;

// The archive a finished match of the mode is kept in: "archive_single.bin" against the computer
// (modes 0 and 4), "archive_online.bin" online (3 and 7), "archive_two.bin" otherwise.
const char* ArchiveName(int mode);

// The current game's match, or null.
_QNMatch* GetCurrentMatch();

#pragma once

#include "QNRound.h"
#include "QNTimer.h"
#include "QNTurnClock.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class _QNMatch;

// The round that is actually played: the rules of the base round paced by timers, with the
// computer throwing and moving, automatic throws and bear-off, the local side's events sent to the
// network, the online turn clock, bus events that tell the board what happened, and error reports
// for events that do not fit the game. Its operations for the board queue events; they never
// change the position themselves.
class _QNGameRound : public _QNRound
{
public:
    _QNGameRound(_QNMatch* match, int mode, int variant, _QNRandom* random);
    ~_QNGameRound() override;

    void Update(float dt) override;
    _QNStartEvent* MakeOpeningRoll() override;
    void OnStart(_QNStartEvent& event) override;
    void OnOpeningThrow(_QNThrowingEvent& event) override;
    void OnDoubling(_QNDoublingEvent& event) override;
    void OnResultDoubling(_QNResultDoublingEvent& event) override;
    void OnThrow(_QNThrowingEvent& event) override;
    _QNEndTurnEvent* MakeEndTurn(int side, int endCode) override;
    void OnEndTurn(_QNEndTurnEvent& event) override;
    void OnFinish(_QNFinishEvent& event) override;
    void OnRestoreTime(_QNRestoreTimeEvent& event) override;
    void OnMessage(_QNMessageEvent& event) override;
    void OnUserEvent(_QNUserEvent& event) override;
    void OnEmote(_QNEmoteEvent& event) override;
    bool MayEndTurn() override;
    void MakeOpeningThrows() override;
    void MakeFirstTurn(int starter) override;
    void RepeatOpening() override;
    void BeginTurn(bool first) override;
    void MakeThrow() override;
    void CheckNoMove() override;
    void PassNoMove() override;
    void OnPositionChanged() override;
    void CheckTurnComplete() override;
    void RollNewTurn(int side) override;
    void OnRoundFinished() override;
    void AfterRoundFinished() override;
    void Finish(int winner) override;
    void ReportError(const char* text) override;

    // Board operations.
    // False when the match only watches; else side 0, and any side on one device.
    bool IsLocalSide(int side) const;
    // 0: the side may double now; else why not (5 cube at 64, 4 stake at its maximum, 3 doubled
    // last, 1 not this side's moment, 2 not in play).
    int GetDoublingRestriction(int side) const;
    bool RequestThrow(int side);
    // Whether RequestThrow(side) would throw now.
    bool CanRequestThrow(int side) const;
    // Where the next move of the turn may start, after the moves made.
    std::set<int> GetMovableFromPoints() const;
    // Where a checker on `point` may go next, and on along the same checker's moves; with one
    // legal end only the chain's last point.
    std::set<int> GetDestinations(int point) const;
    bool CanPickChecker(int side, int point) const;
    // The moves that take a checker from `from` to `to` along one legal sequence; empty if none.
    std::vector<_QNMove> FindMovePath(int from, int to) const;
    // Queues the moves (from == to: the one-touch move); false when there is none.
    bool MoveChecker(int from, int to);
    void UndoMoves();
    bool EndTurn();
    void RequestDouble(bool forNextTurn);
    // Only in the position editor: play starts from the edited position.
    void StartFromEditedPosition(const _QNBoardPosition& position);

    // Stops every pacing timer (the round is being replaced).
    void CancelTimers();

    _QNMatch* GetMatch() const { return _match; }
    // Unique among every round made: answers that arrive late find out whether their round lives.
    uint64_t GetSerial() const { return _serial; }
    // A person answered the doubling alert (the right button accepts).
    void AnswerDouble(bool accepted);
    const _QNTurnClock& GetTurnClock() const { return _turnClock; }
    float GetTurnStartTime() const { return _turnStartTime; }
    bool IsPositionEditor() const { return _positionEditor; }
    bool CanMove() const { return _canMove; }
    bool IsWaitingShown() const { return _waitingShown; }

    // The turn clock of online matches with a time limit.
    void StartTurnClock(float reserve);
    void StopTurnClock();
    void PauseTurnClock();
    void ResumeTurnClock();
    void RestoreTurnClock();

private:
    using TimerMethod = void (_QNGameRound::*)(void* argument);

    void StartTimer(_QNTimer& timer, TimerMethod method, float delay, intptr_t data = 0);
    static void Stop(_QNTimer& timer);
    void Post(int id, const void* argument = nullptr) const;
    void PostSideText(int side, const char* key) const;
    void ShowWaiting(const char* key);
    void HideWaiting();
    // The send rule: events of a side played here go to the other device or the server.
    void SendIfLocal(_QNBaseGameEvent& event) const;
    bool IsPlayedHere(int side) const;
    bool IsNetworked() const;
    bool IsOnline() const;
    bool IsViewOnly() const;
    bool IsFastForwardingSilent() const;
    float Clock() const;
    // A checker-move event for each move of the sequence, the i-th due at clock + step x i.
    void QueueMoves(int side, const _QNMoveList& moves, float step);
    bool IsAutoBearoff() const;
    void ThrowForSideToMove();
    bool HasPendingThrow(int side) const;
    std::string BuildErrorReport(const char* text) const;
    // The moves made, then those of checker-move events of the side to move not applied yet.
    std::vector<_QNMove> PendingMoves() const;
    // The next move of each legal sequence that continues `made` (from and to compared).
    std::vector<std::pair<const _QNMoveList*, int>> Continuations(const std::vector<_QNMove>& made) const;
    // The target of the next legal move from `from` with that die, or `from` when there is none.
    int OneTouchTarget(int from, int die) const;
    void QueueMoveEvent(const std::vector<_QNMove>& moves);
    void OfferAlert(const _QNDoublingEvent& event);
    void OnComputerAnswerTimer(void* argument);
    void OnTurnTimeExpired();

    void OnOpeningTimer(void* argument);
    void OnOpeningThrowTimer(void* argument);
    void OnAutoThrowTimer(void* argument);
    void OnFirstTurnTimer(void* argument);
    void OnThrowDecisionTimer(void* argument);
    void OnShutInTimer(void* argument);
    void OnMovesTimer(void* argument);
    void OnAfterMoveTimer(void* argument);
    void OnNoMoveTimer(void* argument);
    void OnResultTimer(void* argument);

    _QNMatch* _match;
    uint64_t _serial;
    _QNTurnClock _turnClock;
    bool _waitingShown = false;
    bool _autoBearoffShown = false;
    bool _canMove = false;
    float _turnStartTime = 0.0f;
    int _turnStartOpponentBar = 0; // for the hits of the turn
    bool _positionEditor;
    _QNTimer _openingTimer;
    _QNTimer _openingThrowTimer;
    _QNTimer _autoThrowTimer;
    _QNTimer _firstTurnTimer;
    _QNTimer _throwDecisionTimer;
    _QNTimer _movesTimer;
    _QNTimer _afterMoveTimer;
    _QNTimer _computerAnswerTimer;
    _QNTimer _noMoveTimer;
    _QNTimer _resultTimer;
};

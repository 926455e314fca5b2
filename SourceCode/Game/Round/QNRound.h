#pragma once

#include "QNBoardPosition.h"
#include "QNDice.h"
#include "QNDoublingCube.h"
#include "QNEndTurnCode.h"
#include "QNFinishReason.h"
#include "QNLegalMoves.h"
#include "QNRoundState.h"
#include "QNTurnStep.h"
#include "QNVariant.h"
#include "QNWinKind.h"

#include <vector>

class _QNRandom;
class _QNEventQueue;
class _QNBaseGameEvent;
class _QNUserEvent;
class _QNStartEvent;
class _QNNewTurnEvent;
class _QNThrowingEvent;
class _QNChipMoveEvent;
class _QNDoublingEvent;
class _QNResultDoublingEvent;
class _QNEndTurnEvent;
class _QNFinishEvent;
class _QNMessageEvent;
class _QNEmoteEvent;
class _QNRestoreTimeEvent;

// The rules of one game of a match, without a screen: the position, both sides' dice, the cube
// and the legal moves of the turn. Game events are its only input; it answers by queueing new
// events (throws, new turns, end of turn, finish) so that the same event stream replays a game.
// The playing round derives from it to add timers, sounds, the board, the network and computer
// players.
class _QNRound
{
public:
    _QNRound(int mode, int variant, _QNRandom* random);
    virtual ~_QNRound();
    _QNRound(const _QNRound&) = delete;
    _QNRound& operator=(const _QNRound&) = delete;

    virtual void Update(float dt);
    // Whether that side (raw side index) has borne off no checker.
    virtual bool IsGammonLoss(int side) const;
    virtual void ClearDice();
    virtual _QNStartEvent* MakeOpeningRoll();
    virtual void OnStart(_QNStartEvent& event);
    virtual void OnOpeningThrow(_QNThrowingEvent& event);
    virtual void OnNewTurn(_QNNewTurnEvent& event);
    virtual void OnDoubling(_QNDoublingEvent& event);
    virtual void OnResultDoubling(_QNResultDoublingEvent& event);
    virtual void OnThrow(_QNThrowingEvent& event);
    virtual void OnChipMove(_QNChipMoveEvent& event);
    virtual _QNEndTurnEvent* MakeEndTurn(int side, int endCode);
    virtual void OnEndTurn(_QNEndTurnEvent& event);
    virtual void OnFinish(_QNFinishEvent& event);
    virtual void OnRestoreTime(_QNRestoreTimeEvent& event);
    virtual void OnMessage(_QNMessageEvent& event);
    virtual void OnUserEvent(_QNUserEvent& event);
    virtual void OnEmote(_QNEmoteEvent& event);
    virtual bool MayEndTurn();
    virtual void MakeOpeningThrows();
    virtual void MakeFirstTurn(int starter);
    virtual void CheckOpeningDice();
    virtual void DecideStarter();
    virtual void RepeatOpening();
    virtual void BeginTurn(bool thrown);
    virtual void MakeThrow();
    virtual void ComputeLegalMoves();
    virtual void CheckNoMove();
    virtual void PassNoMove();
    virtual void OnPositionChanged();
    virtual void CheckTurnComplete();
    virtual void PassTurn();
    virtual void RollNewTurn(int side);
    virtual void OnRoundFinished();
    virtual void AfterRoundFinished();
    virtual void Finish(int winner);
    // Inconsistent events end up here; the base ignores them, the playing round reports them.
    virtual void ReportError(const char* text);

    // 1..6 from the match's generator.
    int ThrowDie();
    // Appends an event to the match's queue, which takes it (deleted at once without a queue).
    _QNBaseGameEvent* QueueEvent(_QNBaseGameEvent* event);

    _QNThrowingEvent* MakeThrowingEvent(int side);
    _QNNewTurnEvent* MakeNewTurnEvent(int side, int die1, int die2);
    _QNDoublingEvent* MakeDoublingEvent(int side);
    _QNResultDoublingEvent* MakeDoublingAnswerEvent(int side, bool accepted);
    _QNChipMoveEvent* MakeChipMoveEvent(int side, const _QNMove& move);
    _QNEndTurnEvent* MakeEndTurnEvent(int side, int endCode);
    // Queues the finish of the round and marks it over.
    _QNFinishEvent* PostFinishEvent(int winner, int reason);

    bool IsLegalEndReached() const;
    int GetWinKind() const;
    int GetWinPoints(int kind) const;

    // The starting position of a variant, side 0's numbering, perspective 0.
    static _QNBoardPosition InitialPosition(int variant);

    void SetEventQueue(_QNEventQueue* queue) { _eventQueue = queue; }
    _QNEventQueue* GetEventQueue() const { return _eventQueue; }
    void SetCurrentEvent(_QNBaseGameEvent* event) { _currentEvent = event; }
    _QNBaseGameEvent* GetCurrentEvent() const { return _currentEvent; }

    int GetMode() const { return _mode; }
    int GetVariant() const { return _variant; }
    int GetState() const { return _state; }
    int GetFinishReason() const { return _finishReason; }
    int GetFinishValue() const { return _finishValue; }
    _QNDice& GetDice(int side) { return *_dice[side & 1]; }
    const _QNDice& GetDice(int side) const { return *_dice[side & 1]; }
    int GetLastMover() const { return _lastMover; }
    int GetSideToMove() const { return _sideToMove; }
    int GetWinner() const { return _winner; }
    int GetTurnStep() const { return _turnStep; }
    _QNDoublingCube& GetCube() { return *_cube; }
    const _QNDoublingCube& GetCube() const { return *_cube; }
    int GetWinPoints() const { return _winPoints; }
    int GetWinKindResult() const { return _winKind; }
    const std::vector<_QNMove>& GetMovesMade() const { return _movesMade; }
    const _QNBoardPosition& GetPosition() const { return _position; }
    const _QNBoardPosition& GetTurnStart() const { return _turnStart; }
    const std::vector<_QNBoardPosition>& GetLegalEnds() const { return _legal.ends; }
    const std::vector<_QNMoveList>& GetMoveSequences() const { return _legal.sequences; }

protected:
    // Whether movesMade followed by `moves` starts one of the turn's move sequences.
    bool ExtendsLegalSequence(const std::vector<_QNMove>& moves) const;
    // The turn's legal moves as the moves made so far follow them: the offered set, or the wider
    // pips-rule set once a received move has left it.
    const _QNLegalMoves& TurnMoves() const { return _followsPipsRule ? _pipsRuleMoves : _legal; }
    void ApplyEditorMoves(_QNChipMoveEvent& event);

    _QNEventQueue* _eventQueue = nullptr;
    int _mode;
    int _variant;
    int _state = _QNRoundState::Created;
    int _finishReason = -1;
    int _finishValue = 0;
    _QNDice* _dice[2];
    int _lastMover = 2;
    int _sideToMove = 2;
    int _winner = -1;
    int _turnStep = _QNTurnStep::None;
    _QNDoublingCube* _cube;
    int _winPoints = 0;
    int _winKind = _QNWinKind::Regular;
    std::vector<_QNMove> _movesMade;
    _QNBaseGameEvent* _currentEvent = nullptr;
    _QNRandom* _random;
    _QNBoardPosition _position;
    _QNBoardPosition _turnStart;
    _QNLegalMoves _legal;
    // What a peer or a record may also play: in a bear-off the older pips rule lets a single die
    // through where both could be played.
    _QNLegalMoves _pipsRuleMoves;
    bool _followsPipsRule = false;
};

/*
 * Drives a game as a chain of queued events, where applying one event changes the state, dice or
 * position and queues the next. Two opening throws pick the starter. A turn then runs from the
 * new-turn event through the throw, the legal moves and the checker moves to the end-of-turn
 * event, which either rolls for the other side or queues the finish. The handlers share the state,
 * the side to move and the turn step, and drop or report events that do not fit them.
 * ComputeLegalMoves must run before a turn's moves, because it stores the start position they are
 * replayed from.
 */
#include "QNRound.h"

#include "QNChipMoveEvent.h"
#include "QNContractViolation.h"
#include "QNDoublingEvent.h"
#include "QNEndTurnEvent.h"
#include "QNEventQueue.h"
#include "QNFinishEvent.h"
#include "QNMoveGenerator.h"
#include "QNNewTurnEvent.h"
#include "QNRandom.h"
#include "QNResultDoublingEvent.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"

#include <algorithm>

namespace {

// The bar is accepted as a source only, while off the board is accepted at both ends: bearing off
// needs it as a target, and the editor takes checkers from there.
bool IsMoveInRange(const _QNMove& m)
{
    return m.from >= _QNMove::kOff && m.from <= _QNMove::kBar && m.to >= _QNMove::kOff && m.to < _QNBoardPosition::kPoints;
}

} // namespace

// The dice and the cube belong to the round and go with it; `random` is only borrowed and must
// stay alive as long as dice are thrown.
_QNRound::_QNRound(int mode, int variant, _QNRandom* random)
    : _mode(mode)
    , _variant(variant)
    , _dice{new _QNDice, new _QNDice}
    , _cube(new _QNDoublingCube)
    , _random(random)
    , _position(InitialPosition(variant))
{
}

_QNRound::~_QNRound()
{
    delete _dice[0];
    delete _dice[1];
    delete _cube;
}

// Side 1's points are written in side 0's numbering, so a mirrored layout uses 23 - i: points 5,
// 7, 12 and 23 of side 0 become 18, 16, 11 and 0 for side 1.
_QNBoardPosition _QNRound::InitialPosition(int variant)
{
    _QNBoardPosition p;
    p.SetVariant(variant);
    const auto place = [&p](int side, std::initializer_list<std::pair<int, int>> points) {
        for (auto [index, count] : points)
            p.SetChips(side, index, count);
    };
    switch (variant) {
    case _QNVariant::Narde:
    // These layouts are not mirrored: each side stacks its 15 checkers on one point, and 23 and 11
    // lie 12 points apart.
    case _QNVariant::Nardegammon:
        place(0, {{23, 15}});
        place(1, {{11, 15}});
        break;
    case _QNVariant::Nackgammon:
        place(0, {{5, 4}, {7, 3}, {12, 4}, {22, 2}, {23, 2}});
        place(1, {{0, 2}, {1, 2}, {11, 4}, {16, 3}, {18, 4}});
        break;
    // The board starts empty with all checkers borne off, which is the supply ApplyEditorMoves
    // draws from.
    case _QNVariant::FreeStyle:
        p.SetBorneOff(0, _QNBoardPosition::kCheckers);
        p.SetBorneOff(1, _QNBoardPosition::kCheckers);
        break;
    default: // Backgammon, OldEnglish, Tavla
        place(0, {{5, 5}, {7, 3}, {12, 5}, {23, 2}});
        place(1, {{0, 2}, {11, 5}, {16, 3}, {18, 5}});
        break;
    }
    return p;
}

void _QNRound::Update(float dt)
{
    (void)dt;
}

bool _QNRound::IsGammonLoss(int side) const
{
    return _position.GetBorneOff(side & 1) == 0;
}

// Clears only the usable dice. RepeatOpening relies on the opening values still queued behind them
// for its next pair of throws.
void _QNRound::ClearDice()
{
    _dice[0]->ClearUsable();
    _dice[1]->ClearUsable();
}

// Ties stay in the event so that they can be shown again: rolls 4-4 and then 6-2 give 4, 4, 6, 2.
// The result is null when there is no queue.
_QNStartEvent* _QNRound::MakeOpeningRoll()
{
    auto* event = new _QNStartEvent;
    int a;
    int b;
    do {
        a = ThrowDie();
        b = ThrowDie();
        event->_openingDice.push_back(a);
        event->_openingDice.push_back(b);
    } while (a == b);
    return static_cast<_QNStartEvent*>(QueueEvent(event));
}

void _QNRound::OnStart(_QNStartEvent& event)
{
    (void)event;
    _state = _QNRoundState::Opening;
    MakeOpeningThrows();
}

void _QNRound::OnOpeningThrow(_QNThrowingEvent& event)
{
    (void)event;
    CheckOpeningDice();
}

// The event has already pushed its dice when this runs. Outside the Playing state the turn is
// ignored.
void _QNRound::OnNewTurn(_QNNewTurnEvent& event)
{
    if (_state != _QNRoundState::Playing)
        return;
    // The step is None only before the first turn, so this holds once at most. Such a turn needs
    // no throwing event, and its moves are computed at once.
    const bool first = _turnStep == _QNTurnStep::None && _variant != _QNVariant::Narde && _variant != _QNVariant::Tavla;
    _sideToMove = event._side;
    _turnStep = _QNTurnStep::NewTurn;
    _position.SetPerspective(_sideToMove);
    _movesMade.clear();
    // On the first turn the opening dice are still usable, so they must go before the new pair is
    // taken.
    ClearDice();
    // Outside Narde and Tavla the opening pair is the starter's first throw.
    if (first)
        GetDice(_sideToMove).TakeThrow();
    BeginTurn(first);
}

void _QNRound::OnDoubling(_QNDoublingEvent& event)
{
    (void)event;
}

void _QNRound::OnResultDoubling(_QNResultDoublingEvent& event)
{
    (void)event;
}

void _QNRound::OnThrow(_QNThrowingEvent& event)
{
    (void)event;
    ComputeLegalMoves();
}

// Legality is a prefix test: with move A made and B arriving, the sequence A, B, C fits, but B, A
// does not. The set searched depends on _followsPipsRule, so a caller can change the flag and ask
// again.
bool _QNRound::ExtendsLegalSequence(const std::vector<_QNMove>& moves) const
{
    const size_t made = _movesMade.size();
    const size_t total = made + moves.size();
    for (const _QNMoveList& sequence : TurnMoves().sequences) {
        // Shorter sequences must be skipped first, because both comparisons below read `total`
        // moves without checking the sequence's end.
        if (static_cast<size_t>(sequence.Size()) < total)
            continue;
        if (!std::equal(_movesMade.begin(), _movesMade.end(), sequence.begin()))
            continue;
        if (std::equal(moves.begin(), moves.end(), sequence.begin() + made))
            return true;
    }
    return false;
}

void _QNRound::ApplyEditorMoves(_QNChipMoveEvent& event)
{
    if (event._side != 0 && event._side != 1) {
        ReportError("Wrong side. Impossible moving");
        return;
    }
    // Moves are tried on a copy, so one bad move rejects the whole event and leaves the position
    // alone.
    _QNBoardPosition edited = _position;
    edited.SetPerspective(event._side);
    for (const _QNMove& m : event._moves) {
        // Checkers are counted on the edited copy, so a later move may use a checker that an
        // earlier move of the same event has just placed.
        const bool hasChecker = m.from == _QNMove::kOff ? edited.GetMyBorneOff() > 0
            : m.from == _QNMove::kBar                    ? edited.GetMyBar() > 0
            : IsMoveInRange(m)                           ? edited.GetMyChips(m.from) > 0
                                                         : false;
        if (!IsMoveInRange(m) || !hasChecker) {
            ReportError("Invalid move. Impossible moving");
            return;
        }
        edited.ApplyMove(m);
    }
    _position.Assign(edited);
    OnPositionChanged();
}

void _QNRound::OnChipMove(_QNChipMoveEvent& event)
{
    // Free placement is open only until the round starts; after that, FreeStyle goes through the
    // same checks as the other variants.
    if (_state == _QNRoundState::Created && _variant == _QNVariant::FreeStyle) {
        ApplyEditorMoves(event);
        return;
    }
    if (_state != _QNRoundState::Playing)
        return;
    // Events can come from a peer or a file: anything that is not a legal continuation of the
    // turn is reported and left unapplied.
    if (event._side != _sideToMove || _sideToMove > 1) {
        ReportError("Wrong side. Impossible moving");
        return;
    }
    _QNDice& dice = GetDice(_sideToMove);
    // These snapshots, taken before anything changes, let a failed replay further down put the
    // turn back.
    const std::vector<_QNMove> madeBefore = _movesMade;
    const bool followedPipsRule = _followsPipsRule;
    const std::vector<int> usableBefore = dice.GetUsable();
    // An undo takes back the whole turn, not just the last move: all dice of the throw become
    // usable again and the offered set of moves applies once more.
    if (event._undo) {
        _turnStep = _QNTurnStep::Moving;
        _movesMade.clear();
        _followsPipsRule = false;
        dice.SetUsableFromThrow();
    } else {
        // Dice are spent on a copy first, so an event that fails leaves the real ones untouched.
        // With 6 and 3 usable, two moves that both name a 6 fail at the second.
        std::vector<int> usable = usableBefore;
        for (const _QNMove& m : event._moves) {
            if (!IsMoveInRange(m) || m.die < 1 || m.die > 6) {
                ReportError("Invalid move. Impossible moving");
                return;
            }
            const auto it = std::find(usable.begin(), usable.end(), m.die);
            if (it == usable.end()) {
                ReportError("Dice doesn't exist. Unavailable movement");
                return;
            }
            usable.erase(it);
        }
        if (!ExtendsLegalSequence(event._moves)) {
            // Our side plays from the offered set; a peer or a record may follow the pips rule.
            _followsPipsRule = true;
            // If the wider set was already in use, the first test has searched it and a second
            // would change nothing. Once a move is accepted this way the flag stays set, so the
            // rest of the turn and its end are judged by the same set.
            if (followedPipsRule || !ExtendsLegalSequence(event._moves)) {
                _followsPipsRule = followedPipsRule;
                ReportError("Illegal move. Impossible moving");
                return;
            }
        }
        _turnStep = _QNTurnStep::Moving;
        for (const _QNMove& m : event._moves) {
            _movesMade.push_back(m);
            dice.UseValue(m.die);
        }
    }

    // The position is always the turn's start plus the moves made, never patched in place.
    _QNBoardPosition rebuilt = _turnStart;
    rebuilt.ClearMoves();
    try {
        for (const _QNMove& m : _movesMade)
            rebuilt.ApplyMove(m);
    } catch (const _QNContractViolation& violation) {
        // _position is still untouched here. The dice are rebuilt by restoring the full throw and
        // spending the die of each earlier move again.
        _movesMade = madeBefore;
        _followsPipsRule = followedPipsRule;
        dice.SetUsableFromThrow();
        for (const _QNMove& m : _movesMade)
            dice.UseValue(m.die);
        ReportError(violation.what());
        return;
    }
    _position.Assign(rebuilt);
    OnPositionChanged();
}

_QNEndTurnEvent* _QNRound::MakeEndTurn(int side, int endCode)
{
    return MakeEndTurnEvent(side, endCode);
}

// PassTurn sets the side to move to 2, so a repeated end-of-turn event from the same side is
// refused here.
void _QNRound::OnEndTurn(_QNEndTurnEvent& event)
{
    if (event._side != _sideToMove) {
        ReportError("Impossible side for ending turn.");
        return;
    }
    PassTurn();
}

void _QNRound::OnFinish(_QNFinishEvent& event)
{
    _winner = event._side;
    _finishReason = event._reason;
    _finishValue = event._revenge;
    _state = _QNRoundState::ResultSet;
    int kind = _QNWinKind::Regular;
    // Only a game played to the end has its final board examined. When it stops early, the loser's
    // borne-off count decides alone: none off makes it a Gammon, otherwise it stays Regular.
    switch (_finishReason) {
    case _QNFinishReason::PlayedOut:
        kind = GetWinKind();
        break;
    case _QNFinishReason::Surrendered:
    case _QNFinishReason::MatchLeft:
    case _QNFinishReason::TimeOut:
    case _QNFinishReason::Exit:
    case _QNFinishReason::NoShow:
        if ((_winner == 0 || _winner == 1) && IsGammonLoss(1 - _winner))
            kind = _QNWinKind::Gammon;
        break;
    default:
        break;
    }
    _winPoints = GetWinPoints(kind);
    _winKind = kind;
    OnRoundFinished();
}

void _QNRound::OnRestoreTime(_QNRestoreTimeEvent& event)
{
    (void)event;
}

void _QNRound::OnMessage(_QNMessageEvent& event)
{
    (void)event;
}

void _QNRound::OnUserEvent(_QNUserEvent& event)
{
    (void)event;
}

void _QNRound::OnEmote(_QNEmoteEvent& event)
{
    (void)event;
}

// An override that returns false holds the turn at LegalEnd with no end-of-turn event queued.
bool _QNRound::MayEndTurn()
{
    return true;
}

void _QNRound::MakeOpeningThrows()
{
    MakeThrowingEvent(0);
    MakeThrowingEvent(1);
}

// Narde and Tavla roll a fresh pair for the starter. The others reuse the opening dice, side 0's
// first, so 5 against 3 starts with 5-3.
void _QNRound::MakeFirstTurn(int starter)
{
    if (_variant == _QNVariant::Narde || _variant == _QNVariant::Tavla) {
        const int a = ThrowDie();
        const int b = ThrowDie();
        MakeNewTurnEvent(starter, a, b);
        return;
    }
    const auto& zero = _dice[0]->GetUsable();
    const auto& one = _dice[1]->GetUsable();
    // A missing die becomes 0, which the new-turn event rejects as out of range when it is
    // applied.
    MakeNewTurnEvent(starter, zero.empty() ? 0 : zero[0], one.empty() ? 0 : one[0]);
}

// Runs after each opening throw. After the first of a pair the other side has no usable die yet,
// so DecideStarter returns and the second throw settles it.
void _QNRound::CheckOpeningDice()
{
    const auto& zero = _dice[0]->GetUsable();
    const auto& one = _dice[1]->GetUsable();
    if (!zero.empty() && !one.empty() && zero[0] == one[0])
        RepeatOpening();
    else
        DecideStarter();
}

void _QNRound::DecideStarter()
{
    const auto& zero = _dice[0]->GetUsable();
    const auto& one = _dice[1]->GetUsable();
    if (_state != _QNRoundState::Opening || zero.empty() || one.empty())
        return;
    // The state must change before the new-turn event is applied, since OnNewTurn ignores turns
    // outside Playing. It also stops a later call from choosing a starter again.
    _state = _QNRoundState::Playing;
    MakeFirstTurn(one[0] >= zero[0] ? 1 : 0);
}

void _QNRound::RepeatOpening()
{
    ClearDice();
    MakeOpeningThrows();
}

// Without dice on the table a throwing event is queued, and the moves are computed when it comes
// back through OnThrow.
void _QNRound::BeginTurn(bool thrown)
{
    if (thrown)
        ComputeLegalMoves();
    else
        MakeThrow();
}

void _QNRound::MakeThrow()
{
    MakeThrowingEvent(_sideToMove);
}

void _QNRound::ComputeLegalMoves()
{
    if (_state != _QNRoundState::Playing)
        return;
    _turnStep = _QNTurnStep::MovesKnown;
    // OnChipMove replays the turn's moves from this copy, so it must be taken before the first of
    // them.
    _turnStart.Assign(_position);
    _followsPipsRule = false;
    if (_variant == _QNVariant::FreeStyle) {
        _legal.Clear();
        _pipsRuleMoves.Clear();
    } else {
        const std::vector<int>& dice = GetDice(_sideToMove).GetUsable();
        GenerateLegalEnds(dice, _position, _legal);
        // Both sets come from the same dice and position, so OnChipMove can change over in
        // mid-turn without generating again.
        GenerateLegalEnds(dice, _position, _pipsRuleMoves, _QNThrowRule::PipsMoved);
    }
    CheckNoMove();
}

void _QNRound::CheckNoMove()
{
    if (_legal.ends.empty())
        PassNoMove();
}

void _QNRound::PassNoMove()
{
    _turnStep = _QNTurnStep::Ending;
    MakeEndTurn(_sideToMove, _QNEndTurnCode::NoMove);
}

void _QNRound::OnPositionChanged()
{
    CheckTurnComplete();
}

// Runs after each accepted change of position, undo included. Nothing is passed on directly: the
// turn ends only when the queued end-of-turn event is applied.
void _QNRound::CheckTurnComplete()
{
    if (_state != _QNRoundState::Playing || _sideToMove > 1)
        return;
    if (IsLegalEndReached()) {
        _turnStep = _QNTurnStep::LegalEnd;
        if (MayEndTurn()) {
            _turnStep = _QNTurnStep::Ending;
            MakeEndTurn(_sideToMove, _QNEndTurnCode::Moved);
        }
    } else if (GetDice(_sideToMove).GetUsable().empty()) {
        // No dice are left, yet the position is not a legal end, so no end-of-turn event is queued
        // here.
        ReportError("Dice doesn't exist. Cannot continue");
    }
}

void _QNRound::PassTurn()
{
    if (_state != _QNRoundState::Playing)
        return;
    ClearDice();
    // The mover is saved before the side becomes 2 (nobody), because the next roller is worked out
    // from it: after side 0 comes 1 - 0 = 1.
    _lastMover = _sideToMove;
    _sideToMove = 2;
    _turnStep = _QNTurnStep::Passed;
    _movesMade.clear();
    _legal.Clear();
    _pipsRuleMoves.Clear();
    _followsPipsRule = false;
    // The win is looked for before the next roll, so a finished game queues no further turn.
    for (int side = 0; side < 2; ++side) {
        if (_position.GetBorneOff(side) == _QNBoardPosition::kCheckers) {
            _state = _QNRoundState::Over;
            Finish(side);
            return;
        }
    }
    RollNewTurn(1 - (_lastMover & 1));
}

void _QNRound::RollNewTurn(int side)
{
    // Separate statements fix which draw becomes the first die; C++ leaves the evaluation order of
    // call arguments open.
    const int a = ThrowDie();
    const int b = ThrowDie();
    MakeNewTurnEvent(side, a, b);
}

void _QNRound::OnRoundFinished()
{
    AfterRoundFinished();
}

void _QNRound::AfterRoundFinished() {}

void _QNRound::Finish(int winner)
{
    PostFinishEvent(winner, _QNFinishReason::PlayedOut);
}

void _QNRound::ReportError(const char* text)
{
    (void)text;
}

// The remainder 0..5 is shifted to 1..6, so a draw of 17 gives 17 % 6 + 1 = 6. Each call uses up
// one draw, so extra calls change all later dice.
int _QNRound::ThrowDie()
{
    return static_cast<int>(_random->Next() % 6u) + 1;
}

// Callers must go on with the returned pointer, not the one they passed in, as that event is
// already deleted when null comes back.
_QNBaseGameEvent* _QNRound::QueueEvent(_QNBaseGameEvent* event)
{
    if (!_eventQueue) {
        delete event;
        return nullptr;
    }
    _eventQueue->Push(event);
    return event;
}

// Like the makers below, this fills in the event before queueing it, since it may be gone
// afterwards. The round itself changes only when the event is applied.
_QNThrowingEvent* _QNRound::MakeThrowingEvent(int side)
{
    auto* event = new _QNThrowingEvent;
    event->_side = side;
    return static_cast<_QNThrowingEvent*>(QueueEvent(event));
}

_QNNewTurnEvent* _QNRound::MakeNewTurnEvent(int side, int die1, int die2)
{
    auto* event = new _QNNewTurnEvent;
    event->_side = side;
    event->_die1 = die1;
    event->_die2 = die2;
    event->_reserveTime = 0.0f;
    return static_cast<_QNNewTurnEvent*>(QueueEvent(event));
}

_QNDoublingEvent* _QNRound::MakeDoublingEvent(int side)
{
    auto* event = new _QNDoublingEvent;
    event->_side = side;
    return static_cast<_QNDoublingEvent*>(QueueEvent(event));
}

_QNResultDoublingEvent* _QNRound::MakeDoublingAnswerEvent(int side, bool accepted)
{
    auto* event = new _QNResultDoublingEvent;
    event->_side = side;
    event->_accepted = accepted;
    return static_cast<_QNResultDoublingEvent*>(QueueEvent(event));
}

_QNChipMoveEvent* _QNRound::MakeChipMoveEvent(int side, const _QNMove& move)
{
    auto* event = new _QNChipMoveEvent;
    event->_side = side;
    event->_moves.push_back(move);
    return static_cast<_QNChipMoveEvent*>(QueueEvent(event));
}

_QNEndTurnEvent* _QNRound::MakeEndTurnEvent(int side, int endCode)
{
    auto* event = new _QNEndTurnEvent;
    event->_side = side;
    event->_endCode = endCode;
    return static_cast<_QNEndTurnEvent*>(QueueEvent(event));
}

_QNFinishEvent* _QNRound::PostFinishEvent(int winner, int reason)
{
    auto* event = new _QNFinishEvent;
    event->_side = winner;
    event->_reason = reason;
    // Set at once rather than when the finish is applied, so new turns and moves still waiting in
    // the queue are ignored. OnFinish later moves the state on to ResultSet.
    _state = _QNRoundState::Over;
    return static_cast<_QNFinishEvent*>(QueueEvent(event));
}

// With a single legal end, matching its position is enough. With several, the number of moves must
// match too: an end that took 2 moves does not count after 1.
bool _QNRound::IsLegalEndReached() const
{
    const _QNLegalMoves& legal = TurnMoves();
    const _QNBoardPosition* end = legal.FindEnd(_position);
    if (!end)
        return false;
    if (legal.ends.size() < 2)
        return true;
    return static_cast<size_t>(end->GetMoves().Size()) == _movesMade.size();
}

// Works on a copy because the perspective is turned to the winner. One checker borne off by the
// loser already makes the win Regular.
int _QNRound::GetWinKind() const
{
    _QNBoardPosition p = _position;
    const int mover = p.GetPerspective();
    const int winner = p.GetBorneOff(mover) == _QNBoardPosition::kCheckers ? mover : 1 - mover;
    if (p.GetBorneOff(1 - winner) >= 1)
        return _QNWinKind::Regular;
    if (_variant == _QNVariant::Backgammon || _variant == _QNVariant::Nackgammon || _variant == _QNVariant::OldEnglish) {
        p.SetPerspective(winner);
        if (p.GetOpponentBar() > 0)
            return _QNWinKind::Backgammon;
        // Points 0 to 5 seen from the winner are the winner's home, where a checker left by the
        // loser raises the win just as one on the bar does.
        for (int i = 0; i < 6; ++i)
            if (p.GetOpponentChips(i) > 0)
                return _QNWinKind::Backgammon;
    }
    return _QNWinKind::Gammon;
}

// The clamp keeps the table index valid for any kind. With the cube at 4, a factor of 2 gives 8
// points in Backgammon but stays 2 in Tavla, which ignores the cube. OldEnglish and FreeStyle
// score 1 whatever the kind.
int _QNRound::GetWinPoints(int kind) const
{
    const int k = std::clamp(kind, 0, 2);
    const int cube = _cube->_value;
    switch (_variant) {
    case _QNVariant::Narde:
    case _QNVariant::Tavla: {
        static constexpr int kPoints[3] = {1, 2, 1};
        return kPoints[k];
    }
    case _QNVariant::Backgammon:
    case _QNVariant::Nackgammon: {
        static constexpr int kPoints[3] = {1, 2, 3};
        return kPoints[k] * cube;
    }
    case _QNVariant::Nardegammon: {
        static constexpr int kPoints[3] = {1, 2, 1};
        return kPoints[k] * cube;
    }
    default:
        return 1;
    }
}

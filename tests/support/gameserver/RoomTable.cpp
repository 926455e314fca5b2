/*
 * Runs one match on the game's own round rules and turns every accepted event into bytes for the
 * players. FromPlayer decodes a client's event and Play applies it, stores it in the history and
 * addresses it to the other seat. Drain then does the same for events the rules queued, addressed
 * to both seats, and AfterRound scores a finished round and opens the next. PlayBots makes the
 * moves of seats the room plays, through the same Play. Open must come before any play, since it
 * creates the first round; Record can be taken at any time.
 */
#include "RoomTable.h"

#include "QNBaseGameEvent.h"
#include "QNChipMoveEvent.h"
#include "QNDefaultAIPlayer.h"
#include "QNDoublingEvent.h"
#include "QNEndTurnEvent.h"
#include "QNEventQueue.h"
#include "QNFinishEvent.h"
#include "QNGameEventKind.h"
#include "QNGameEventRecord.h"
#include "QNNetworkPacket.h"
#include "QNRandom.h"
#include "QNResultDoublingEvent.h"
#include "QNRound.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int kHotseatMode = 1;
// The room's seat plays a little after what it answers, as a person would.
constexpr float kBotStep = 0.6f;
constexpr int kRecordVersion = 7;

} // namespace

// The rules of a round as the server follows them: the players throw, move and end their turns
// themselves, while the room rolls each opening and every new turn and decides the finishes.
class RoomRound : public _QNRound
{
public:
    RoomRound(int variant, _QNRandom* random) : _QNRound(kHotseatMode, variant, random) {}

    // These four hooks do nothing, so the base round does not throw, pass or end a turn by itself;
    // those steps arrive as events from a client or from PlayBot.
    void MakeOpeningThrows() override {}
    void MakeThrow() override {}
    void PassNoMove() override {}
    void CheckTurnComplete() override {}
    void OnDoubling(_QNDoublingEvent& event) override
    {
        // A double needs a round in play, no open offer, a cube below its maximum and a side other
        // than the one that doubled last.
        if (_state != _QNRoundState::Playing || _cube->_offered || _cube->_value >= _QNDoublingCube::kMaxValue ||
            event._side == _cube->_lastDoubler) {
            ReportError("Impossible doubling");
            return;
        }
        _cube->_offered = true;
        // Set when the offer is made, not when it is accepted: the answer check below and PlayBot
        // use it to tell who has to reply.
        _cube->_lastDoubler = event._side;
    }
    void OnResultDoubling(_QNResultDoublingEvent& event) override
    {
        if (!_cube->_offered || event._side == _cube->_lastDoubler) {
            ReportError("Impossible doubling answer");
            return;
        }
        _cube->_offered = false;
        if (event._accepted) {
            _cube->Double();
            ++accepted;
        } else {
            // Only queues the finish, with the doubler as winner; the Drain that follows in Play
            // sends and applies it.
            PostFinishEvent(_cube->_lastDoubler, _QNFinishReason::DoubleDeclined);
        }
    }
    // Only raises a flag. Starting the next round here would destroy this object while its own
    // event is still being applied; Play, FromPlayer and Leave look at the flag afterwards.
    void OnRoundFinished() override { over = true; }
    // A null text is still stored, as an empty string, because Apply detects a refusal by the
    // growth of this list.
    void ReportError(const char* text) override { errors.emplace_back(text != nullptr ? text : ""); }

    const _QNLegalMoves& Legal() const { return _legal; }

    std::vector<std::string> errors;
    bool over = false;
    int accepted = 0;
};

RoomTable::RoomTable(const Settings& settings, const Seat& a, const Seat& b)
    : _settings(settings), _seats{a, b}, _random(std::make_unique<_QNRandom>(settings.seed)),
      _queue(std::make_unique<_QNEventQueue>()), _chooser(std::make_unique<_QNDefaultAIPlayer>())
{
    _chooser->SetAILevel(1);
}

// Defined here, where the types behind the unique_ptrs are complete. The round is declared after
// the random source and the queue, so it is destroyed before the objects it was given pointers to.
RoomTable::~RoomTable() = default;

int RoomTable::SeatOf(int32_t accountId) const
{
    // An id that sits at neither seat gives -1.
    return _seats[0].id == accountId ? 0 : _seats[1].id == accountId ? 1 : -1;
}

const _QNRound* RoomTable::GetRound() const
{
    return _round.get();
}

int RoomTable::Cube() const
{
    return _round != nullptr ? _round->GetCube()._value : 1;
}

void RoomTable::Open()
{
    NewRound();
    PlayBots();
}

// Replaces the round, so references into the old one are dead after this call. The random source
// is shared by all rounds and runs on, which makes the seed decide the whole match and not just
// its first round.
void RoomTable::NewRound()
{
    ++_rounds;
    _round = std::make_unique<RoomRound>(_settings.variant, _random.get());
    // The queue must be set before the opening roll, so that what the roll queues is there for
    // Drain.
    _round->SetEventQueue(_queue.get());
    _round->MakeOpeningRoll();
    Drain();
}

Bytes RoomTable::Encode(const _QNBaseGameEvent& event) const
{
    std::unique_ptr<_QNNetworkPacket> packet = EncodeGameEvent(_settings.matchId, event);
    packet->Build(50, 0);
    const uint8_t* data = packet->GetContentData();
    // Sequence number 0 leaves a header of 8 bytes, which is cut off here. History and outbox hold
    // bare bodies; Record puts a header back with Nested.
    return Bytes(data + 8, data + packet->GetContentSize());
}

// Refusal is judged by the error list: if it is longer after the event than before, the event was
// refused. An exception from the rules is turned into one more error, so both kinds end in the
// same check.
bool RoomTable::Apply(_QNBaseGameEvent& event)
{
    const size_t before = _round->errors.size();
    try {
        _round->SetCurrentEvent(&event);
        event.Apply(*_round);
        _round->SetCurrentEvent(nullptr);
    } catch (const std::exception& violation) {
        // Cleared on the failing path too, or the round would keep a pointer to an event its owner
        // may destroy.
        _round->SetCurrentEvent(nullptr);
        _round->errors.emplace_back(violation.what());
    }
    if (_round->errors.size() == before)
        return true;
    _refusals.push_back("kind " + std::to_string(event._kind) + " side " + std::to_string(event._side) + ": " +
                        _round->errors.back());
    return false;
}

bool RoomTable::Play(std::unique_ptr<_QNBaseGameEvent> event, int from)
{
    // Checked before it is passed on: an event the rules refuse reaches nobody.
    if (!Apply(*event))
        return false;
    const Bytes body = Encode(*event);
    // Stored before Drain, so the room's reactions follow the event that caused them in the
    // history and in the outbox.
    _history.push_back(body);
    _outbox.push_back({1 - from, body});
    if (event->_kind == _QNGameEventKind::EndTurn) {
        ++_turns;
        // Taken before Drain and AfterRound, which may change the position or replace the round.
        _turnPositions.push_back(Position());
    }
    Drain();
    if (_round->over)
        AfterRound();
    return true;
}

void RoomTable::Drain()
{
    // The room's events fall due at once and are dated by the last player's event.
    _queue->PromoteDue(_lastTime + 1.0f);
    // Applying an event can queue another, so due events are promoted again after each one and the
    // loop runs until none is ready.
    while (_QNBaseGameEvent* queued = _queue->PopReady()) {
        queued->_time = _lastTime;
        // An event without a side goes out as side 0, set before encoding so that the bytes and
        // the applied event agree.
        if (queued->_side < 0)
            queued->_side = 0;
        const Bytes body = Encode(*queued);
        _history.push_back(body);
        for (int seat = 0; seat < 2; ++seat)
            _outbox.push_back({seat, body});
        Apply(*queued);
        _queue->PromoteDue(_lastTime + 1.0f);
    }
}

// Called once the round's flag is up. It clears the flag, moves the accepted doubles into the
// match total, so Doubles() covers completed rounds only, and then either ends the match or starts
// a new round.
void RoomTable::AfterRound()
{
    _round->over = false;
    _doubles += _round->accepted;
    _round->accepted = 0;
    const int winner = _round->GetWinner();
    if (winner != 0 && winner != 1)
        return;
    int points = _round->GetWinPoints();
    const int reason = _round->GetFinishReason();
    // These endings decide the whole match: the points are raised to at least what the winner
    // still lacks. In a match to 3 with the winner at 1, a win worth 1 point counts as 2 and
    // finishes it.
    if (reason == _QNFinishReason::MatchLeft || reason == _QNFinishReason::TimeOut || reason == _QNFinishReason::Exit ||
        reason == _QNFinishReason::NoShow)
        points = std::max(points, _settings.length - _scores[winner]);
    _scores[winner] += points;
    if (_scores[winner] >= _settings.length) {
        _finished = true;
        _winner = winner;
        return;
    }
    NewRound();
}

bool RoomTable::FromPlayer(int seat, const Bytes& body)
{
    _QNPacket reader(body.data(), body.size());
    // The match id stands ahead of the event, and the same reader then goes on to decode the event
    // itself.
    if (reader.ReadInt() != _settings.matchId) {
        _refusals.push_back("an event of another match");
        return false;
    }
    std::unique_ptr<_QNBaseGameEvent> event = DecodeGameEvent(&reader);
    if (event == nullptr) {
        _refusals.push_back("an event that does not decode");
        return false;
    }
    // The seat overrides whatever side the client wrote, so a player cannot act for the other one.
    event->_side = seat;
    // Match time never runs backwards, even when a client's event is dated earlier than the last
    // one.
    _lastTime = std::max(_lastTime, event->_time);
    const int kind = event->_kind;
    // After the end the rules are no longer asked. A start event is noted as a revenge request
    // and, like emotes and messages, passed to the other seat without entering the history; the
    // rest is turned down without a refusal entry.
    if (_finished) {
        if (kind == _QNGameEventKind::Start)
            _revenge[seat] = true;
        else if (kind != _QNGameEventKind::Emote && kind != _QNGameEventKind::Message)
            return false;
        const Bytes record = Encode(*event);
        _outbox.push_back({1 - seat, record});
        return true;
    }
    switch (kind) {
    case _QNGameEventKind::Finish: {
        // Giving up the round or the match: the room's finish names the other player.
        const int reason = static_cast<_QNFinishEvent&>(*event)._reason;
        if (reason != _QNFinishReason::Surrendered && reason != _QNFinishReason::MatchLeft) {
            _refusals.push_back("a finish the player cannot decide");
            return false;
        }
        // The player's own finish is not forwarded. The room posts one naming the other seat as
        // winner, and Drain sends that to both.
        _round->PostFinishEvent(1 - seat, reason);
        Drain();
        if (_round->over)
            AfterRound();
        PlayBots();
        return true;
    }
    case _QNGameEventKind::Start:
    case _QNGameEventKind::NewTurn:
    case _QNGameEventKind::User:
        _refusals.push_back("an event only the room makes");
        return false;
    // These skip the rules but are kept, so a later match record contains them.
    case _QNGameEventKind::Emote:
    case _QNGameEventKind::Message:
    case _QNGameEventKind::RestoreTime: {
        const Bytes record = Encode(*event);
        _history.push_back(record);
        _outbox.push_back({1 - seat, record});
        return true;
    }
    default:
        break;
    }
    if (!Play(std::move(event), seat))
        return false;
    // The accepted event may have given a room-played seat something to do, such as answering a
    // double.
    PlayBots();
    return true;
}

void RoomTable::Leave(int seat)
{
    // Nothing to give up before the first round or after the match. Otherwise MatchLeft makes
    // AfterRound award all the missing points, which is why no new round follows.
    if (_finished || _round == nullptr)
        return;
    _round->PostFinishEvent(1 - seat, _QNFinishReason::MatchLeft);
    Drain();
    if (_round->over)
        AfterRound();
}

// Repeats single steps until neither seat has one. PlayBot reports a step even when the rules
// refused its event, so the guard is what ends a loop that makes no progress.
void RoomTable::PlayBots()
{
    for (int guard = 0; guard < 1000000 && !_finished; ++guard) {
        if (!PlayBot(0) && !PlayBot(1))
            return;
    }
}

// One step of the room's own seat; false when it has nothing to do.
bool RoomTable::PlayBot(int seat)
{
    if (!_seats[seat].bot || _round == nullptr || _finished)
        return false;
    // Valid only until a Play call finishes the round, since AfterRound may then replace it; after
    // the moves below, the code goes back to _round.
    const _QNRound& round = *_round;
    const _QNDoublingCube& cube = round.GetCube();
    // Each event is dated 0.6 after the last one, so an event following 12.0 gets 12.6.
    const auto stamped = [this](std::unique_ptr<_QNBaseGameEvent> event, int side) {
        _lastTime += kBotStep;
        event->_time = _lastTime;
        event->_side = side;
        return event;
    };
    if (round.GetState() == _QNRoundState::Opening) {
        const _QNDice& dice = round.GetDice(seat);
        // Usable dice mean this seat has already thrown; no presets mean there is nothing to throw
        // yet.
        if (!dice.GetUsable().empty() || dice.GetPresets().empty())
            return false;
        Play(stamped(std::make_unique<_QNThrowingEvent>(), seat), seat);
        return true;
    }
    if (round.GetState() != _QNRoundState::Playing)
        return false;
    // Must come before the next check, which gives up for as long as an offer is open.
    if (cube._offered && cube._lastDoubler == 1 - seat) {
        auto answer = std::make_unique<_QNResultDoublingEvent>();
        answer->_accepted = true;
        Play(stamped(std::move(answer), seat), seat);
        return true;
    }
    if (round.GetSideToMove() != seat || cube._offered)
        return false;
    if (round.GetTurnStep() == _QNTurnStep::NewTurn) {
        Play(stamped(std::make_unique<_QNThrowingEvent>(), seat), seat);
        return true;
    }
    // Acts only on an untouched turn, so moves already made are not played a second time.
    if (round.GetTurnStep() != _QNTurnStep::MovesKnown || !round.GetMovesMade().empty())
        return false;
    // No legal end position means the seat cannot move: the turn ends at once with code 1, while a
    // played turn ends with code 0.
    if (_round->Legal().ends.empty()) {
        auto end = std::make_unique<_QNEndTurnEvent>();
        end->_endCode = 1;
        Play(stamped(std::move(end), seat), seat);
        return true;
    }
    // The computer opponent's Apprentice chooses: its choice does not depend on chance.
    const _QNMoveList moves = _chooser->ChooseMove(round.GetTurnStart(), round.GetLegalEnds()).GetMoves();
    // Each move travels as an event of its own, with its own time.
    for (const _QNMove& move : moves) {
        auto chip = std::make_unique<_QNChipMoveEvent>();
        chip->_moves.push_back(move);
        Play(stamped(std::move(chip), seat), seat);
    }
    // The last move may have ended the round or the match, and an end of turn sent now would land
    // in the wrong round.
    if (_finished || _round->GetState() != _QNRoundState::Playing || _round->GetSideToMove() != seat)
        return true;
    auto end = std::make_unique<_QNEndTurnEvent>();
    end->_endCode = 0;
    Play(stamped(std::move(end), seat), seat);
    return true;
}

std::string RoomTable::Position() const
{
    if (_round == nullptr)
        return {};
    const _QNBoardPosition& p = _round->GetPosition();
    std::string text;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < _QNBoardPosition::kPoints; ++i)
            text += std::to_string(p.GetChips(side, i)) + (i + 1 < _QNBoardPosition::kPoints ? "," : "|");
    }
    text += std::to_string(p.GetBar(0)) + "," + std::to_string(p.GetBar(1)) + "|";
    text += std::to_string(p.GetBorneOff(0)) + "," + std::to_string(p.GetBorneOff(1));
    return text;
}

Bytes RoomTable::Record(int32_t serverTime, int32_t count) const
{
    RecordBody body;
    // Seconds become milliseconds, rounded up, plus two seconds. With the last event at 12.5 the
    // lead is 14500, so at server time 100000 the match is dated 85500. Without events the server
    // time is used as it is.
    const int32_t lead = static_cast<int32_t>(std::ceil(_lastTime * 1000.0f)) + 2000;
    body.Byte(kRecordVersion).Int(_settings.matchId).Byte(_settings.kind).Byte(_settings.variant);
    // The length has a single byte here, so longer matches are written as 255.
    body.Byte(std::min(_settings.length, 255)).Int(_history.empty() ? serverTime : serverTime - lead);
    body.Bool(true);                           // revenge
    body.Byte(0).Byte(0).Byte(0).Byte(0);      // board and checker items
    body.Byte(0).Byte(1).Byte(2).Byte(100);    // board skin, dice items, tempo
    body.Byte(3);                              // countdown
    // Money and tournament matches add a block of their own at this point; other kinds add
    // nothing.
    if (_settings.kind == 1)
        body.Int(_settings.stake).Int(_settings.stake * 64).Byte(0).Int(0);
    else if (_settings.kind == 2) // the medal byte, name, round of rounds, the two values, the extra value
        body.Byte(0).String(_settings.tournament).Byte(_settings.round).Byte(_settings.rounds).Int(0).Int(0).Int(0);
    body.Byte(0).Int(0).Bool(false); // no time limit
    body.Int(_seats[0].id).Int(_seats[1].id).String(_seats[0].name).String(_seats[1].name);
    body.Byte(_seats[0].level).Byte(_seats[1].level).String("").String("");
    body.Byte(_seats[0].colour).Byte(_seats[1].colour);
    // A given count changes just this number, so a test can announce more or fewer events than
    // follow.
    body.Int(count >= 0 ? count : static_cast<int32_t>(_history.size()));
    for (const Bytes& event : _history)
        body.Nested(50, RecordBody().Raw(event));
    return body.GetBytes();
}

std::vector<RoomTable::Outgoing> RoomTable::TakeOutbox()
{
    std::vector<Outgoing> out;
    // The swap empties the outbox, so each record is handed out once.
    out.swap(_outbox);
    return out;
}

Bytes NewMatchRecord(int32_t matchId, int32_t playerA, int32_t playerB, int32_t serverTime, int variant, int length)
{
    RoomTable::Settings settings;
    settings.matchId = matchId;
    settings.variant = variant;
    settings.length = length;
    RoomTable::Seat a;
    a.id = playerA;
    a.name = "Ann";
    RoomTable::Seat b;
    b.id = playerB;
    b.name = "Bob";
    // Open is not called, so there is no round and no history, and the record is dated exactly at
    // serverTime.
    return RoomTable(settings, a, b).Record(serverTime);
}

Bytes PlayedMatchRecord(int32_t matchId, int32_t playerA, int32_t playerB, int32_t serverTime, int length, uint32_t seed)
{
    RoomTable::Settings settings;
    settings.matchId = matchId;
    settings.length = length;
    settings.seed = seed;
    RoomTable::Seat a;
    a.id = playerA;
    a.name = "Ann";
    a.bot = true;
    // Copied from the first seat to take over its bot flag; with both seats played by the room,
    // Open runs the match through before it returns.
    RoomTable::Seat b = a;
    b.id = playerB;
    b.name = "Bob";
    RoomTable table(settings, a, b);
    table.Open();
    return table.Record(serverTime);
}

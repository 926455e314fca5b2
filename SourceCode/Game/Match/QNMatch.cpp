/*
 * Runs one match from set-up to its archived record: it makes the players, plays round after
 * round, keeps the score and ends the match. Setup comes first, then Start, then Update for each
 * frame, which moves the clock, promotes the due events and applies the ready ones to the round.
 * Events from a record and from the other side enter alike through ReceiveEvent, which turns their
 * sides to the local point of view. A scored round either opens the next one or ends the match,
 * and the end writes the event history back in the layout that ReadRecord takes.
 */
#include "QNMatch.h"

#include "QNConfig.h"
#include "QNDefaultAIPlayer.h"
#include "QNEmoteEvent.h"
#include "QNEventQueue.h"
#include "QNFinishEvent.h"
#include "QNFormat.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameDescription.h"
#include "QNGameEventRecord.h"
#include "QNGameEventKind.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNLog.h"
#include "QNMatchStatistics.h"
#include "QNMyPlayer.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "QNRandom.h"
#include "QNStartEvent.h"

#include <algorithm>
#include <chrono>
#include <iterator>

namespace {

// Player ids of games without a server.
constexpr int kFirstPlayerId = 1;
constexpr int kSecondPlayerId = 2;
// Content ids of the account's equipped items: dice from 3001, boards from 2000, checkers from 1000.
constexpr int kDiceBase = 3000;
constexpr int kBoardBase = 2000;
constexpr int kCheckerBase = 1000;
constexpr int kWoodenSkin = 4;
constexpr int kNotEnoughMoney = 9;

// The caller owns the result; here it goes into _players.
_QNBasePlayer* PlainPlayer(const char* nameKey, int id)
{
    auto* player = new _QNBasePlayer;
    player->SetName(LookupText(nameKey));
    player->SetId(id);
    return player;
}

_QNBasePlayer* ComputerPlayer(int level)
{
    auto* player = new _QNDefaultAIPlayer;
    player->SetAILevel(level);
    return player;
}

// Each complete pair of opening dice swapped, so that the local player's die comes first.
void SwapOpeningPairs(_QNBaseGameEvent& event)
{
    if (event._kind != _QNGameEventKind::Start)
        return;
    std::vector<int>& dice = static_cast<_QNStartEvent&>(event)._openingDice;
    // The bound i + 1 leaves an odd last die alone: {3, 5, 6, 2, 4} becomes {5, 3, 2, 6, 4}.
    for (size_t i = 0; i + 1 < dice.size(); i += 2)
        std::swap(dice[i], dice[i + 1]);
}

} // namespace

_QNMatch::_QNMatch()
    : _eventQueue(std::make_unique<_QNEventQueue>())
    , _statistics(std::make_unique<_QNMatchStatistics>())
    , _random(std::make_unique<_QNRandom>())
    , _description(std::make_unique<_QNGameDescription>())
{
    // The sequence counter belongs to the event class and not to a match, so each new match has to
    // restart it.
    _QNBaseGameEvent::ResetSequenceCounter();
}

_QNMatch::~_QNMatch()
{
    // The rounds first: their timers and callbacks reach into the match.
    _round.reset();
    _retiredRounds.clear();
    // An online player sits in both _players and _users. The listed ones are freed with the list
    // below, so only the unlisted ones go here and none is deleted twice.
    for (_QNBasePlayer* player : _players)
        if (!IsListed(player))
            delete player;
    for (_QNBasePlayer* user : _users)
        delete user;
}

bool _QNMatch::IsListed(const _QNBasePlayer* player) const
{
    // Compares pointers, not ids, because the answer decides who deletes the object.
    return std::find(_users.begin(), _users.end(), player) != _users.end();
}

bool _QNMatch::IsNetworked() const
{
    return _QNGameMode::IsNetworked(_mode);
}

bool _QNMatch::IsOnline() const
{
    return _QNGameMode::IsOnline(_mode);
}

bool _QNMatch::StartsFromEditedPosition() const
{
    return _positionEditor || _variant == _QNVariant::FreeStyle;
}

const char* ArchiveName(int mode)
{
    // The file follows the record's layout rather than the single mode: both computer modes share
    // one, and modes that are neither computer nor online share archive_two.bin.
    if (mode == _QNGameMode::Computer || mode == _QNGameMode::ComputerOnly)
        return "archive_single.bin";
    // Mode 7 too: its record has the online layout.
    return _QNGameMode::IsOnline(mode) ? "archive_online.bin" : "archive_two.bin";
}

// --- set-up --------------------------------------------------------------------------------------

bool _QNMatch::Setup(std::unique_ptr<_QNNetworkPacket> record)
{
    // The order of the steps matters. The players must exist before the record is read, since
    // ReadRecord sets the computer's level or swaps the two. The statistics need the id, variant
    // and length that the record brings. The round comes last because it keeps a pointer to the
    // generator, which ReadRecord may replace. A refused record returns before a round is made.
    const _QNConfig& options = GameOptions();
    if (g_QNGameTime != nullptr) {
        g_QNGameTime->clock = 0.0f;
        g_QNGameTime->paused = false;
    }
    // A seeded run's match draws the same whatever the menus drew before it.
    RestartSeededRandom();
    _startTime = CurrentTime();
    // Seeded with the start time that WriteRecord saves, so that loading can rebuild the same row
    // of dice.
    _random = std::make_unique<_QNRandom>(static_cast<uint32_t>(_startTime));
    _statistics = std::make_unique<_QNMatchStatistics>();
    _boardSkin = options.GetBoardSkin();
    // The cube option needs the other variant, since IsDoublingAllowed refuses the cube for plain
    // Narde. Networked games keep the variant they were given.
    if (!IsNetworked() && _variant == _QNVariant::Narde && options._useCube)
        _variant = _QNVariant::Nardegammon;
    // At normal speed, tempo 0.3 makes a one-second animation last 0.3 real seconds.
    if ((_positionEditor || _variant == _QNVariant::FreeStyle) && g_QNGameTime != nullptr)
        g_QNGameTime->tempo = 0.3f;
    MakePlayers();
    if (record != nullptr) {
        if (!ReadRecord(*record))
            return false;
    } else if (_mode == _QNGameMode::Computer) {
        // Only a match without a record is counted as a new game, and a level without counters
        // (-1) is not counted at all.
        if (ComputerCounters() >= 0)
            GameServices().AddGame(ComputerCounters());
    } else if (_mode == _QNGameMode::Hotseat) {
        GameServices().AddGame(_QNGameServices::kHotseatCounters);
    }
    _statistics->Begin(static_cast<int>(_id), GetGameKind(), _variant, _matchLength, _startTime);
    NewRound();
    return true;
}

void _QNMatch::MakePlayers()
{
    const int level = GameOptions()._aiLevel;
    switch (_mode) {
    case _QNGameMode::Computer:
        if (const _QNMyPlayer* account = GameServices().GetSignedInPlayer()) {
            auto* player = new _QNOnlinePlayer;
            player->SetId(account->GetId());
            player->SetName(account->GetName());
            player->SetPhoto(account->GetPhoto());
            player->SetColor(account->GetColor());
            _players[0] = player;
            const int dice = account->GetLoginValue(0);
            const int checkers = account->GetLoginValue(1);
            const int board = account->GetLoginValue(2);
            // Content ids become item numbers by taking off their base: dice 3005 gives 5,
            // checkers 1002 give 2, board 2003 gives 3. Dice start from 1 and fall back to 1 for a
            // lower id; the other two fall back to 0.
            _diceItems[0] = dice >= kDiceBase + 1 ? dice - kDiceBase : 1;
            // With the wooden skin the board item is not looked up and keeps the value it had.
            if (_boardSkin != kWoodenSkin)
                _boardItems[0] = board >= kBoardBase ? board - kBoardBase : 0;
            _checkerItems[0] = checkers >= kCheckerBase ? checkers - kCheckerBase : 0;
        } else {
            _players[0] = PlainPlayer("You", kFirstPlayerId);
        }
        _players[1] = ComputerPlayer(level);
        _players[1]->SetId(kSecondPlayerId);
        _localSide = 0;
        break;
    case _QNGameMode::ComputerOnly:
        // Two computers play at different levels: the first gets 1 against level 0, and 0 against
        // any other level.
        _players[0] = ComputerPlayer(level == 0 ? 1 : 0);
        _players[1] = ComputerPlayer(level);
        _players[1]->SetId(kSecondPlayerId);
        break;
    case _QNGameMode::Hotseat:
        _players[0] = PlainPlayer("BluePlayerName", kFirstPlayerId);
        _players[1] = PlainPlayer("RedPlayerName", kSecondPlayerId);
        break;
    case _QNGameMode::Nearby:
        _players[0] = PlainPlayer("You", kFirstPlayerId);
        _players[1] = PlainPlayer("Opponent", kSecondPlayerId);
        _localSide = 0;
        break;
    default: // online: the record brings the players
        break;
    }
}

// --- rounds --------------------------------------------------------------------------------------

void _QNMatch::NewRound()
{
    ++_roundCount;
    // The old round is retired, not destroyed: ApplyReady still uses it after the event that ended
    // it returns from Apply. Its timers are cancelled first, so that they do not fire beside the
    // new round. Update frees it later.
    if (_round != nullptr) {
        _round->CancelTimers();
        _retiredRounds.push_back(std::move(_round));
    }
    _round = std::make_unique<_QNGameRound>(this, _mode, _variant, _random.get());
    _round->SetEventQueue(_eventQueue.get());
    _statistics->NewRound();
}

void _QNMatch::BeginRound()
{
    // Rolls only where this device makes the dice. A replay has the opening among its events,
    // online the server sends it, and a nearby guest (side 1) gets it from the host.
    if (_replay || IsOnline() || (_mode == _QNGameMode::Nearby && _localSide == 1))
        return;
    _round->MakeOpeningRoll();
}

void _QNMatch::Start()
{
    _running = true;
    // A paused clock here is the mark ReadEvents leaves when there is something to catch up with.
    // With _startOffset 42 and timeScale 1, this one Update takes the clock from 0 to 42. That
    // still counts as fast-forwarding, because the clock may equal the seek point, so the loaded
    // events due by then are applied in one step and no new opening is rolled.
    if (g_QNGameTime != nullptr && g_QNGameTime->paused) {
        g_QNGameTime->paused = false;
        Update(_startOffset);
        return;
    }
    BeginRound();
}

void _QNMatch::Update(float dt)
{
    // The depth counter covers an Update reached from inside another one: the inner call must not
    // free a round that the outer one is still running. Only the outermost call clears the list,
    // before and after its work.
    if (_updateDepth == 0)
        _retiredRounds.clear();
    ++_updateDepth;
    float now = 0.0f;
    if (g_QNGameTime != nullptr) {
        g_QNGameTime->Advance(dt);
        now = g_QNGameTime->clock;
    }
    // The clock has moved by now, so events that fall due in this frame are applied in the same
    // frame. Promotion goes on before Start as well, but nothing is applied until _running is set.
    _eventQueue->PromoteDue(now);
    // A round that has its result rests until NewRound replaces it. After the end of the match no
    // new round comes, so the last one goes on updating and late messages and emotes still get
    // applied.
    if (_running && _round != nullptr && (_round->GetState() != _QNRoundState::ResultSet || _finished)) {
        _round->Update(dt);
        ApplyReady();
    }
    --_updateDepth;
    if (_updateDepth == 0)
        _retiredRounds.clear();
}

void _QNMatch::ApplyReady()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto spent = [start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    // A catch-up to a seek point is one step: the round's timers must not run between its events.
    // The queue's cap on waiting events bounds it.
    const bool catchingUp = g_QNGameTime != nullptr && g_QNGameTime->IsFastForwarding();
    // Only the events ready now: events made while applying wait for a later frame. An event
    // may end the round, and the next one goes to the round that follows it.
    const size_t ready = _eventQueue->GetReady().size();
    // The count was taken before the loop, so an event that becomes ready during Apply does not
    // lengthen it.
    for (size_t i = 0; i < ready; ++i) {
        // Once the round has its result, what follows (the server's next opening) waits for the
        // next round.
        if (_round->GetState() == _QNRoundState::ResultSet && !_finished)
            return;
        // Outside a catch-up, the first kSureEventsPerFrame events are not timed, later ones go
        // only while the time budget lasts, and kMostEventsPerFrame is the hard limit. What is
        // left stays in the queue, in order, for the next frame.
        if (!catchingUp && (i == kMostEventsPerFrame || (i >= kSureEventsPerFrame && spent() > kEventSecondsPerFrame)))
            return;
        // The other device starts its next round as soon as its own is over. Where this side's
        // clock runs behind, that start can come before this side's own finish of the round,
        // queued behind it: the finish goes first, or the start waits a frame for it.
        if (_mode == _QNGameMode::Nearby && _round->GetState() == _QNRoundState::Over &&
            _eventQueue->GetReady().front()->_kind == _QNGameEventKind::Start &&
            !_eventQueue->RaiseReady(_QNGameEventKind::Finish))
            return;
        _QNBaseGameEvent* event = _eventQueue->PopReady();
        // Held in a local because Apply may put a new round into _round. The current event has to
        // be cleared on the round it was set on, and that one is still alive, since NewRound only
        // retires it.
        _QNGameRound* round = _round.get();
        round->SetCurrentEvent(event);
        event->Apply(*round);
        round->SetCurrentEvent(nullptr);
    }
}

bool _QNMatch::ReceiveEvent(_QNBaseGameEvent* event)
{
    // The raw event changes hands with this call: it is either deleted here or passed to the
    // queue, so the caller must not touch it afterwards. False means that the match has stopped
    // taking events; an event dropped because the match is over still returns true.
    if (event == nullptr)
        return true;
    // The refusal is final. Once the queue has been full, later events are turned away even if
    // room comes back, so play never goes on over a gap in the events. The flag also keeps the
    // error to one log entry.
    if (_flooded || !_eventQueue->HasRoom()) {
        if (!_flooded)
            _QNLog::Instance().WriteFormat(_QNLog::Error,
                                           "Too many game events from the other side (%zu waiting, %zu kept); the match "
                                           "takes no more of them",
                                           _eventQueue->GetPending().size() + _eventQueue->GetReady().size(),
                                           _eventQueue->GetHistory().size());
        _flooded = true;
        delete event;
        return false;
    }
    if (_finished) {
        // A start after the end is the opponent asking for a revenge match.
        if (event->_kind == _QNGameEventKind::Start && !_viewOnly)
            PostGameBusEvent(kBusRevengeAsked, nullptr);
        // After the end only these three kinds still reach the queue, as they do not change the
        // game; the others are freed here.
        if (event->_kind != _QNGameEventKind::User && event->_kind != _QNGameEventKind::Message &&
            event->_kind != _QNGameEventKind::Emote) {
            delete event;
            return true;
        }
    }
    if (IsOnline() && !_viewOnly) {
        // Turns the server's numbering into the local one, where side 0 is this device's player.
        // With _localSide 1, an event of side 1 becomes 0 and one of side 0 becomes 1, and the
        // opening dice {2, 5} become {5, 2}. A spectator skips this and keeps the server's sides.
        if (_localSide == 1)
            SwapOpeningPairs(*event);
        event->_side = event->_side == _localSide ? 0 : 1;
    } else if (_mode == _QNGameMode::Nearby) {
        // Everything comes from the other device, except that its giving up makes this side win.
        const bool gaveUp = event->_kind == _QNGameEventKind::Finish &&
            (static_cast<_QNFinishEvent*>(event)->_reason == _QNFinishReason::Surrendered ||
             static_cast<_QNFinishEvent*>(event)->_reason == _QNFinishReason::MatchLeft);
        event->_side = gaveUp ? 0 : 1;
        if (_localSide == 1)
            SwapOpeningPairs(*event);
    }
    _eventQueue->Push(event);
    return true;
}

void _QNMatch::OnRoundScored()
{
    // Both values are read up front, because NewRound below replaces the round they come from.
    const int reason = _round->GetFinishReason();
    const int winner = _round->GetWinner();
    if (reason == _QNFinishReason::Draw) {
        EndMatch(2, _QNFinishReason::Draw, 0);
        return;
    }
    // The winner indexes _scores below, so any other value stops here, before the score or the
    // round changes.
    if (winner != 0 && winner != 1) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "A round finished without a winner (side %d)", winner);
        return;
    }
    _statistics->SetLastRoundWinner(winner);
    int points = _round->GetWinPoints();
    // These reasons end the whole match, so the points are raised to what the winner still lacks.
    // In a match to 7 with 3 already scored, a round worth 1 counts 4; a round worth more than
    // that keeps its own value.
    if (reason == _QNFinishReason::MatchLeft || reason == _QNFinishReason::TimeOut || reason == _QNFinishReason::Exit ||
        reason == _QNFinishReason::NoShow)
        points = std::max(points, _matchLength - _scores[winner]);
    _scores[winner] += points;
    int scored = winner;
    // The argument points at a local variable and is valid only until this function returns.
    PostGameBusEvent(kBusRoundScored, &scored);
    // In a match to 5, a winner who comes to 4 gets another round, and one who reaches 5 or more
    // ends the match.
    if (_scores[winner] < _matchLength) {
        NewRound();
        BeginRound();
    } else {
        EndMatch(winner, reason, _round->GetFinishValue());
    }
}

// --- the match record ----------------------------------------------------------------------------

namespace {

constexpr int kRecordVersion = 7;
// A match draws a few hundred dice; a count beyond this comes from a corrupt file, and stepping
// the generator that often would hang the game.
constexpr int32_t kMaxDraws = 100000;
constexpr float kReplayLeadIn = 5.0f;
constexpr float kReplayLeadOut = 1.0f;

std::string TakeString(_QNPacket& record)
{
    // ReadString hands over an array that has to be freed here. A null text becomes an empty
    // string, so the callers never pass null on.
    char* text = record.ReadString();
    std::string value = text != nullptr ? text : "";
    delete[] text;
    return value;
}

bool Unreadable(const char* why)
{
    // The result is always false, so that a failed check can log and refuse in one return
    // statement.
    _QNLog::Instance().WriteFormat(_QNLog::Error, "Match record cannot be read: %s", why);
    return false;
}

// Steps over a record's fields by their widths without keeping them, by the packet's own rules:
// a field that does not fit reads as 0 and leaves the position where it was, so the next field
// reads the same bytes ReadRecord will see. Any such field means the record was cut short.
class FieldWalk
{
public:
    // Starts at the packet's current read position, which is the content size minus what remains,
    // and not at its beginning. The packet is const and its own position does not move, so the
    // real reading can follow from the same place.
    explicit FieldWalk(const _QNPacket& record)
        : _at(record.GetContentData() + (record.GetContentSize() - record.GetRemaining())), _left(record.GetRemaining())
    {
    }

    bool Fits() const { return _fits; }
    int Byte() { return static_cast<int>(Take(1)); }
    // The step through uint32_t drops the upper half first, so that four bytes of FF come out as
    // -1.
    int32_t Int() { return static_cast<int32_t>(static_cast<uint32_t>(Take(4))); }
    int64_t Long() { return static_cast<int64_t>(Take(8)); }
    void Bytes(int count)
    {
        // Goes byte by byte, as separate ReadByte calls do: with two bytes left, a count of 4 uses
        // up both and only then fails. One wide step would leave them unread.
        for (int i = 0; i < count; ++i)
            Take(1);
    }
    // Int length, then that many bytes when it is positive.
    void String()
    {
        const int32_t length = Int();
        if (length <= 0)
            return;
        // The length is positive here, so the cast keeps its value. With length 10 and 6 bytes
        // left the text is not skipped, and the next field starts right behind the length.
        if (static_cast<uint64_t>(length) > _left) {
            _fits = false; // the packet stays behind the length
            return;
        }
        _at += length;
        _left -= static_cast<uint64_t>(length);
    }

private:
    uint64_t Take(int width)
    {
        // A field that does not fit moves nothing and clears _fits, which is never set again. One
        // look at Fits after the walk therefore covers all the fields.
        if (_left < static_cast<uint64_t>(width)) {
            _fits = false;
            return 0;
        }
        uint64_t value = 0;
        // The lowest byte comes first: 2C 01 00 00 gives 44 + 1 * 256 = 300.
        for (int i = 0; i < width; ++i)
            value |= static_cast<uint64_t>(_at[i]) << (8 * i);
        _at += width;
        _left -= static_cast<uint64_t>(width);
        return value;
    }

    const uint8_t* _at;
    uint64_t _left;
    bool _fits = true;
};

// The online mode part as ReadOnlinePart reads it, from the revenge flag to the player colours.
void WalkOnlinePart(FieldWalk& walk, int kind, int version)
{
    // The version limits and widths here must stay in step with ReadOnlinePart and the
    // description's own reading. If one field differs, every later one is taken from the wrong
    // bytes, and the string lengths among them lead the walk astray.
    if (version >= 6)
        walk.Byte(); // revenge
    if (version >= 5)
        walk.Bytes(4); // board and checker items
    if (version >= 2)
        walk.Bytes(4); // board skin, dice items, tempo
    walk.Byte();       // countdown
    // These fields belong to the description and depend on the kind of game. Kinds that are
    // neither money nor tournament have none, and the walk goes straight on to the time per move.
    if (_QNGameDescription::IsMoneyKind(kind)) {
        walk.Int();
        walk.Int();
        walk.Byte();
        if (version >= 7)
            walk.Int();
    } else if (kind == _QNGameDescription::kTournamentKind) {
        walk.Byte();
        walk.String();
        walk.Byte();
        if (version >= 3)
            walk.Byte();
        if (version >= 4) {
            walk.Int();
            walk.Int();
        }
        if (version >= 7)
            walk.Int();
    }
    walk.Byte(); // time per move
    // The time reserve takes one byte below version 3 and four from version 3 on.
    if (version < 3)
        walk.Byte();
    else
        walk.Int(); // time reserve
    walk.Byte();    // extra flag
    walk.Int();     // player ids
    walk.Int();
    walk.String(); // names
    walk.String();
    walk.Bytes(2); // levels
    walk.String(); // photos
    walk.String();
    walk.Bytes(2); // colours
}

} // namespace

bool _QNMatch::CheckRecord(const _QNPacket& record, int mode, int32_t* matchId)
{
    // All checks run on a separate walk before ReadRecord changes the match, so a refused record
    // leaves the match's fields and the packet's position as they were. matchId may be null and is
    // written only on success.
    FieldWalk walk(record);
    const int version = walk.Byte();
    const int32_t id = walk.Int();
    const int kind = walk.Byte();
    const int variant = walk.Byte();
    const int length = walk.Byte();
    walk.Int(); // time
    // Lower versions, down to 0, are accepted because the readers branch on the version. A higher
    // one could hold fields that they would take for something else.
    if (version > kRecordVersion)
        return Unreadable("version above 7");
    if (!_QNVariant::IsValid(variant))
        return Unreadable("no such variant");
    // A record that ends before this byte reads as 0 here and is refused as well.
    if (length < 1)
        return Unreadable("no match length");
    if (mode == _QNGameMode::Computer || mode == _QNGameMode::ComputerOnly) {
        const int level = walk.Byte();
        walk.Long();
        const int32_t draws = version >= 1 ? walk.Int() : 0;
        // Byte gives 0 to 255, so only the upper bound needs a test.
        if (level > 1)
            return Unreadable("no such computer level");
        // The count is read as a signed number and later cast to unsigned for Skip, where a
        // negative one would turn into billions of steps.
        if (draws < 0 || draws > kMaxDraws)
            return Unreadable("dice draw count out of range");
    } else if (_QNGameMode::IsOnline(mode)) {
        // A file of ours reads what is there; an online record without its players names nobody.
        WalkOnlinePart(walk, kind, version);
        if (!walk.Fits())
            return Unreadable("cut short before its events");
    }
    if (matchId != nullptr)
        *matchId = id;
    return true;
}

std::unique_ptr<_QNNetworkPacket> _QNMatch::WriteRecord() const
{
    const int matchId = static_cast<int>(_id);
    std::vector<std::unique_ptr<_QNNetworkPacket>> events;
    uint64_t size = 0;
    // Only the queue's history is saved; events still pending or ready are left out. They are
    // encoded before the record is made because their sizes decide how large it has to be.
    for (const auto& event : _eventQueue->GetHistory()) {
        std::unique_ptr<_QNNetworkPacket> nested = EncodeGameEvent(matchId, *event);
        nested->Build(kEventPacketType, 0);
        // Each event counts its content and 4 bytes more: three events of 20 bytes need 3 * 24 =
        // 72, to which the record adds 1024 for its header, names and photos.
        size += nested->GetContentSize() + 4;
        events.push_back(std::move(nested));
    }
    auto record = std::make_unique<_QNNetworkPacket>(size + 1024);
    record->WriteByte(kRecordVersion);
    record->WriteInt(matchId);
    record->WriteByte(GetGameKind());
    record->WriteByte(_variant);
    record->WriteByte(_matchLength);
    // The clock goes out in milliseconds, 12.5 as 12500, and ReadRecord divides by 1000 again.
    record->WriteInt(g_QNGameTime != nullptr ? static_cast<int32_t>(g_QNGameTime->clock * 1000.0f) : 0);
    if (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly) {
        const auto* computer = dynamic_cast<const _QNDefaultAIPlayer*>(_players[1]);
        record->WriteByte(computer != nullptr ? computer->GetAILevel() : GameOptions()._aiLevel);
        record->WriteLong(_startTime);
        // The start time and this count are enough to rebuild the generator: ReadRecord seeds it
        // with the first and skips as many draws as the second says.
        record->WriteInt(static_cast<int32_t>(_random->GetDraws()));
    } else if (IsOnline()) {
        WriteOnlinePart(*record);
    }
    record->WriteInt(static_cast<int32_t>(events.size()));
    for (const auto& nested : events)
        record->WritePacket(nested.get());
    record->Build(0, 0);
    return record;
}

void _QNMatch::WriteOnlinePart(_QNPacket& record) const
{
    // In this mode the dice items, photos and colours are written as 0 or empty. The fields
    // themselves must stay, since the reader finds each one only by what comes before it.
    const bool computer = _mode == _QNGameMode::OnlineComputer;
    record.WriteBool(_revenge == 1);
    record.WriteByte(_boardItems[0]);
    record.WriteByte(_boardItems[1]);
    record.WriteByte(_checkerItems[0]);
    record.WriteByte(_checkerItems[1]);
    record.WriteByte(_boardSkin);
    record.WriteByte(computer ? 0 : _diceItems[0]);
    record.WriteByte(computer ? 0 : _diceItems[1]);
    // The product of both factors is stored in percent: timeScale 0.5 with tempo 1 gives 50, which
    // ReadOnlinePart takes back as a tempo of 0.5.
    const float tempo = g_QNGameTime != nullptr ? g_QNGameTime->timeScale * g_QNGameTime->tempo : 1.0f;
    record.WriteByte(static_cast<int>(tempo * 100.0f));
    record.WriteByte(_countdown);
    _description->Write(GetGameKind(), record);
    record.WriteByte(_timePerMove);
    record.WriteInt(_timeReserve);
    record.WriteBool(_extraFlag);
    // From the writer's point of view: its own player first.
    const _QNBasePlayer* players[2] = {PlayerOfSide(0), PlayerOfSide(1)};
    // The values are grouped by field and not by player: both ids, both names, both levels, both
    // photos, both colours. A missing player still writes each of them, so that the order holds.
    for (const _QNBasePlayer* player : players)
        record.WriteInt(player != nullptr ? static_cast<int32_t>(player->GetId()) : 0);
    for (const _QNBasePlayer* player : players)
        record.WriteString(player != nullptr ? player->GetName() : nullptr, " ");
    for (const _QNBasePlayer* player : players)
        record.WriteByte(player != nullptr ? player->GetLevel() : 0);
    for (const _QNBasePlayer* player : players) {
        const auto* online = dynamic_cast<const _QNOnlinePlayer*>(player);
        if (computer)
            record.WriteString("");
        else
            record.WriteString(online != nullptr ? online->GetPhoto() : nullptr, " ");
    }
    for (const _QNBasePlayer* player : players) {
        const auto* online = dynamic_cast<const _QNOnlinePlayer*>(player);
        record.WriteByte(computer || online == nullptr ? 0 : online->GetColor());
    }
}

bool _QNMatch::ReadRecord(_QNPacket& record)
{
    // The check leaves the packet's position alone, so the reads below start at the same version
    // byte.
    if (!CheckRecord(record, _mode))
        return false;
    const int version = record.ReadByte();
    const int32_t matchId = record.ReadInt();
    const int kind = record.ReadByte();
    const int variant = record.ReadByte();
    const int length = record.ReadByte();
    const int32_t time = record.ReadInt();
    // Id and kind are set before the rest is read: ReadOnlinePart chooses the description by the
    // kind, and ReadEvents uses the id to drop events of another match.
    SetId(matchId);
    SetKind(kind);
    _variant = variant;
    _matchLength = length;
    float elapsed = 0.0f; // how long the server's match has run
    if (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly) {
        const int level = record.ReadByte();
        const int64_t start = record.ReadLong();
        if (auto* computer = dynamic_cast<_QNDefaultAIPlayer*>(_players[1]))
            computer->SetAILevel(level);
        _startTime = static_cast<uint32_t>(start);
        // Version 0 has no draw count; its match goes on with the generator that Setup made.
        if (version >= 1) {
            const int32_t draws = record.ReadInt();
            // The dice go on exactly where the saved match stopped.
            _random = std::make_unique<_QNRandom>(static_cast<uint32_t>(_startTime));
            // After 12 saved draws the generator steps over 12, so the next die is the 13th.
            // SetDraws puts the count at 12 too, and the next save goes on from there.
            _random->Skip(static_cast<uint32_t>(draws));
            _random->SetDraws(static_cast<uint32_t>(draws));
        }
    } else if (IsOnline()) {
        ReadOnlinePart(record, version);
        // A live match has run on at the server since the record was made and must be caught up
        // with; a replay keeps 0.
        if (!_replay)
            elapsed = GameServices().GetServerTimeSince(static_cast<float>(time) / 1000.0f);
    } else if (_mode == _QNGameMode::Nearby) {
        // The guest reads the host's record.
        std::swap(_players[0], _players[1]);
        _localSide = 1;
    }
    ReadEvents(record, elapsed);
    return true;
}

void _QNMatch::ReadOnlinePart(_QNPacket& record, int version)
{
    // The fields follow one another exactly as WriteOnlinePart puts them. What an older version
    // lacks is not read, and the member keeps the value it had.
    if (version >= 6)
        _revenge = record.ReadBool() ? 1 : 0;
    if (version >= 5) {
        _boardItems[0] = record.ReadByte();
        _boardItems[1] = record.ReadByte();
        _checkerItems[0] = record.ReadByte();
        _checkerItems[1] = record.ReadByte();
    }
    if (version >= 2) {
        _boardSkin = record.ReadByte();
        _diceItems[0] = record.ReadByte();
        _diceItems[1] = record.ReadByte();
        const int tempo = record.ReadByte();
        if (g_QNGameTime != nullptr)
            g_QNGameTime->tempo = static_cast<float>(tempo) / 100.0f;
    }
    _countdown = record.ReadByte();
    _description = _QNGameDescription::Read(GetGameKind(), record, version);
    _timePerMove = record.ReadByte();
    _timeReserve = version < 3 ? record.ReadByte() : record.ReadInt();
    _extraFlag = record.ReadBool();
    int32_t ids[2];
    std::string names[2];
    std::string photos[2];
    int levels[2];
    int colours[2];
    for (int32_t& id : ids)
        id = record.ReadInt();
    for (std::string& name : names)
        name = TakeString(record);
    for (int& level : levels)
        level = record.ReadByte();
    for (std::string& photo : photos)
        photo = TakeString(record);
    for (int& colour : colours)
        colour = record.ReadByte();

    const _QNMyPlayer* account = GameServices().GetSignedInPlayer();
    const int64_t me = account != nullptr ? account->GetId() : -1;
    // The signed-in id decides which side this device plays: with ids {17, 42} and account 42,
    // _localSide becomes 1. A replay does not look at the account and keeps the side it has.
    if (!_replay) {
        if (me == ids[0])
            _localSide = 0;
        else if (me == ids[1])
            _localSide = 1;
        else
            _viewOnly = true; // a spectator
    }
    for (int i = 0; i < 2; ++i) {
        // The slots are replaced before AddUser lists them. A player already in _users would leave
        // a pointer to freed memory there.
        delete _players[i];
        // Here the computer plays in the account's place but under the account's id, so that
        // lookups by id still find this player.
        if (_mode == _QNGameMode::OnlineComputer && me == ids[i]) {
            _players[i] = ComputerPlayer(GameOptions()._aiLevel);
            _players[i]->SetId(ids[i]);
        } else {
            auto* player = new _QNOnlinePlayer;
            player->SetId(ids[i]);
            player->SetName(names[i].c_str());
            player->SetLevel(levels[i]);
            player->SetPhoto(photos[i].c_str());
            player->SetColor(colours[i]);
            _players[i] = player;
        }
    }
    // From here on each player is in both _players and _users, and the list counts as the owner.
    AddUser(_players[0]);
    AddUser(_players[1]);
    // Who pays and who is paid depends on the side this device plays.
    if (GetGameKind() == 6)
        SetKind(_localSide == 1 ? 4 : 1);
    else if (GetGameKind() == 5)
        SetKind(_localSide == 0 ? 4 : 1);
}

void _QNMatch::ReadEvents(_QNPacket& record, float elapsed)
{
    // Loads the events without playing them. Each one is marked silent and goes through
    // ReceiveEvent, which turns its side as for a live event. The clock's seek point set at the
    // end then lets the first Update apply them in one step.
    const int32_t count = record.ReadInt();
    const int matchId = static_cast<int>(_id);
    bool started = false;
    float first = 0.0f;
    float last = 0.0f;
    int received = 0;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<_QNPacket> nested(record.ReadPacket());
        if (nested == nullptr)
            break; // the list ends where a nested record cannot be read
        std::unique_ptr<_QNBaseGameEvent> event = ReceiveGameEvent(*nested, matchId);
        if (event == nullptr)
            continue; // another match's, an unknown kind, or out of range
        event->_loaded = true;
        event->_silent = true;
        // A live event may lie at most kMostEventLead ahead of the server's time. A later one is
        // pulled back, as it would otherwise stay pending for as long as its time says. This comes
        // before first and last are taken, so they see the corrected time.
        if (IsOnline() && !_replay && event->_time > elapsed + kMostEventLead)
            event->_time = elapsed + kMostEventLead;
        // The first start event opens the span, and nothing before it counts. Times 2, 5 (start),
        // 9 and 7 give first 5 and last 9.
        if (event->_kind == _QNGameEventKind::Start && !started) {
            started = true;
            first = event->_time;
            last = event->_time;
        }
        if (started)
            last = std::max(last, event->_time);
        ++received;
        ReceiveEvent(event.release());
    }

    _QNGameTime* time = g_QNGameTime;
    if (time == nullptr)
        return;
    float seek = _startOffset;
    if (_replay) {
        _countdown = 3;
        // With the first start at 12 and the last event at 90, the replay runs from 7 to 91, and
        // an offset of 10 seeks to 17. A start within the first five seconds is held at 0.
        time->start = std::max(0.0f, first - kReplayLeadIn);
        time->end = last + kReplayLeadOut;
        _startOffset = time->start + _startOffset;
        seek = _startOffset;
    } else if (received == 0) {
        // With no events there is nothing to catch up with, so the clock jumps straight to the
        // server's time.
        time->clock = elapsed;
        time->paused = false;
    } else {
        if (!_viewOnly)
            RevealLastEvent();
        // The server's clock has run on past the last event, so an online match catches up to the
        // elapsed time. Elsewhere time stood still, and the match goes on at its last event.
        _startOffset = IsOnline() ? elapsed : last;
        seek = _startOffset;
    }
    time->seekPoint = seek;
    // The pause tells Start to catch up by _startOffset. With a seek point of 0 the clock keeps
    // running, and Start begins the round in the usual way.
    if (seek != 0.0f)
        time->paused = true;
}

void _QNMatch::RevealLastEvent()
{
    const _QNEventList& pending = _eventQueue->GetPending();
    // Goes back from the newest event over those that do not belong to play. The first other one
    // decides alone: after a doubling and then a message, the doubling gets its voice back; if it
    // is of a kind not listed below, all stay silent.
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const int kind = (*it)->_kind;
        if (kind == _QNGameEventKind::User || kind == _QNGameEventKind::Message || kind == _QNGameEventKind::RestoreTime)
            continue;
        // Its prompt (the doubling alert, the throw button) shows once the catch-up is done.
        if (kind == _QNGameEventKind::Start || kind == _QNGameEventKind::NewTurn || kind == _QNGameEventKind::ChipMove ||
            kind == _QNGameEventKind::Doubling || kind == _QNGameEventKind::ResultDoubling)
            (*it)->_silent = false;
        return;
    }
}

// --- the end of the match ------------------------------------------------------------------------

void _QNMatch::EndMatch(int winner, int reason, int revenge)
{
    // The first result stands; a later call must not count or save the match again.
    if (_finished)
        return;
    _finished = true;
    _winner = winner;
    _finishReason = reason;
    _revenge = revenge;
    // A draw or a no-show skips the statistics, the counters and the offers, but a draw is still
    // archived below.
    if (reason != _QNFinishReason::Draw && reason != _QNFinishReason::NoShow) {
        _statistics->End();
        for (int side = 0; side < 2; ++side) {
            const _QNBasePlayer* player = PlayerOfSide(side);
            _statistics->SetName(side, player != nullptr ? player->GetName() : nullptr);
            _statistics->SetScore(side, _scores[side]);
        }
        const _QNBasePlayer* champion = PlayerOfSide(winner);
        _statistics->SetResultName(champion != nullptr ? champion->GetName() : nullptr);
        if (!_viewOnly) {
            CountMatchEnd(winner);
            OfferAfterMatch(winner);
        }
    }
    // Watched matches, nearby games, no-shows and edited positions leave the archive alone. The
    // record is written after _revenge has been set, because the online part stores it.
    if (!_viewOnly && _mode != _QNGameMode::Nearby && reason != _QNFinishReason::NoShow && !StartsFromEditedPosition())
        WriteRecord()->SaveToFile(GetDocumentsFile(ArchiveName(_mode)).c_str());
    GameServices().StopSound("timer_tick");
    // Posted last, so that listeners find the result, the statistics and the archive complete.
    PostGameBusEvent(kBusMatchEnded, nullptr);
}

// Levels other than 0 and 1 have no counters: their games count nowhere (and never on the one
// device's counters, whose number follows theirs).
int _QNMatch::ComputerCounters()
{
    const int level = GameOptions()._aiLevel;
    return level == 0 || level == 1 ? level : -1;
}

void _QNMatch::CountMatchEnd(int winner)
{
    _QNGameServices& services = GameServices();
    // A missing store is only logged; the calls below are made all the same.
    if (!services.HasStatisticsStore())
        _QNLog::Instance().Write(_QNLog::Warning, "No statistics store: the finished match is not kept");
    // The duration is cut to whole seconds: 95.8 counts as 95.
    const float seconds = static_cast<float>(static_cast<int>(_statistics->_duration));
    int counters = -1;
    if (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly)
        counters = ComputerCounters();
    else if (_mode == _QNGameMode::Hotseat)
        counters = _QNGameServices::kHotseatCounters;
    if (counters >= 0) {
        // Seen from side 0. On one shared device, a winner that is neither 0 nor 1 counts as no
        // win and no loss; against the computer, anything but 0 is a loss.
        if (winner == 0)
            services.AddWin(counters);
        else if (winner == 1 || counters != _QNGameServices::kHotseatCounters)
            services.AddLoss(counters);
        services.AddPlayTime(counters, seconds);
    }
    if (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly)
        services.SetLastMatch(_QNGameServices::kComputerMatch, _statistics->Write());
    else if (_mode == _QNGameMode::Hotseat)
        services.SetLastMatch(_QNGameServices::kHotseatMatch, _statistics->Write());
    else if (IsOnline())
        services.SetLastMatch(_QNGameServices::kOnlineMatch, _statistics->Write());
    // Raised before EndMatch calls OfferAfterMatch, whose test for every second match includes the
    // match just ended.
    services.SetFinishedMatchCount(services.GetFinishedMatchCount() + 1);
    services.SaveStatistics();
}

void _QNMatch::OfferAfterMatch(int winner)
{
    _QNGameServices& services = GameServices();
    // An alert that is already waiting keeps back every offer here.
    if (services.IsAlertQueued())
        return;
    const int kind = GetGameKind();
    const _QNMyPlayer* account = services.GetSignedInPlayer();
    // In these kinds of online game, an account with 9 or less gets this alert instead of the
    // offers below, whoever won.
    if (IsOnline() && (kind == 1 || kind == 3) && account != nullptr && account->GetMoney() <= kNotEnoughMoney) {
        services.ShowNotEnoughMoneyAlert(LookupText("NoMoreGold"));
        return;
    }
    // Offers follow only a win of side 0, and only an odd number of finished matches: the first
    // and third may bring one, the second does not.
    if (kind == 4 || winner != 0 || services.GetFinishedMatchCount() % 2 == 0)
        return;
    const _QNConfig& options = GameOptions();
    const int64_t now = CurrentTime();
    // A stored time of 1 switches the vote alert off for good, as any real time would be past it.
    // The online offer then gets its turn, but only after a game against the computer.
    if (now >= options._nextVoteTime && options._nextVoteTime != 1)
        services.ShowVoteAlert();
    else if (now >= options._nextPlayOnlineOfferTime &&
             (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly))
        services.ShowPlayOnlineOffer();
}

// --- doubling and surrender ----------------------------------------------------------------------

bool _QNMatch::IsDoublingAllowed() const
{
    if (_mode == _QNGameMode::Computer && !GameOptions()._useCube)
        return false;
    if (_variant == _QNVariant::Narde || _variant == _QNVariant::OldEnglish || _variant == _QNVariant::Tavla)
        return false;
    // In a match to one point any win already decides, so a higher cube would change nothing
    // unless money is at stake.
    if (_matchLength == 1 && !_QNGameDescription::IsMoneyKind(GetGameKind()))
        return false;
    // At 0:0 no round has been scored yet, so there is no last winner to test.
    if (_statistics == nullptr || (_scores[0] == 0 && _scores[1] == 0))
        return true;
    // Crawford as the game applies it: no cube while the last round's winner is one point short.
    const int last = _statistics->_lastRoundWinner;
    // In a match to 5, side 0 coming to 4:2 turns the cube off, since 5 - 4 = 1. If side 1 then
    // wins a point for 4:3, the cube is back, since 5 - 3 = 2.
    return !((last == 0 || last == 1) && _matchLength - _scores[last] == 1);
}

bool _QNMatch::CanSurrenderRound() const
{
    if (_mode == _QNGameMode::Hotseat)
        return false;
    if (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly)
        return true;
    if (_viewOnly || _round == nullptr)
        return false;
    const int loss = _round->GetWinPoints(_round->IsGammonLoss(0) ? _QNWinKind::Gammon : _QNWinKind::Regular);
    // Giving up a round makes sense only while the match survives it. In a match to 5 with the
    // other side at 3, a loss of 1 leaves 4 and is allowed; a gammon worth 2 would reach 5 and is
    // refused.
    return _matchLength >= 2 && _scores[1] + loss < _matchLength && _round->GetState() == _QNRoundState::Playing;
}

void _QNMatch::SurrenderRound()
{
    Surrender(_QNFinishReason::Surrendered);
}

void _QNMatch::SurrenderMatch()
{
    Surrender(_QNFinishReason::MatchLeft);
}

void _QNMatch::Surrender(int reason)
{
    // The states are ordered: anything above Playing is past the point where a round can be given
    // up.
    if (_round == nullptr || _round->GetState() > _QNRoundState::Playing)
        return;
    // The other side is told first. A nearby device reads this event in ReceiveEvent as its own
    // win, while this one finishes its round itself below.
    if (IsNetworked() && g_QNGame != nullptr) {
        _QNFinishEvent event;
        event._reason = reason;
        g_QNGame->SendEvent(event);
    }
    // Online the server's answer finishes the round.
    if (!IsOnline())
        _round->PostFinishEvent(1, reason);
}

void _QNMatch::PostEmote(int id)
{
    auto* event = new _QNEmoteEvent;
    event->_side = 0;
    event->_emoteId = id;
    // Goes straight to the queue, past ReceiveEvent, because side 0 is already the local point of
    // view. The queue takes the event over.
    _eventQueue->Push(event);
}

void _QNMatch::PostQuickPhrase(int id)
{
    PostEmote(id);
}

// --- what the board and the panels read ----------------------------------------------------------

int _QNMatch::GetBoardSkin() const
{
    // The option changes only what is shown; _boardSkin keeps its value and is what the record
    // stores.
    return GameOptions()._woodenBoardByDefault ? 1 : _boardSkin;
}

float _QNMatch::GetStartCountdown() const
{
    const float countdown = static_cast<float>(_countdown);
    if (!IsOnline() || _replay || g_QNGameTime == nullptr || g_QNGameTime->clock <= 2.0f)
        return countdown;
    // The countdown runs from game second 2: with 10 to go and the clock at 5 it gives 10 - 3 = 7.
    // It is not held at 0, so later values are negative.
    return countdown - (g_QNGameTime->clock - 2.0f);
}

bool _QNMatch::HasTimeLimit() const
{
    // A time per move outside 1 to 998 means that there is no limit.
    return IsOnline() && _timePerMove >= 1 && _timePerMove <= 998;
}

bool _QNMatch::IsPlayingTournament() const
{
    return GetGameKind() == 2 && !_finished && !_viewOnly;
}

_QNBasePlayer* _QNMatch::PlayerOfSide(int side) const
{
    if (side != 0 && side != 1)
        return nullptr;
    // Side 0 is the local player: with _localSide 1 it is found in _players[1], and side 1 in
    // _players[0]. Any other _localSide uses the side as the index.
    return _players[_localSide == 1 ? 1 - side : side];
}

int _QNMatch::CountSpectators() const
{
    int count = 0;
    for (const _QNBasePlayer* user : _users) {
        // Compared by id, so another object with a player's id does not count as a spectator.
        const bool player = std::any_of(std::begin(_players), std::end(_players), [user](const _QNBasePlayer* p) {
            return p != nullptr && p->GetId() == user->GetId();
        });
        count += player ? 0 : 1;
    }
    return count;
}

void _QNMatch::AddUser(_QNBasePlayer* player)
{
    if (player == nullptr)
        return;
    // The list owns its entries and the destructor deletes each one, so a pointer may be added
    // only once.
    _users.push_back(player);
    if (IsNetworked())
        PostGameBusEvent(kBusUserJoined, player);
}

void _QNMatch::RemoveUser(_QNBasePlayer* player)
{
    if (player == nullptr)
        return;
    _QNBasePlayer* removed = nullptr;
    // Searched by id, so the caller may pass another object than the listed one. The user-left
    // event is posted even when no entry matches.
    const auto it = std::find_if(_users.begin(), _users.end(),
                                 [player](const _QNBasePlayer* user) { return user->GetId() == player->GetId(); });
    if (it != _users.end()) {
        removed = *it;
        _users.erase(it);
    }
    if (IsNetworked())
        PostGameBusEvent(kBusUserLeft, player);
    // After the post: the caller usually passes the list's own entry. A stored player stays.
    if (removed != nullptr && removed != _players[0] && removed != _players[1])
        delete removed;
}

_QNBasePlayer* _QNMatch::FindUser(int64_t id) const
{
    const auto it = std::find_if(_users.begin(), _users.end(), [id](const _QNBasePlayer* user) { return user->GetId() == id; });
    return it != _users.end() ? *it : nullptr;
}

bool _QNMatch::MarkReported(const char* text)
{
    // Insert reports true only for a text that is new to the set, so a caller can report each
    // error once. Null counts as an empty text.
    return _reportedErrors.insert(text != nullptr ? text : "").second;
}

_QNMatch* GetCurrentMatch()
{
    return g_QNGame != nullptr ? g_QNGame->GetMatch() : nullptr;
}

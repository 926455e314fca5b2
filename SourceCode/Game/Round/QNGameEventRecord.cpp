/*
 * Turns game events into packets and back. EncodeGameEvent writes the match id, the kind, the
 * time, the side and then the fields of that kind; ReceiveGameEvent compares the match id and
 * leaves the rest to DecodeGameEvent, which builds an event or returns null. Both directions must
 * handle the same fields in the same order, so a change to one switch needs its counterpart in the
 * other. Sides, dice and moves are checked on the way in, before the event can reach a round.
 */
#include "QNGameEventRecord.h"

#include "QNChipMoveEvent.h"
#include "QNDoublingEvent.h"
#include "QNEmoteEvent.h"
#include "QNEndTurnEvent.h"
#include "QNFinishEvent.h"
#include "QNLog.h"
#include "QNMessageEvent.h"
#include "QNNetworkPacket.h"
#include "QNNewTurnEvent.h"
#include "QNRestoreTimeEvent.h"
#include "QNResultDoublingEvent.h"
#include "QNStartEvent.h"
#include "QNThrowingEvent.h"
#include "QNUserEvent.h"

#include <algorithm>

namespace {

constexpr int kMaxListLength = 255; // counts travel as one byte

// The pointer belongs to the given string and is valid only while that string lives unchanged.
const char* TextOrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

// Takes over the array that ReadString hands out and frees it after copying; null gives an empty
// text.
std::string TakeText(char* text)
{
    std::string result = text ? text : "";
    delete[] text;
    return result;
}

bool IsDie(int value)
{
    return value >= 1 && value <= 6;
}

// Checks ranges only, not whether the move is legal on the board. A start point from -1 to 24
// arrives in the packet as 0 to 25.
bool IsMove(const _QNMove& m)
{
    // die 0: the free moves of the position editor
    return m.from >= -1 && m.from <= 24 && m.to >= -1 && m.to <= 23 && m.die >= 0 && m.die <= 6;
}

// Drops a malformed record from outside with a line in the engine log.
std::unique_ptr<_QNBaseGameEvent> Reject(int kind, const char* what)
{
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "Game event of kind %d dropped: %s", kind, what);
    return nullptr;
}

// Null for a number without an event class, which makes DecodeGameEvent drop the record.
std::unique_ptr<_QNBaseGameEvent> MakeEvent(int kind)
{
    switch (kind) {
    case _QNGameEventKind::User: return std::make_unique<_QNUserEvent>();
    case _QNGameEventKind::Start: return std::make_unique<_QNStartEvent>();
    case _QNGameEventKind::NewTurn: return std::make_unique<_QNNewTurnEvent>();
    case _QNGameEventKind::Throwing: return std::make_unique<_QNThrowingEvent>();
    case _QNGameEventKind::ChipMove: return std::make_unique<_QNChipMoveEvent>();
    case _QNGameEventKind::Doubling: return std::make_unique<_QNDoublingEvent>();
    case _QNGameEventKind::ResultDoubling: return std::make_unique<_QNResultDoublingEvent>();
    case _QNGameEventKind::EndTurn: return std::make_unique<_QNEndTurnEvent>();
    case _QNGameEventKind::Finish: return std::make_unique<_QNFinishEvent>();
    case _QNGameEventKind::Message: return std::make_unique<_QNMessageEvent>();
    case _QNGameEventKind::Emote: return std::make_unique<_QNEmoteEvent>();
    case _QNGameEventKind::RestoreTime: return std::make_unique<_QNRestoreTimeEvent>();
    default: return nullptr;
    }
}

} // namespace

_QNPacket& EncodeGameEvent(int matchId, const _QNBaseGameEvent& event, _QNPacket& p)
{
    p.WriteInt(matchId);
    p.WriteByte(event._kind);
    // Sent as whole milliseconds: 1.5 seconds travels as 1500, and any smaller fraction is cut
    // off.
    p.WriteInt(static_cast<int32_t>(event._time * 1000));
    // An event whose side was never set holds -1; it goes out as side 0, because the decoder
    // accepts only 0 and 1.
    p.WriteByte(std::max(event._side, 0));
    // The casts below trust _kind, so it has to match the class of the object.
    switch (event._kind) {
    case _QNGameEventKind::User: {
        const auto& e = static_cast<const _QNUserEvent&>(event);
        p.WriteBool(e._joined);
        p.WriteInt(e._userId);
        p.WriteString(TextOrNull(e._userName), " ");
        p.WriteByte(e._userLevel);
        break;
    }
    case _QNGameEventKind::Start: {
        const auto& e = static_cast<const _QNStartEvent&>(event);
        // The count has to fit its byte, so dice past the 255th are not sent.
        const int n = std::min<int>(static_cast<int>(e._openingDice.size()), kMaxListLength);
        p.WriteByte(n);
        for (int i = 0; i < n; ++i)
            p.WriteByte(e._openingDice[i]);
        break;
    }
    case _QNGameEventKind::NewTurn: {
        const auto& e = static_cast<const _QNNewTurnEvent&>(event);
        p.WriteByte(e._die1);
        p.WriteByte(e._die2);
        p.WriteFloat(e._reserveTime);
        break;
    }
    case _QNGameEventKind::ChipMove: {
        const auto& e = static_cast<const _QNChipMoveEvent&>(event);
        p.WriteBool(e._undo);
        const int n = std::min<int>(static_cast<int>(e._moves.size()), kMaxListLength);
        p.WriteByte(n);
        for (int i = 0; i < n; ++i) {
            // Points are raised by one so that -1 fits into a byte: a move from -1 to 5 is written
            // as 0 and 6, and the decoder takes the one off again.
            p.WriteByte(e._moves[i].from + 1);
            p.WriteByte(e._moves[i].to + 1);
            p.WriteByte(e._moves[i].die);
        }
        break;
    }
    case _QNGameEventKind::ResultDoubling:
        p.WriteBool(static_cast<const _QNResultDoublingEvent&>(event)._accepted);
        break;
    case _QNGameEventKind::EndTurn: {
        const auto& e = static_cast<const _QNEndTurnEvent&>(event);
        p.WriteByte(e._endCode);
        p.WriteFloat(e._duration);
        break;
    }
    case _QNGameEventKind::Finish: {
        const auto& e = static_cast<const _QNFinishEvent&>(event);
        p.WriteByte(e._reason);
        p.WriteLong(e._timeStamp);
        p.WriteByte(e._revenge);
        break;
    }
    case _QNGameEventKind::Message: {
        const auto& e = static_cast<const _QNMessageEvent&>(event);
        p.WriteInt(e._code);
        p.WriteString(TextOrNull(e._text), " ");
        break;
    }
    case _QNGameEventKind::Emote:
        p.WriteInt(static_cast<const _QNEmoteEvent&>(event)._emoteId);
        break;
    default: // throwing, doubling, restore time and kinds without a class: the header only
        break;
    }
    return p;
}

std::unique_ptr<_QNNetworkPacket> EncodeGameEvent(int matchId, const _QNBaseGameEvent& event)
{
    auto packet = std::make_unique<_QNNetworkPacket>(1024);
    EncodeGameEvent(matchId, event, *packet);
    return packet;
}

std::unique_ptr<_QNBaseGameEvent> DecodeGameEvent(_QNPacket* packet)
{
    if (!packet)
        return nullptr;
    _QNPacket& p = *packet;
    // Kind, time and side take 1 + 4 + 1 = 6 bytes; the match id has been read before this point.
    // The kind is not known yet, hence the -1 in the log.
    if (p.GetRemaining() < 6)
        return Reject(-1, "header cut short");
    const int kind = p.ReadByte();
    const int32_t ms = p.ReadInt();
    const int side = p.ReadByte();
    std::unique_ptr<_QNBaseGameEvent> event = MakeEvent(kind);
    // An unknown kind is dropped without a log line, unlike the malformed records below.
    if (!event)
        return nullptr;
    if (side > 1)
        return Reject(kind, "side out of range");
    event->_time = static_cast<float>(ms) / 1000.0f;
    event->_side = side;

    switch (kind) {
    case _QNGameEventKind::User: {
        auto& e = static_cast<_QNUserEvent&>(*event);
        e._joined = p.ReadBool();
        e._userId = p.ReadInt();
        e.SetUserName(TakeText(p.ReadString()).c_str());
        e._userLevel = p.ReadByte();
        break;
    }
    case _QNGameEventKind::Start: {
        auto& e = static_cast<_QNStartEvent&>(*event);
        const int n = p.ReadByte();
        // Tested before the loop, so that a count the packet cannot fill is refused before any die
        // is read: 4 dice with 3 bytes left are rejected.
        if (static_cast<uint64_t>(n) > p.GetRemaining())
            return Reject(kind, "opening dice cut short");
        for (int i = 0; i < n; ++i) {
            const int die = p.ReadByte();
            // One bad die drops the whole event, and the unique_ptr frees what was filled in so
            // far.
            if (!IsDie(die))
                return Reject(kind, "opening die out of range");
            e._openingDice.push_back(die);
        }
        break;
    }
    case _QNGameEventKind::NewTurn: {
        auto& e = static_cast<_QNNewTurnEvent&>(*event);
        e._die1 = p.ReadByte();
        e._die2 = p.ReadByte();
        e._reserveTime = p.ReadFloat();
        if (!IsDie(e._die1) || !IsDie(e._die2))
            return Reject(kind, "die out of range");
        break;
    }
    case _QNGameEventKind::ChipMove: {
        auto& e = static_cast<_QNChipMoveEvent&>(*event);
        e._undo = p.ReadBool();
        const int n = p.ReadByte();
        // Each move takes three bytes, so 5 moves need 15. The check comes before the reserve and
        // the loop, which both rely on the count.
        if (static_cast<uint64_t>(n) * 3 > p.GetRemaining())
            return Reject(kind, "moves cut short");
        e._moves.reserve(n);
        for (int i = 0; i < n; ++i) {
            _QNMove m;
            m.from = p.ReadByte() - 1;
            m.to = p.ReadByte() - 1;
            m.die = p.ReadByte();
            if (!IsMove(m))
                return Reject(kind, "move point or die out of range");
            e._moves.push_back(m);
        }
        break;
    }
    case _QNGameEventKind::ResultDoubling:
        static_cast<_QNResultDoublingEvent&>(*event)._accepted = p.ReadBool();
        break;
    case _QNGameEventKind::EndTurn: {
        auto& e = static_cast<_QNEndTurnEvent&>(*event);
        e._endCode = p.ReadByte();
        e._duration = p.ReadFloat();
        break;
    }
    case _QNGameEventKind::Finish: {
        auto& e = static_cast<_QNFinishEvent&>(*event);
        e._reason = p.ReadByte();
        e._timeStamp = p.ReadLong();
        e._revenge = p.ReadByte();
        break;
    }
    case _QNGameEventKind::Message: {
        auto& e = static_cast<_QNMessageEvent&>(*event);
        e._code = p.ReadInt();
        e.SetText(TakeText(p.ReadString()).c_str());
        break;
    }
    case _QNGameEventKind::Emote:
        static_cast<_QNEmoteEvent&>(*event)._emoteId = p.ReadInt();
        break;
    default:
        break;
    }
    return event;
}

std::unique_ptr<_QNBaseGameEvent> ReceiveGameEvent(_QNPacket& packet, int matchId)
{
    // Reading the id moves the packet on to the kind byte, where DecodeGameEvent starts. An event
    // for another match is dropped before any of it is decoded.
    if (packet.ReadInt() != matchId) {
        _QNLog::Instance().Write(_QNLog::Warning, "Different matchId. Ignore event");
        return nullptr;
    }
    return DecodeGameEvent(&packet);
}

#pragma once

#include <cstdint>
#include <memory>

class _QNBaseGameEvent;
class _QNNetworkPacket;
class _QNPacket;

// The game event record: one layout for events sent to the game server (packet 50) and received
// from it (51), for nearby messages and for the events nested in match records.
// Header: Int match id, Byte kind, Int time in ms (truncated), Byte side (unset -1 written as 0);
// then the kind's fields. Move points travel plus one (bar 24 as 25, off the board -1 as 0).

// Writes the record of `event` into `packet` (a record being written) and returns it.
_QNPacket& EncodeGameEvent(int matchId, const _QNBaseGameEvent& event, _QNPacket& packet);
// The same into a new 1,024-byte record, not yet built.
std::unique_ptr<_QNNetworkPacket> EncodeGameEvent(int matchId, const _QNBaseGameEvent& event);

// Reads an event from just behind the match id. None for a null packet, for kinds without an event
// class (1, 6, 13, 14, above 15), and for a record that is cut short or carries a side, die or point
// out of range (those are logged): nothing from outside reaches a round unchecked.
std::unique_ptr<_QNBaseGameEvent> DecodeGameEvent(_QNPacket* packet);

// A received record: reads its match id and decodes the event when it belongs to match `matchId`;
// a record of another match is dropped with the log line "Different matchId. Ignore event".
std::unique_ptr<_QNBaseGameEvent> ReceiveGameEvent(_QNPacket& packet, int matchId);

/*
 * Turns a challenge record into a unit whose deadlines can be compared directly with the wall
 * clock.
 */
#include "QNChallenge.h"

#include "QNFormat.h"
#include "QNPacket.h"
#include "QNServerFields.h"

bool _QNChallenge::Read(_QNPacket& packet)
{
    // Taken once, so the three deadlines share one base: at 1000, a field of 600 seconds gives
    // 1600. The reads below must keep the record's field order.
    const int64_t now = CurrentTime();
    SetId(packet.ReadInt());
    _name = ReadServerText(packet);
    _picture = packet.ReadInt();
    _fee = packet.ReadInt();
    _variant = packet.ReadByte();
    _startTime = packet.ReadLong();
    _endTime = packet.ReadLong();
    _challengeEnd = now + packet.ReadInt();
    _registrationEnd = now + packet.ReadInt();
    _playingEnd = now + packet.ReadInt();
    _registered = packet.ReadBool();
    // The balance is the last field: a record that ends before it is short.
    const bool complete = packet.GetRemaining() >= 4;
    SetBalance(packet.ReadInt());
    return complete;
}

bool _QNChallenge::IsOpen() const
{
    const int64_t now = CurrentTime();
    return now < _challengeEnd && now < _playingEnd;
}

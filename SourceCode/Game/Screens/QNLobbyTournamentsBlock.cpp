#include "QNLobbyTournamentsBlock.h"

#include "QNPacket.h"

#include <memory>

namespace {

void SkipString(_QNPacket& packet)
{
    std::unique_ptr<char[]> text(packet.ReadString());
}

// Reads `count` entries of `perEntry` Ints each, stopping at the end of the record.
void SkipInts(_QNPacket& packet, long long count, int perEntry)
{
    for (long long i = 0; i < count && packet.GetRemaining() > 0; ++i)
        for (int j = 0; j < perEntry; ++j)
            packet.ReadInt();
}

void SkipImage(_QNPacket& packet)
{
    packet.ReadInt();   // tournament id
    packet.ReadByte();  // type
    SkipString(packet); // name key
    packet.ReadInt();   // seconds to start
    packet.ReadInt();   // fee
    packet.ReadInt();   // most players
    if (packet.ReadBool())
    {
        packet.ReadInt();  // players at the end
        if (packet.ReadInt() >= 1)
        {
            SkipString(packet);  // winner's name
            packet.ReadByte();   // winner's colour
            packet.ReadInt();    // reward
        }
    }
    else if (packet.ReadBool())
    {
        packet.ReadInt();   // round
        packet.ReadInt();   // rounds
        packet.ReadBool();  // round paused
    }
    SkipInts(packet, packet.ReadInt(), 1);  // registered players
    SkipInts(packet, packet.ReadInt(), 2);  // pairs
}

}  // namespace

bool SkipTournamentsBlock(_QNPacket& packet)
{
    const long long count = packet.ReadInt();
    for (long long i = 0; i < count; ++i)
    {
        if (packet.GetRemaining() == 0)
            return false;
        SkipImage(packet);
    }
    return true;
}

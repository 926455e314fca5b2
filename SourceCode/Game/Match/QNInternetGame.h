#pragma once

#include "QNBaseNetworkGame.h"

#include <cstdint>

// An online game through the game server (modes 3 and 7): events leave as packet 50, the other
// side's arrive as packet 51, and leaving sends packet 39 so that the server ends the match for
// the opponent.
class _QNInternetGame : public _QNBaseNetworkGame
{
public:
    static constexpr int32_t kPacketEvent = 50;
    static constexpr int32_t kPacketLeave = 39;

    // Sends packet 39 {Int match id} once, unless a record of the same match is taking over.
    void Close() override;
    std::unique_ptr<_QNNetworkPacket> NewEventPacket() override;
    // Packet 50 through the game-server client, which drops it while there is no session.
    void SendPacket(std::unique_ptr<_QNNetworkPacket> packet) override;

    // A match record of the current online match (the server sends it again after a new login)
    // resumes that match rather than leaving it: the current game then closes without packet 39.
    // True when the current game is that online match.
    static bool ResumeCurrentMatch(int32_t matchId);

private:
    static void SendToServer(int32_t type, std::unique_ptr<_QNNetworkPacket> packet);

    bool _leaveOnClose = true;
};

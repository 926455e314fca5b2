/*
 * Carries an online match's events to the game server and tells it once, on closing, that the
 * player leaves, unless the match has been resumed.
 */
#include "QNInternetGame.h"

#include "QNMatch.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"

void _QNInternetGame::Close()
{
    if (!_leaveOnClose)
        return;
    // Cleared before sending, so a second Close sends nothing.
    _leaveOnClose = false;
    auto packet = std::make_unique<_QNNetworkPacket>(64);
    packet->WriteInt(static_cast<int32_t>(_match->GetMatchId()));
    SendToServer(kPacketLeave, std::move(packet));
}

std::unique_ptr<_QNNetworkPacket> _QNInternetGame::NewEventPacket()
{
    return std::make_unique<_QNNetworkPacket>(1024);
}

void _QNInternetGame::SendPacket(std::unique_ptr<_QNNetworkPacket> packet)
{
    SendToServer(kPacketEvent, std::move(packet));
}

void _QNInternetGame::SendToServer(int32_t type, std::unique_ptr<_QNNetworkPacket> packet)
{
    // Without a client the packet is freed here; otherwise release() hands the raw pointer to
    // Send.
    if (g_QNNetworkClient != nullptr && packet != nullptr)
        g_QNNetworkClient->Send(type, packet.release());
}

bool _QNInternetGame::ResumeCurrentMatch(int32_t matchId)
{
    auto* current = dynamic_cast<_QNInternetGame*>(g_QNGame);
    if (current == nullptr || current->IsReplay() || static_cast<int32_t>(current->_match->GetMatchId()) != matchId)
        return false;
    current->_leaveOnClose = false;
    return true;
}

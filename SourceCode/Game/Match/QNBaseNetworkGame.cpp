#include "QNBaseNetworkGame.h"

#include "QNBaseGameEvent.h"
#include "QNGameEventRecord.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"

void _QNBaseNetworkGame::SendEvent(_QNBaseGameEvent& event)
{
    if (event._loaded || _match == nullptr || _match->_viewOnly || IsReplay())
        return;
    const int matchId = static_cast<int>(_match->GetMatchId());
    std::unique_ptr<_QNNetworkPacket> packet = NewEventPacket();
    if (packet != nullptr)
        EncodeGameEvent(matchId, event, *packet);
    else
        packet = EncodeGameEvent(matchId, event);
    SendPacket(std::move(packet));
}

void _QNBaseNetworkGame::ReceivePacket(_QNPacket& packet)
{
    if (_match == nullptr)
        return;
    std::unique_ptr<_QNBaseGameEvent> event = ReceiveGameEvent(packet, static_cast<int>(_match->GetMatchId()));
    if (event != nullptr)
        _match->ReceiveEvent(event.release());
}

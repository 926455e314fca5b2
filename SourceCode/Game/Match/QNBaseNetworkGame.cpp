#include "QNBaseNetworkGame.h"

#include "QNBaseGameEvent.h"
#include "QNGameEventRecord.h"
#include "QNGameTime.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"

#include <algorithm>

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
    if (event == nullptr || !TakesEvent(*event))
        return;
    // Events apply in the order they came, when this clock passes theirs: one dated far ahead would
    // hold back every event behind it for good. A match still catching up counts from its seek point.
    const float clock = g_QNGameTime != nullptr ? std::max(g_QNGameTime->clock, g_QNGameTime->seekPoint) : 0.0f;
    if (event->_time > clock + _QNMatch::kMostEventLead) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "A room event dated %.1f s ahead is due in %.0f s",
                                       static_cast<double>(event->_time - clock), static_cast<double>(_QNMatch::kMostEventLead));
        event->_time = clock + _QNMatch::kMostEventLead;
    }
    _match->ReceiveEvent(event.release());
}

/*
 * Default answers for two services that are not available: each writes a warning and does nothing
 * more, so a delivered packet is deleted on return.
 */
#include "QNServerServices.h"

#include "QNLog.h"

void _QNServerServices::DeliverRoomEvent(std::unique_ptr<_QNNetworkPacket> packet)
{
    (void)packet;
    _QNLog::Instance().Write(_QNLog::Warning, "No online game takes room events yet; the event is dropped");
}

void _QNServerServices::OpenReplay(int mode, const std::string& path)
{
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "Replays cannot be opened yet; %s (mode %d) stays closed", path.c_str(),
                                   mode);
}

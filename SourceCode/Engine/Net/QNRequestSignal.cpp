#include "QNRequestSignal.h"

#include "QNCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"

void _QNRequestSignal::Read(_QNPacket& record)
{
    const int64_t endTime = record.ReadLong();
    const int64_t id = record.ReadLong();
    // The shown request keeps its end time too: its answer must still find it active.
    if (_shown && id != _requestId)
        return;
    _endTime = endTime;
    _requestId = id;
    _requestKind = record.ReadInt();
    _data.reset(record.ReadPacket());
}

_QNPacket* _QNRequestSignal::GetData() const
{
    if (_data)
        _data->ResetOffset();
    return _data.get();
}

void _QNRequestSignal::Confirm()
{
    _shown = false;
    _endTime = 0;
    // Ended here: the expiry must not tell the listeners a second time.
    _expiryTimer.Cancel();
    _expiryTimer.Reset();
    if (_expiryCallback)
        _expiryCallback->Invoke(this);
    if (g_QNNetworkClient && g_QNNetworkClient->_session)
    {
        auto* packet = new _QNNetworkPacket(64);
        packet->WriteLong(_requestId);
        g_QNNetworkClient->Send(kPacketConfirm, packet);
    }
}

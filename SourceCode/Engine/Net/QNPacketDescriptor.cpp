#include "QNPacketDescriptor.h"

_QNPacketDescriptor::~_QNPacketDescriptor()
{
    for (_QNNetworkCallback* handler : _handlers)
        delete handler;
}

void _QNPacketDescriptor::AddHandler(_QNNetworkCallback* handler)
{
    if (handler == nullptr)
        return;
    for (const _QNNetworkCallback* held : _handlers) {
        if (held->GetTarget() == handler->GetTarget()) {
            delete handler;
            return;
        }
    }
    _handlers.push_back(handler);
}

void _QNPacketDescriptor::RemoveHandler(void* target)
{
    for (auto it = _handlers.begin(); it != _handlers.end(); ++it) {
        if ((*it)->GetTarget() == target) {
            _QNNetworkCallback* handler = *it;
            _handlers.erase(it);
            delete handler;
            return;
        }
    }
}

bool _QNPacketDescriptor::Dispatch(_QNNetworkPacket* packet)
{
    for (size_t i = _handlers.size(); i-- > 0;) {
        if (_handlers[i]->Invoke(packet))
            return true; // the packet, and maybe the handler, may be gone: touch nothing more
        packet->ResetOffset();
        // A declining handler may have removed handlers; go on with the older ones that remain.
        if (i > _handlers.size())
            i = _handlers.size();
    }
    delete packet;
    return false;
}

#pragma once

#include "QNNetworkCallback.h"
#include "QNNetworkPacket.h"

#include <cstdint>
#include <vector>

// The bits registered with a packet type.
enum _QNPacketFlags : int32_t
{
    kPacketAlways = 0x02,     // no condition, even before the hello
    kPacketAfterHello = 0x04, // only after the server's hello on this connection
    kPacketSession = 0x08,    // only while a session exists (received ones also need the hello)
    kPacketSequenced = 0x10,  // numbered on sending and kept until acknowledged; ordered on receiving
    kPacketUnregistered = kPacketSession | kPacketSequenced,
};

// A registered packet type: its flags and its handlers, oldest first.
class _QNPacketDescriptor
{
public:
    explicit _QNPacketDescriptor(int32_t flags) : _flags(flags) {}
    _QNPacketDescriptor(const _QNPacketDescriptor&) = delete;
    _QNPacketDescriptor& operator=(const _QNPacketDescriptor&) = delete;
    ~_QNPacketDescriptor();

    int32_t GetFlags() const { return _flags; }
    size_t GetHandlerCount() const { return _handlers.size(); }

    // Takes the handler; one bound to a target already listed is refused and deleted.
    void AddHandler(_QNNetworkCallback* handler);
    // Deletes the first handler bound to the target.
    void RemoveHandler(void* target);
    // Offers the packet to the handlers, newest first, rewinding it between them. A packet nobody
    // takes is deleted and the answer is false.
    bool Dispatch(_QNNetworkPacket* packet);

private:
    int32_t _flags;
    std::vector<_QNNetworkCallback*> _handlers;
};

template <class T>
bool _QNPacketCallback<T>::Invoke(_QNNetworkPacket* packet)
{
    if (_target && _method)
        return (_target->*_method)(packet);
    // Nobody to hand the packet to: it is taken, so it must not leak.
    delete packet;
    return true;
}

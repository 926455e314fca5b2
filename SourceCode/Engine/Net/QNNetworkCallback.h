#pragma once

class _QNNetworkPacket;

// A packet handler. Answering true takes the packet: the handler deletes it or hands it on.
// Answering false leaves it untouched for the next older handler of its type.
class _QNNetworkCallback
{
public:
    virtual ~_QNNetworkCallback() = default;
    virtual bool Invoke(_QNNetworkPacket* packet) = 0;
    // The object the handler is bound to, compared by identity.
    virtual void* GetTarget() const = 0;
};

template <class T>
class _QNPacketCallback : public _QNNetworkCallback
{
public:
    using Method = bool (T::*)(_QNNetworkPacket* packet);

    _QNPacketCallback(T* target, Method method) : _target(target), _method(method) {}

    bool Invoke(_QNNetworkPacket* packet) override;
    void* GetTarget() const override { return _target; }

private:
    T* _target;
    Method _method;
};

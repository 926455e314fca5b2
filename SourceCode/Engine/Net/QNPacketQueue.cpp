/*
 * Numbers outgoing packets and holds them until acknowledged, gathers their bytes for sending, and
 * sorts incoming numbers into deliverable, outdated or early. Early packets wait in arrival order;
 * once CheckIncoming has accepted the missing number, TakeParked releases them. The mutex covers
 * just the pending output bytes, so the counters and both packet stores need a single thread or a
 * lock of the caller's.
 */
#include "QNPacketQueue.h"

int32_t _QNPacketQueue::AddSent(_QNNetworkPacket* packet)
{
    const int32_t number = _lastSent = int32_t(int64_t(_lastSent) + 1); // wraps past 2^31 - 1
    _kept[number].reset(packet);
    return number;
}

void _QNPacketQueue::AppendOutput(const _QNNetworkPacket& packet)
{
    std::lock_guard lock(_outputMutex);
    if (!_output)
        _output = std::make_unique<_QNByteBuffer>();
    _output->Append(packet);
}

std::unique_ptr<_QNByteBuffer> _QNPacketQueue::TakeOutput()
{
    std::lock_guard lock(_outputMutex);
    return std::move(_output);
}

void _QNPacketQueue::DropOutput()
{
    std::lock_guard lock(_outputMutex);
    _output.reset();
}

bool _QNPacketQueue::HasOutput() const
{
    std::lock_guard lock(_outputMutex);
    return _output != nullptr;
}

void _QNPacketQueue::Acknowledge(int32_t number)
{
    if (number < 1) {
        _lastAcknowledged = number;
        return;
    }
    if (number <= _lastAcknowledged)
        return;
    _lastAcknowledged = number;
    // An acknowledgement covers earlier numbers too: with 3, 4 and 5 kept, number 5 erases all
    // three, and the walk ends at the first number not held.
    for (int64_t n = number; n >= 1; --n) {
        const auto it = _kept.find(n);
        if (it == _kept.end())
            break;
        _kept.erase(it);
    }
}

_QNNetworkPacket* _QNPacketQueue::FindSent(int32_t number) const
{
    if (number > _lastSent)
        return nullptr;
    const auto it = _kept.find(number);
    return it == _kept.end() ? nullptr : it->second.get();
}

_QNPacketQueue::Incoming _QNPacketQueue::CheckIncoming(int32_t number, _QNNetworkPacket* packet)
{
    if (number == GetNextExpected()) {
        _lastReceived = number;
        return Deliver;
    }
    if (number <= _lastReceived)
        return Outdated;
    if (_firstParked == 0)
        _firstParked = number;
    _parked.emplace_back(packet);
    return Parked;
}

_QNNetworkPacket* _QNPacketQueue::TakeParked()
{
    if (_parked.empty())
        return nullptr;
    if (_firstParked != 0 && _firstParked > GetNextExpected())
        return nullptr;
    _QNNetworkPacket* packet = _parked.front().release();
    _parked.pop_front();
    // Zero lifts the gap test: the next call hands over the following packet without comparing its
    // number.
    _firstParked = 0;
    return packet;
}

void _QNPacketQueue::Reset()
{
    DropOutput();
    _parked.clear();
    _kept.clear();
    _lastReceived = 0;
    _lastSent = 0;
    _lastAcknowledged = 0;
    _firstParked = 0;
}

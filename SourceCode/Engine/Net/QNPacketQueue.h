#pragma once

#include "QNByteBuffer.h"
#include "QNNetworkPacket.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

// Sequence numbers, the sent packets kept until acknowledged, the pending output bytes and the
// received packets parked until the gap before them closes.
class _QNPacketQueue
{
public:
    // Answers of CheckIncoming.
    enum Incoming { Deliver = -1, Parked = 0, Outdated = 1 };

    _QNPacketQueue() = default;
    _QNPacketQueue(const _QNPacketQueue&) = delete;
    _QNPacketQueue& operator=(const _QNPacketQueue&) = delete;
    ~_QNPacketQueue() = default;

    // Numbers the packet (last sent + 1), keeps it and returns the number.
    int32_t AddSent(_QNNetworkPacket* packet);
    void AppendOutput(const _QNNetworkPacket& packet);
    // The whole pending output, or null; none is left behind.
    std::unique_ptr<_QNByteBuffer> TakeOutput();
    void DropOutput();
    void Acknowledge(int32_t number);
    // The kept packet, or null (also for a number above last sent).
    _QNNetworkPacket* FindSent(int32_t number) const;
    // Deliver (the number is the next expected; it becomes last received), Outdated, or Parked
    // (the queue took the packet).
    Incoming CheckIncoming(int32_t number, _QNNetworkPacket* packet);
    // The oldest parked packet once it may go, or null; the caller owns it.
    _QNNetworkPacket* TakeParked();
    // Drops the output, the parked and the kept packets and starts the numbers again.
    void Reset();

    int32_t GetLastReceived() const { return _lastReceived; }
    // Last received + 1, in a width that cannot overflow.
    int64_t GetNextExpected() const { return int64_t(_lastReceived) + 1; }
    int32_t GetLastSent() const { return _lastSent; }
    int32_t GetLastAcknowledged() const { return _lastAcknowledged; }
    int32_t GetFirstParked() const { return _firstParked; }
    size_t GetParkedCount() const { return _parked.size(); }
    size_t GetKeptCount() const { return _kept.size(); }
    bool HasOutput() const;

private:
    int32_t _lastReceived = 0;
    int32_t _lastSent = 0;
    int32_t _lastAcknowledged = 0;
    int32_t _firstParked = 0;
    std::map<int64_t, std::unique_ptr<_QNNetworkPacket>> _kept;
    std::unique_ptr<_QNByteBuffer> _output;
    std::deque<std::unique_ptr<_QNNetworkPacket>> _parked;
    mutable std::mutex _outputMutex;
};

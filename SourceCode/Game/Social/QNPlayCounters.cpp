/*
 * Adds up play time and turns the four counters into a record and back; Write and Read must keep
 * the same field order.
 */
#include "QNPlayCounters.h"

#include "QNNetworkPacket.h"

void _QNPlayCounters::AddPlayTime(int32_t seconds)
{
    // Zero and negative times add nothing. 150 seconds add 2 minutes, and two games of 50 seconds
    // add none.
    if (seconds > 0)
        _minutes += seconds / 60;
}

std::unique_ptr<_QNNetworkPacket> _QNPlayCounters::Write() const
{
    auto record = std::make_unique<_QNNetworkPacket>(64);
    record->WriteInt(_minutes);
    record->WriteInt(_started);
    record->WriteInt(_side0Wins);
    record->WriteInt(_side1Wins);
    record->Build(kRecordType, 0);
    return record;
}

void _QNPlayCounters::Read(std::unique_ptr<_QNPacket> record)
{
    if (record == nullptr)
        return;
    _minutes = record->ReadInt();
    _started = record->ReadInt();
    _side0Wins = record->ReadInt();
    _side1Wins = record->ReadInt();
}

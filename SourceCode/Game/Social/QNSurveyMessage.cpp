/*
 * Stores a survey as the base message followed by its own fields; Write and Read must keep the
 * same order, and the version matters only to the base.
 */
#include "QNSurveyMessage.h"

#include "QNPacket.h"

_QNSurveyMessage::_QNSurveyMessage()
{
    SetKind(kSurvey);
}

void _QNSurveyMessage::Write(_QNPacket& record) const
{
    _QNNewsMessage::Write(record);
    record.WriteInt(_duration);
    record.WriteBool(_voted);
    record.WriteInt(_answer);
    WriteTexts(record, _answers);
}

void _QNSurveyMessage::Read(_QNPacket& record, int version)
{
    _QNNewsMessage::Read(record, version);
    _duration = record.ReadInt();
    _voted = record.ReadBool();
    _answer = record.ReadInt();
    ReadTexts(record, _answers);
}

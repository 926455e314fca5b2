/*
 * Saves and loads a chat message as the base unit's fields, then sender, text and extra, so both
 * methods must keep the same order.
 */
#include "QNCommunicationMessage.h"

#include "QNPacket.h"
#include "QNPeerText.h"

_QNCommunicationMessage::_QNCommunicationMessage()
{
    SetKind(kText);
}

void _QNCommunicationMessage::Write(_QNPacket& record) const
{
    _QNBaseCommunicationUnit::Write(record);
    record.WriteInt(_sender);
    record.WriteString(GetText(), " ");
    record.WriteInt(_extra);
}

void _QNCommunicationMessage::Read(_QNPacket& record, int version)
{
    _QNBaseCommunicationUnit::Read(record, version);
    _sender = record.ReadInt();
    _text = TakePeerString(record);
    _extra = record.ReadInt();
}

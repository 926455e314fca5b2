/*
 * Turns a stored kind number into an object of the class that handles it, and moves a unit's id,
 * time and flags through a packet, where Write and Read have to keep the same field order and
 * widths.
 */
#include "QNBaseCommunicationUnit.h"

#include "QNCommunicationMessage.h"
#include "QNInvitationMessage.h"
#include "QNNewsMessage.h"
#include "QNPacket.h"
#include "QNSurveyMessage.h"

_QNBaseCommunicationUnit::_QNBaseCommunicationUnit()
{
    // -1 matches no Kind value, so Create returns null if it is ever passed on.
    SetKind(-1);
    SetFlag(kUnitMessage, true);
}

std::unique_ptr<_QNBaseCommunicationUnit> _QNBaseCommunicationUnit::Create(int kind)
{
    switch (kind) {
    case kText:
    case kEmote:
        return std::make_unique<_QNCommunicationMessage>();
    case kInvitation:
        return std::make_unique<_QNInvitationMessage>();
    case kSurvey:
        return std::make_unique<_QNSurveyMessage>();
    case kNews:
    case kPresentation:
        return std::make_unique<_QNNewsMessage>();
    default:
        return nullptr;
    }
}

void _QNBaseCommunicationUnit::Write(_QNPacket& record) const
{
    record.WriteInt(static_cast<int32_t>(GetId()));
    record.WriteLong(_time);
    record.WriteLong(static_cast<int64_t>(GetFlags()));
}

void _QNBaseCommunicationUnit::Read(_QNPacket& record, int version)
{
    (void)version;
    SetId(record.ReadInt());
    _time = record.ReadLong();
    _flags = static_cast<uint64_t>(record.ReadLong());
}

/*
 * Moves a match's description between memory and its record, with the game kind deciding which
 * fields are stored. Reading follows the layout of the record's version and leaves fields that
 * version lacks at their defaults; writing uses the fullest layout, so the order and width of the
 * fields must agree in both functions.
 */
#include "QNGameDescription.h"

#include "QNPacket.h"

std::unique_ptr<_QNGameDescription> _QNGameDescription::Read(int gameKind, _QNPacket& record, int version)
{
    auto description = std::make_unique<_QNGameDescription>();
    if (IsMoneyKind(gameKind)) {
        // The record holds the base stake alone, so the current stake starts from it and accepted
        // doubles raise it later.
        description->_bet = description->_baseBet = record.ReadInt();
        description->_maxBet = record.ReadInt();
        description->_moneyExtra = record.ReadByte();
        if (version >= 7)
            description->_extraValue = record.ReadInt();
    } else if (gameKind == kTournamentKind) {
        description->_tournamentExtra = record.ReadByte();
        if (char* name = record.ReadString()) {
            description->_tournamentName = name;
            delete[] name;
        }
        // Before version 3 one byte serves both numbers: a stored 2 gives {2, 2}, while a later
        // record with 2 and 5 gives {2, 5}.
        description->_roundNumber[0] = description->_roundNumber[1] = record.ReadByte();
        if (version >= 3)
            description->_roundNumber[1] = record.ReadByte();
        if (version >= 4) {
            description->_tournamentValues[0] = record.ReadInt();
            description->_tournamentValues[1] = record.ReadInt();
        }
        if (version >= 7)
            description->_extraValue = record.ReadInt();
    }
    return description;
}

void _QNGameDescription::Write(int gameKind, _QNPacket& record) const
{
    if (IsMoneyKind(gameKind)) {
        record.WriteInt(_baseBet);
        record.WriteInt(_maxBet);
        record.WriteByte(_moneyExtra);
        record.WriteInt(_extraValue);
    } else if (gameKind == kTournamentKind) {
        record.WriteByte(_tournamentExtra);
        record.WriteString(_tournamentName.empty() ? nullptr : _tournamentName.c_str(), " ");
        record.WriteByte(_roundNumber[0]);
        record.WriteByte(_roundNumber[1]);
        record.WriteInt(_tournamentValues[0]);
        record.WriteInt(_tournamentValues[1]);
        record.WriteInt(_extraValue);
    }
}

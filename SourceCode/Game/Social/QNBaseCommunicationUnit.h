#pragma once

#include "QNBaseUnit.h"

#include <cstdint>
#include <memory>

class _QNCommunicationChannel;
class _QNPacket;

// Bits of a communication unit's flags word. 0x20, 0x40 and 0x80 double as the category of the
// banner that announces the unit (the GUI manager picks its prefix from them).
enum _QNUnitFlags : uint64_t
{
    kUnitRead = 0x2,
    // Removed from the chat ("CleanChat"); for an invitation: answered.
    kUnitRemoved = 0x4,
    // Chat units: the sender is black-listed and the chat skips the unit. News: presented.
    kUnitBlackListed = 0x8,
    kUnitMessage = 0x20,
    kUnitAnnouncement = 0x40,
    kUnitWarning = 0x80,
};

// One item of a chat or of the inbox. The unit id is the server's message id, 0 for lines of the
// global chat room, the inviting player's id for invitations and the news id for news items.
class _QNBaseCommunicationUnit : public _QNBaseUnit
{
public:
    enum Kind : int
    {
        kText = 0,
        kInvitation = 1,
        kSurvey = 2,
        kNews = 3,
        kPresentation = 4,
        kEmote = 5,
    };

    _QNBaseCommunicationUnit();
    ~_QNBaseCommunicationUnit() override = default;

    // The unit class of a stored kind, or null for a kind without one; the caller sets the kind.
    static std::unique_ptr<_QNBaseCommunicationUnit> Create(int kind);

    // The stored fields: Int id, Long time, Long flags; each class appends its own.
    virtual void Write(_QNPacket& record) const;
    // Reads the fields Write wrote; the flags word replaces the constructor's. The record version
    // is handed on for later formats.
    virtual void Read(_QNPacket& record, int version);

    _QNCommunicationChannel* GetChannel() const { return _channel; }
    void SetChannel(_QNCommunicationChannel* channel) { _channel = channel; }
    // Seconds since 1970.
    int64_t GetTime() const { return _time; }
    void SetTime(int64_t time) { _time = time; }
    // Neither read nor removed.
    bool IsUnread() const { return !HasFlag(kUnitRead | kUnitRemoved); }

private:
    _QNCommunicationChannel* _channel = nullptr;
    int64_t _time = 0;
};

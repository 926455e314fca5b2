#pragma once

#include "QNBaseCommunicationUnit.h"
#include "QNBaseUnit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class _QNCommunicationMessage;
class _QNInvitationMessage;
class _QNNetworkPacket;
class _QNNewsMessage;
class _QNOnlinePlayer;
class _QNPacket;
class _QNSurveyMessage;

// One conversation or inbox list: its units sorted by time (oldest first, at most kMaxUnits after
// each trim), the players taking part, and the text typed but not sent yet. The id is the channel
// id, the kind one of Kind.
class _QNCommunicationChannel : public _QNBaseUnit
{
public:
    enum Kind : int
    {
        kGlobalChat = 2,
        kConversation = 4,
        kNews = 16,
        kNotifications = 32,
    };
    static constexpr size_t kMaxUnits = 100;
    // Received lines keep at most this many bytes, cut on a character boundary.
    static constexpr size_t kMaxReceivedText = 4096;
    static constexpr int32_t kRoomColour = 0xB4B4B4;
    // Participant flags; the bits of a player known from the server are used as they are.
    static constexpr uint64_t kParticipantOnline = 0x4;
    static constexpr uint64_t kParticipantFriend = 0x20;
    static constexpr uint64_t kParticipantSecondState = 0x40;
    // Emote ids a received line may carry, and those a player may send.
    static constexpr int kFirstEmote = 4001;
    static constexpr int kLastReceivedEmote = 5000;
    static constexpr int kLastSentEmote = 4999;

    // Packets of the chat.
    enum : int32_t
    {
        kPacketRoomLine = 60,
        kPacketJoinRoom = 62,
        kPacketConversationLine = 150,
    };

    _QNCommunicationChannel(int32_t id, int kind);
    ~_QNCommunicationChannel() override;
    _QNCommunicationChannel(const _QNCommunicationChannel&) = delete;
    _QNCommunicationChannel& operator=(const _QNCommunicationChannel&) = delete;

    // Sets the read bit on every unit.
    virtual void MarkAllRead();

    // Appends (the channel owns the unit from now on); the largest unit id follows.
    _QNBaseCommunicationUnit* AddUnit(std::unique_ptr<_QNBaseCommunicationUnit> unit);
    _QNCommunicationMessage* AddTextUnit(int32_t id, int32_t sender, const char* text, int64_t time, int32_t colour);
    _QNCommunicationMessage* AddEmoteUnit(int32_t id, int32_t sender, int32_t emote, int64_t time);
    _QNNewsMessage* AddNewsUnit(int32_t id, int32_t sender, const char* text, int64_t time, int32_t extra);
    _QNSurveyMessage* AddSurveyUnit(int32_t id, const char* text, int64_t time, int32_t duration);
    // Deletes the oldest units first so that the channel holds at most kMaxUnits with it.
    _QNInvitationMessage* AddInvitation(int32_t id, int64_t time, std::unique_ptr<_QNOnlinePlayer> player);
    // A line received from the server, cut to kMaxReceivedText bytes, with its markup: a colour
    // prefix ("[#d]", "[#xxxxxx]") colours the rest, an emote code ("[$dddd]", 4001 to 5000) makes
    // an emote unit. Null for an absent or empty text.
    _QNCommunicationMessage* AddMessage(int32_t id, int32_t sender, const char* text, int64_t time);

    // The first unit with the id, oldest first; null when none.
    _QNBaseCommunicationUnit* FindUnit(int64_t id) const;
    // From the newest: the first unit of the kind that is not removed.
    _QNBaseCommunicationUnit* FindLastUnitOfKind(int kind) const;
    int32_t GetUnreadCount() const;
    void MarkAllRemoved();
    void ClearUnits();
    void SortUnits();
    // Deletes the oldest units while more than kMaxUnits remain.
    void TrimUnits();
    const std::vector<std::unique_ptr<_QNBaseCommunicationUnit>>& GetUnits() const { return _units; }
    int32_t GetLargestUnitId() const { return _largestUnitId; }

    // State 0 absent, 1 present, 2 present in the second state. Replaces a participant of that id;
    // a new one past _QNSocialLimits::kMaxRoomParticipants is refused (null, logged once until the
    // participants are cleared).
    _QNOnlinePlayer* AddParticipant(int32_t id, const char* name, int colour, int state, const char* photo,
                                    bool friendSide);
    _QNOnlinePlayer* FindParticipant(int32_t id) const;
    void ClearParticipants();
    const std::map<int32_t, std::unique_ptr<_QNOnlinePlayer>>& GetParticipants() const { return _participants; }

    // Null or empty clears it; GetPendingText answers null then.
    void SetPendingText(const char* text);
    const char* GetPendingText() const { return _pendingText.empty() ? nullptr : _pendingText.c_str(); }
    // The global chat's membership: 0 not joined, 1 joined. Changed by the room's answers only.
    void SetJoined(int32_t state) { _joined = state; }
    int32_t GetJoined() const { return _joined; }

    // Asks to join the chat room of the options while not joined and signed in (packet 62).
    void SendJoin();
    // Sends a typed line: a ".chatcolor" command sets the options' chat colour instead, an emote
    // code goes out only for an owned emote, smiley codes become emoji and the options' colour is
    // put in front; a conversation sends packet 150, the room packet 60 (after joining).
    void SendText(const char* text);

    // The colour of a markup code: six hexadecimal digits, or a digit 1 to 9 of the chat palette;
    // white for anything else.
    static int32_t ColorFromCode(const char* code);
    // The order of the chat's conversation list: channels with units first, newer last unit first.
    static bool IsNewerConversation(const _QNCommunicationChannel* a, const _QNCommunicationChannel* b);

    // The channel's record for the message store: type = the channel id; Int unit count, per unit
    // Byte kind and its fields, the pending text last.
    std::unique_ptr<_QNNetworkPacket> Serialize() const;
    // That record's body written to `out`, without the units whose `leave` entry is true; `sizes`
    // (when given) gets the bytes of each unit written, in unit order.
    void WriteRecordBody(_QNPacket& out, const std::vector<bool>* leave = nullptr,
                         std::vector<uint64_t>* sizes = nullptr) const;
    // Appends the units of such a record and takes its pending text. Counts stop at the record's
    // end; a unit kind without a class ends the record (the units before it are kept).
    void Deserialize(_QNNetworkPacket& record, int version);

private:
    int32_t _joined = 0;
    std::vector<std::unique_ptr<_QNBaseCommunicationUnit>> _units;
    std::map<int32_t, std::unique_ptr<_QNOnlinePlayer>> _participants;
    bool _participantsFullLogged = false;
    std::string _pendingText;
    int32_t _largestUnitId = 0;
};

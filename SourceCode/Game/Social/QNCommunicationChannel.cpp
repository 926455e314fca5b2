/*
 * Keeps the units, participants and pending text of one chat channel, and moves lines between the
 * player, the network and a stored record. A received line enters through AddMessage, which takes
 * off its markup and picks a text or an emote unit; the Add methods then meet in AddUnit, which
 * owns the list and the highest id seen. Typed text goes out through SendText as a packet and adds
 * no unit here. Adding neither sorts nor, except for invitations, trims, so after a batch
 * SortUnits has to run before TrimUnits for the oldest units to go. Serialize and Deserialize must
 * agree on the order of the fields.
 */
#include "QNCommunicationChannel.h"

#include "QNChatMarkup.h"
#include "QNCommunicationMessage.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNInvitationMessage.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNNewsMessage.h"
#include "QNSocialLimits.h"
#include "QNSurveyMessage.h"
#include "QNText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// The chat palette of the one-digit colour code, digits 1 to 9.
constexpr int32_t kPalette[9] = {0xFF0000, 0x7CFC00, 0x1E90FF, 0xFFFF00, 0x9370DB,
                                 0xFF69B4, 0xFFA500, 0x3EAC04, 0x00FFFF};

// Bytes of a stored unit before its own fields: Byte kind, Int id, Long time, Long flags.
constexpr uint64_t kStoredUnitHeader = 1 + 4 + 8 + 8;
// More than a received line's unit takes in a record.
constexpr uint64_t kUnitRoom = 8 * 1024;

// Null both before the network client exists and while it has no session, so callers need one
// check for the two cases.
_QNMyPlayer* SignedInPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

// The caller gives the packet up here: without a client it is deleted at once, so it must not be
// touched after the call.
void Send(int32_t type, _QNNetworkPacket* packet)
{
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->Send(type, packet);
    else
        delete packet;
}

}  // namespace

_QNCommunicationChannel::_QNCommunicationChannel(int32_t id, int kind)
{
    SetId(id);
    SetKind(kind);
}

_QNCommunicationChannel::~_QNCommunicationChannel() = default;

void _QNCommunicationChannel::MarkAllRead()
{
    for (const auto& unit : _units)
        unit->SetFlag(kUnitRead, true);
}

// Takes ownership and returns a borrowed pointer, which dies when the unit is trimmed or cleared.
// Neither duplicate ids nor kMaxUnits are checked.
_QNBaseCommunicationUnit* _QNCommunicationChannel::AddUnit(std::unique_ptr<_QNBaseCommunicationUnit> unit)
{
    if (!unit)
        return nullptr;
    unit->SetChannel(this);
    // Only ever rises in this method, and trimming or clearing units does not lower it, so it can
    // exceed the id of every unit still held.
    _largestUnitId = std::max(_largestUnitId, static_cast<int32_t>(unit->GetId()));
    _units.push_back(std::move(unit));
    return _units.back().get();
}

_QNCommunicationMessage* _QNCommunicationChannel::AddTextUnit(int32_t id, int32_t sender, const char* text,
                                                              int64_t time, int32_t colour)
{
    auto unit = std::make_unique<_QNCommunicationMessage>();
    unit->SetId(id);
    unit->SetSender(sender);
    unit->SetText(text);
    unit->SetTime(time);
    // The extra field holds the colour for a text unit but the emote number for an emote unit; the
    // unit's kind tells which one it is.
    unit->SetExtra(colour);
    return static_cast<_QNCommunicationMessage*>(AddUnit(std::move(unit)));
}

_QNCommunicationMessage* _QNCommunicationChannel::AddEmoteUnit(int32_t id, int32_t sender, int32_t emote, int64_t time)
{
    auto unit = std::make_unique<_QNCommunicationMessage>();
    unit->SetKind(_QNBaseCommunicationUnit::kEmote);
    unit->SetId(id);
    unit->SetSender(sender);
    unit->SetTime(time);
    unit->SetExtra(emote);
    return static_cast<_QNCommunicationMessage*>(AddUnit(std::move(unit)));
}

_QNNewsMessage* _QNCommunicationChannel::AddNewsUnit(int32_t id, int32_t sender, const char* text, int64_t time,
                                                     int32_t extra)
{
    auto unit = std::make_unique<_QNNewsMessage>();
    unit->SetId(id);
    unit->SetSender(sender);
    unit->SetText(text);
    unit->SetTime(time);
    unit->SetExtra(extra);
    return static_cast<_QNNewsMessage*>(AddUnit(std::move(unit)));
}

_QNSurveyMessage* _QNCommunicationChannel::AddSurveyUnit(int32_t id, const char* text, int64_t time, int32_t duration)
{
    auto unit = std::make_unique<_QNSurveyMessage>();
    unit->SetId(id);
    unit->SetText(text);
    unit->SetTime(time);
    unit->SetDuration(duration);
    return static_cast<_QNSurveyMessage*>(AddUnit(std::move(unit)));
}

_QNInvitationMessage* _QNCommunicationChannel::AddInvitation(int32_t id, int64_t time,
                                                             std::unique_ptr<_QNOnlinePlayer> player)
{
    // Requests come one a packet, with no batch trim behind them: the oldest units make room first.
    if (_units.size() >= kMaxUnits) {
        // The erase below takes units from the front, which are the oldest only once the list is
        // in time order.
        SortUnits();
        // One more than the surplus goes, to leave a place for the new unit: with kMaxUnits + 2
        // units held, three are erased and the invitation brings the list back to exactly
        // kMaxUnits.
        _units.erase(_units.begin(), _units.begin() + static_cast<std::ptrdiff_t>(_units.size() - kMaxUnits + 1));
    }
    auto unit = std::make_unique<_QNInvitationMessage>();
    unit->SetId(id);
    unit->SetTime(time);
    unit->SetPlayer(std::move(player));
    return static_cast<_QNInvitationMessage*>(AddUnit(std::move(unit)));
}

// Returns null for null or empty text. Otherwise the result is a text unit or an emote unit, so a
// caller that reads the extra field must look at the kind first.
_QNCommunicationMessage* _QNCommunicationChannel::AddMessage(int32_t id, int32_t sender, const char* text, int64_t time)
{
    if (text == nullptr || *text == '\0')
        return nullptr;
    // This string has to outlive the views below, since line, code and rest point into its
    // characters.
    const std::string kept = CutUtf8(text, kMaxReceivedText);
    std::string_view line = kept;
    int32_t colour = sender != 0 ? _QNCommunicationMessage::kWhite : kRoomColour;
    if (line.front() == '[') {
        std::string_view code;
        std::string_view rest;
        if (MatchColourMarkup(line, code, rest)) {
            colour = ColorFromCode(std::string(code).c_str());
            // The colour prefix comes off before the emote test because SendText puts the colour
            // in front of the whole line, emotes included.
            line = rest;
        }
        int emote = 0;
        // A number outside the accepted range falls through, and the markup is then shown as plain
        // text. An accepted emote drops the colour, as its extra field is taken.
        if (MatchEmoteMarkup(line, emote, rest) && emote >= kFirstEmote && emote <= kLastReceivedEmote)
            return AddEmoteUnit(id, sender, emote, time);
    }
    return AddTextUnit(id, sender, std::string(line).c_str(), time, colour);
}

_QNBaseCommunicationUnit* _QNCommunicationChannel::FindUnit(int64_t id) const
{
    for (const auto& unit : _units)
        if (unit->GetId() == id)
            return unit.get();
    return nullptr;
}

// Last means nearest the end of the list, which is the latest by time only when the list is
// sorted.
_QNBaseCommunicationUnit* _QNCommunicationChannel::FindLastUnitOfKind(int kind) const
{
    for (auto it = _units.rbegin(); it != _units.rend(); ++it)
        if ((*it)->GetKind() == kind && !(*it)->HasFlag(kUnitRemoved))
            return it->get();
    return nullptr;
}

int32_t _QNCommunicationChannel::GetUnreadCount() const
{
    return static_cast<int32_t>(
        std::count_if(_units.begin(), _units.end(), [](const auto& unit) { return unit->IsUnread(); }));
}

// The units stay in the list: they still count towards kMaxUnits and are still written to the
// record.
void _QNCommunicationChannel::MarkAllRemoved()
{
    for (const auto& unit : _units)
        unit->SetFlag(kUnitRemoved, true);
}

void _QNCommunicationChannel::ClearUnits()
{
    _units.clear();
}

// The sort is stable, so units with the same time keep the order in which they were added.
void _QNCommunicationChannel::SortUnits()
{
    std::stable_sort(_units.begin(), _units.end(),
                     [](const auto& a, const auto& b) { return a->GetTime() < b->GetTime(); });
}

void _QNCommunicationChannel::TrimUnits()
{
    if (_units.size() > kMaxUnits)
        _units.erase(_units.begin(), _units.begin() + static_cast<std::ptrdiff_t>(_units.size() - kMaxUnits));
}

// State 0 clears both state flags, 1 sets only the online flag, and 2 sets both. Returns null when
// a newcomer finds the channel full.
_QNOnlinePlayer* _QNCommunicationChannel::AddParticipant(int32_t id, const char* name, int colour, int state,
                                                         const char* photo, bool friendSide)
{
    // An id already present passes even at the limit, because it replaces an entry and does not
    // grow the map.
    if (_participants.size() >= _QNSocialLimits::kMaxRoomParticipants && _participants.count(id) == 0) {
        if (!_participantsFullLogged)
            _QNLog::Instance().WriteFormat(_QNLog::Error, "Channel %lld is full (%zu participants): player %d and "
                                           "any other newcomer are left out", static_cast<long long>(GetId()),
                                           _participants.size(), id);
        _participantsFullLogged = true;
        return nullptr;
    }
    auto player = std::make_unique<_QNOnlinePlayer>();
    player->SetId(id);
    player->SetName(name);
    player->SetColor(colour);
    player->SetPhoto(photo);
    player->SetFlag(kParticipantSecondState, state == 2);
    player->SetFlag(kParticipantOnline, state != 0);
    player->SetFlag(kParticipantFriend, friendSide);
    auto& slot = _participants[id];
    // For a known id this destroys the earlier player object, so pointers from previous
    // AddParticipant or FindParticipant calls become invalid.
    slot = std::move(player);
    return slot.get();
}

_QNOnlinePlayer* _QNCommunicationChannel::FindParticipant(int32_t id) const
{
    const auto it = _participants.find(id);
    return it != _participants.end() ? it->second.get() : nullptr;
}

void _QNCommunicationChannel::ClearParticipants()
{
    _participants.clear();
    // Lets the full-channel error be logged once more when the emptied channel fills up again.
    _participantsFullLogged = false;
}

void _QNCommunicationChannel::SetPendingText(const char* text)
{
    _pendingText = text != nullptr ? text : "";
}

// Does nothing once joined or without a session. It does not set _joined itself, so repeated calls
// send the request again until that field changes.
void _QNCommunicationChannel::SendJoin()
{
    if (_joined != 0 || SignedInPlayer() == nullptr)
        return;
    auto* packet = new _QNNetworkPacket(1024);
    packet->WriteByte(g_QNConfig != nullptr ? g_QNConfig->_publicChatChannel : 1);
    Send(kPacketJoinRoom, packet);
}

void _QNCommunicationChannel::SendText(const char* text)
{
    if (text == nullptr || *text == '\0')
        return;
    // Cleared before the checks below, so a colour command or a refused emote also uses up the
    // pending text.
    SetPendingText(nullptr);
    const std::string_view typed = text;
    const bool longEnough = Utf8Length(text) >= 2;
    std::string_view code;
    // A colour command is handled locally: it changes the setting, posts the event and sends
    // nothing.
    if (longEnough && typed.front() == '.' && MatchColourCommand(typed, code)) {
        if (g_QNConfig != nullptr)
            g_QNConfig->SetChatColor(std::string(code).c_str());
        if (g_QNEventBus != nullptr)
            g_QNEventBus->Post(kEventChatColourChanged, nullptr);
        return;
    }
    int emote = 0;
    std::string_view rest;
    if (longEnough && typed.front() == '[' && MatchEmoteMarkup(typed, emote, rest)) {
        _QNMyPlayer* player = SignedInPlayer();
        const bool owned = player != nullptr && std::find(player->GetItems().begin(), player->GetItems().end(),
                                                          emote) != player->GetItems().end();
        // An emote out of range or not among the player's items is dropped silently, not sent as
        // text.
        if (emote < kFirstEmote || emote > kLastSentEmote || !owned)
            return;
    }
    std::string line = longEnough ? ReplaceSmileys(typed) : std::string(typed);
    // With the colour "3", the line "hello" goes out as "[#3]hello".
    if (g_QNConfig != nullptr && !g_QNConfig->_chatColor.empty())
        line = "[#" + g_QNConfig->_chatColor + "]" + line;
    auto* packet = new _QNNetworkPacket(1024);
    if (GetKind() == kConversation) {
        packet->WriteInt(static_cast<int32_t>(GetId()));
        packet->WriteString(line.c_str(), " ");
        Send(kPacketConversationLine, packet);
        return;
    }
    // The join request has to leave before the line itself. A conversation needs none, as its
    // packet names the channel by id.
    SendJoin();
    packet->WriteString(line.c_str(), " ");
    Send(kPacketRoomLine, packet);
}

// Six characters are read as hexadecimal, one digit from 1 to 9 picks from the palette, and the
// rest gives white. "3" takes kPalette[2], 0x1E90FF; "12G456" stops at the G and gives 0x12.
int32_t _QNCommunicationChannel::ColorFromCode(const char* code)
{
    if (code == nullptr)
        return _QNCommunicationMessage::kWhite;
    const int length = Utf8Length(code);
    if (length == 6) {
        // The leading hexadecimal digits; 0 when there is none.
        uint32_t value = 0;
        std::from_chars(code, code + std::strlen(code), value, 16);
        return static_cast<int32_t>(value);
    }
    if (length == 1 && code[0] >= '1' && code[0] <= '9')
        return kPalette[code[0] - '1'];
    return _QNCommunicationMessage::kWhite;
}

// Works as a strict ordering for sorting newest first: empty channels go last, and two empty ones
// or equal times give false. Each list must already be in time order, as only its last unit is
// compared.
bool _QNCommunicationChannel::IsNewerConversation(const _QNCommunicationChannel* a, const _QNCommunicationChannel* b)
{
    if (a->_units.empty())
        return false;
    return b->_units.empty() || a->_units.back()->GetTime() > b->_units.back()->GetTime();
}

std::unique_ptr<_QNNetworkPacket> _QNCommunicationChannel::Serialize() const
{
    auto record = std::make_unique<_QNNetworkPacket>(1024);
    WriteRecordBody(*record);
    // The channel id travels as the packet type, which is where Deserialize takes it from.
    record->Build(static_cast<int32_t>(GetId()), 0);
    return record;
}

// The flags in leave run parallel to _units and must cover all of them. For each unit written,
// sizes gains one entry, its bytes with the kind byte included.
void _QNCommunicationChannel::WriteRecordBody(_QNPacket& out, const std::vector<bool>* leave,
                                              std::vector<uint64_t>* sizes) const
{
    const auto left = leave != nullptr ? std::count(leave->begin(), leave->end(), true) : 0;
    // The count comes first and must match the units that follow: five units with two flagged
    // write 3.
    out.WriteInt(static_cast<int32_t>(_units.size() - static_cast<size_t>(left)));
    for (size_t i = 0; i < _units.size(); ++i) {
        if (leave != nullptr && (*leave)[i])
            continue;
        // The buffer doubles while units come: grown a kilobyte a time, as a record grows by
        // itself, a large store would be copied over and over.
        if (out.GetCapacity() - out.GetPosition() < kUnitRoom)
            out.ExtendBuffer(std::max<uint64_t>(kUnitRoom, out.GetCapacity()));
        const uint64_t before = out.GetPosition();
        out.WriteByte(static_cast<int>(_units[i]->GetKind()));
        _units[i]->Write(out);
        if (sizes != nullptr)
            sizes->push_back(out.GetPosition() - before);
    }
    out.WriteString(GetPendingText());
}

// Units are added to those already held, and kMaxUnits is not applied here.
void _QNCommunicationChannel::Deserialize(_QNNetworkPacket& record, int version)
{
    SetId(record.GetType());
    const int32_t count = record.ReadInt();
    // The count comes from the record, so the bytes left bound the loop too: with fewer than 21
    // remaining it stops, whatever the count says. A negative count reads no units.
    for (int32_t i = 0; i < count && record.GetRemaining() >= kStoredUnitHeader; ++i) {
        const int kind = record.ReadByte();
        std::unique_ptr<_QNBaseCommunicationUnit> unit = _QNBaseCommunicationUnit::Create(kind);
        // A kind without a class has fields nobody can skip: the rest of the record is lost.
        if (!unit) {
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "Channel %d: a stored unit of kind %d ends its record",
                                           record.GetType(), kind);
            return;
        }
        // Text and emote units share one class, so the stored kind has to be set on the object.
        unit->SetKind(kind);
        unit->Read(record, version);
        // Going through AddUnit also rebuilds the highest id, which the record does not hold.
        AddUnit(std::move(unit));
    }
    char* pending = record.ReadString();
    SetPendingText(pending);
    // ReadString hands over an array that has to be freed here, after its text has been taken.
    delete[] pending;
}

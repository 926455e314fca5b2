// The chat packets of the game server: room events (61) and stored personal and server messages
// (151), with the banners that announce new messages.
#include "QNCommunicationManager.h"

#include "QNCheckedFormat.h"
#include "QNCommunicationMessage.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIManager.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkPacket.h"
#include "QNPeerText.h"
#include "QNText.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <unordered_set>

namespace {

enum RoomOperation : int32_t
{
    kJoinedOrChanged = 0,
    kLeft = 1,
    kLine = 2,
    kMembers = 3,
    kTakenOut = 4,
};

// Smallest records, so that forged counts stop where the bytes end.
constexpr uint64_t kParticipantSize = 4 + 4 + 4 + 1 + 1;
// Id, sender, time and at least 4 bytes for the text make 20 bytes. A record that claims 1000
// entries with 45 bytes left yields at most two, as the 5 bytes after them are too few.
constexpr uint64_t kStoredEntrySize = 4 + 4 + 8 + 4;
constexpr uint64_t kIntSize = 4;

// A received text, cut to what a line keeps.
std::string TakeLine(_QNPacket& packet)
{
    return CutUtf8(TakePeerString(packet), _QNCommunicationChannel::kMaxReceivedText);
}

// Callers pass the address of a local vector, so a handler must not keep the pointer after it
// returns.
void Post(int event, void* argument)
{
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(event, argument);
}

// The units that a packet added to one channel, as they stand after the channel's trim.
struct Collected
{
    // Kept beside the unit so that DropGone can pick out a channel's entries without reading units
    // that may already be deleted.
    const _QNCommunicationChannel* channel;
    _QNBaseCommunicationUnit* unit;
};

// Forgets the units of the channel that its trim (or a clear) deleted; only addresses are compared.
void DropGone(std::vector<Collected>& collected, const _QNCommunicationChannel& channel)
{
    std::unordered_set<const _QNBaseCommunicationUnit*> alive;
    for (const auto& unit : channel.GetUnits())
        alive.insert(unit.get());
    std::erase_if(collected, [&](const Collected& entry) {
        return entry.channel == &channel && alive.count(entry.unit) == 0;
    });
}

// Keeps the order of arrival. Call it after DropGone, since the result is handed to code that
// reads the units.
std::vector<_QNBaseCommunicationUnit*> UnitsOf(const std::vector<Collected>& collected)
{
    std::vector<_QNBaseCommunicationUnit*> units;
    for (const Collected& entry : collected)
        units.push_back(entry.unit);
    return units;
}

// The localised format filled through the checked formatter; nothing when they do not fit.
std::optional<std::string> Fill(const char* key, std::initializer_list<_QNFormatValue> values)
{
    return _QNCheckedFormat::Fill(LookupText(key), values);
}

// The same with the key's text in the form its language puts before `count` of a noun.
std::optional<std::string> FillCount(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values)
{
    // The count just chooses the form of the text; to be shown it must also be among the values.
    return _QNCheckedFormat::Fill(LookupCountText(key, count), values);
}

// A number piece read as atof does, rounded to single precision.
double SinglePrecision(const std::string& piece)
{
    const double value = std::strtod(piece.c_str(), nullptr);
    // Converting a double beyond the float range is undefined, so such a value becomes an infinity
    // of the same sign: "-1e39" gives minus infinity. Within the range the value takes on float
    // rounding, so "0.1" becomes about 0.100000001.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX)
        return std::copysign(HUGE_VAL, value);
    return static_cast<double>(static_cast<float>(value));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Packet 61: the global chat room

bool _QNCommunicationManager::OnRoomEvents(_QNNetworkPacket* packet)
{
    // Without a room the packet is not taken over and still belongs to the caller. From the next
    // line on it is deleted here, whatever it contains.
    if (!_globalChat)
        return false;
    const std::unique_ptr<_QNNetworkPacket> owned(packet);
    _QNCommunicationChannel& room = *_globalChat;
    const _QNMyPlayer* player = SignedInPlayer();
    std::vector<Collected> added;
    const int32_t count = packet->ReadInt();
    for (int32_t i = 0; i < count && packet->GetRemaining() >= kIntSize; ++i) {
        switch (packet->ReadInt()) {
        case kJoinedOrChanged:
            ApplyParticipant(*packet);
            break;
        case kLeft:
            // A participant who leaves is marked offline but stays in the list, so a later line
            // from the same sender still finds its participant.
            if (_QNOnlinePlayer* participant = room.FindParticipant(packet->ReadInt()))
                participant->SetFlag(_QNCommunicationChannel::kParticipantOnline, false);
            break;
        case kLine: {
            // The three fields are read before anything is judged, so a dropped line still leaves
            // the reader at the start of the next event.
            const int32_t sender = packet->ReadInt();
            const std::string text = TakeLine(*packet);
            const int64_t time = packet->ReadLong();
            // Sender 0 needs no participant; a line from another sender who is not in the list is
            // dropped.
            if (text.empty() || (sender != 0 && room.FindParticipant(sender) == nullptr))
                break;
            if (_QNCommunicationMessage* unit = room.AddMessage(0, sender, text.c_str(), time)) {
                // A line from a blacklisted sender is kept and announced with the flag set, which
                // leaves it to the readers of the unit to hide it.
                if (player != nullptr && player->IsInBlackList(sender))
                    unit->SetFlag(kUnitBlackListed, true);
                added.push_back({&room, unit});
            }
            break;
        }
        case kMembers: {
            const int32_t members = packet->ReadInt();
            for (int32_t j = 0; j < members && packet->GetRemaining() >= kParticipantSize; ++j)
                ApplyParticipant(*packet);
            // When already joined, a member list just refreshes the participants and adds no
            // second greeting.
            if (room.GetJoined() == 1)
                break;
            std::string text;
            // An empty room gets the welcome with the channel's name, while a room that already
            // has lines gets the shorter text. A line earlier in this packet counts too.
            if (room.GetUnits().empty()) {
                const int number = g_QNConfig != nullptr ? g_QNConfig->_publicChatChannel : 1;
                const std::string key = "Channel_" + std::to_string(number);
                const char* format = LookupText("GlobalChatWelcome");
                // The channel number picks the name's key, so 7 looks up "Channel_7". If the
                // welcome text cannot take the one value, it is shown unfilled.
                text = _QNCheckedFormat::Fill(format, {LookupText(key.c_str())}).value_or(format);
            } else {
                text = LookupText("EnterToChat");
            }
            added.push_back({&room, AddRoomUnit(text)});
            room.SetJoined(1);
            break;
        }
        case kTakenOut: {
            const int32_t id = packet->ReadInt();
            // Another player's removal changes nothing here, and neither does one's own when the
            // room is not joined.
            if (player == nullptr || id != player->GetId() || room.GetJoined() == 0)
                break;
            room.ClearUnits();
            // ClearUnits deleted the units that earlier events of this packet had added, so their
            // pointers must go before the farewell line is recorded.
            added.clear();
            room.ClearParticipants();
            added.push_back({&room, AddRoomUnit(LookupText("LeaveChat"))});
            room.SetJoined(0);
            break;
        }
        default:
            break;
        }
    }
    if (added.empty())
        return true;
    // The order matters: the trim may delete units collected above, so DropGone has to run before
    // their pointers go out with the event. A packet that brought no unit has already returned.
    room.SortUnits();
    room.TrimUnits();
    DropGone(added, room);
    std::vector<_QNBaseCommunicationUnit*> units = UnitsOf(added);
    Post(kEventNewChannelUnits, &units);
    return true;
}

// Adds a participant or updates the one with this id. All five fields are read first, so both
// paths use up the same bytes. _globalChat must exist, which OnRoomEvents has checked.
void _QNCommunicationManager::ApplyParticipant(_QNNetworkPacket& packet)
{
    const int32_t id = packet.ReadInt();
    const std::string name = TakePeerString(packet);
    const std::string photo = TakePeerString(packet);
    const int colour = packet.ReadByte();
    const int state = packet.ReadByte();
    _QNOnlinePlayer* participant = _globalChat->FindParticipant(id);
    if (participant == nullptr) {
        _globalChat->AddParticipant(id, name.c_str(), colour, state, photo.c_str(), false);
        return;
    }
    participant->SetName(name.c_str());
    participant->SetColor(colour);
    participant->SetPhoto(photo.c_str());
    // State 0 is offline, 1 is online, and 2 is online with the second-state flag as well.
    participant->SetFlag(_QNCommunicationChannel::kParticipantSecondState, state == 2);
    participant->SetFlag(_QNCommunicationChannel::kParticipantOnline, state != 0);
}

// Adds a line of the room itself, with id and sender 0 and the current time, which gives it its
// place when the room is sorted. Needs _globalChat.
_QNBaseCommunicationUnit* _QNCommunicationManager::AddRoomUnit(const std::string& text)
{
    return _globalChat->AddTextUnit(0, 0, text.c_str(), CurrentTime(), _QNCommunicationChannel::kRoomColour);
}

// ---------------------------------------------------------------------------------------------
// Packet 151: stored personal and server messages

bool _QNCommunicationManager::OnStoredMessages(_QNNetworkPacket* packet)
{
    const std::unique_ptr<_QNNetworkPacket> owned(packet);
    // Every new unit, in the order they came.
    std::vector<Collected> notices;
    std::vector<Collected> personal;
    const int32_t records = packet->ReadInt();
    for (int32_t i = 0; i < records && packet->GetRemaining() >= kIntSize; ++i) {
        const std::unique_ptr<_QNNetworkPacket> record(static_cast<_QNNetworkPacket*>(packet->ReadPacket()));
        if (!record)
            continue;
        // The record's type is the id of its conversation. When none matches, the entries are
        // still read but dropped.
        _QNCommunicationChannel* channel = record->GetType() > 0 ? FindConversation(record->GetType()) : nullptr;
        const bool notice = channel != nullptr && channel == _notifications;
        const int32_t entries = record->ReadInt();
        // One unread flag covers all the entries of the record.
        const bool unread = record->ReadBool();
        for (int32_t j = 0; j < entries && record->GetRemaining() >= kStoredEntrySize; ++j) {
            const int32_t id = record->ReadInt();
            const int32_t sender = record->ReadInt();
            const int64_t time = record->ReadLong();
            std::string text = TakeLine(*record);
            if (channel == nullptr || text.empty())
                continue;
            uint64_t category = kUnitMessage;
            // The text is cut again because filling a localised format can make it longer than
            // what arrived. Just notices are rewritten; a personal message that looks like a
            // server code stays as typed.
            if (notice)
                text = CutUtf8(RewriteServerMessage(text, category), _QNCommunicationChannel::kMaxReceivedText);
            _QNCommunicationMessage* unit = channel->AddMessage(id, sender, text.c_str(), time);
            if (unit == nullptr)
                continue;
            unit->SetFlag(kUnitRead, !unread);
            unit->SetFlag(category, true);
            (notice ? notices : personal).push_back({channel, unit});
        }
        if (channel == nullptr)
            continue;
        channel->SortUnits();
        channel->TrimUnits();
        // This runs after each record, because two records may name the same conversation and the
        // second one's trim can delete units collected from the first.
        DropGone(notices, *channel);
        DropGone(personal, *channel);
    }
    std::vector<_QNBaseCommunicationUnit*> noticeUnits = UnitsOf(notices);
    // Of a conversation only its first new unit that the trim left.
    std::vector<_QNBaseCommunicationUnit*> personalUnits;
    std::set<const _QNCommunicationChannel*> seen;
    for (const Collected& entry : personal)
        if (seen.insert(entry.channel).second)
            personalUnits.push_back(entry.unit);
    if (!noticeUnits.empty())
        Post(kEventNotificationMessage, &noticeUnits);
    if (!personalUnits.empty())
        Post(kEventChatMessage, &personalUnits);
    // Notices go in front, so they come first within the limit on banners.
    noticeUnits.insert(noticeUnits.end(), personalUnits.begin(), personalUnits.end());
    ShowBanners(noticeUnits);
    // Called even when nothing new came in; RequestSave itself spaces out the writes.
    RequestSave();
    return true;
}

void _QNCommunicationManager::ShowBanners(const std::vector<_QNBaseCommunicationUnit*>& units)
{
    const _QNMyPlayer* player = SignedInPlayer();
    if (player == nullptr || g_QNGUIManager == nullptr)
        return;
    // The limit counts units looked at, not banners shown, so skipped units use it up as well.
    for (size_t i = 0; i < units.size() && i < kMaxBanners; ++i) {
        const auto* unit = static_cast<const _QNCommunicationMessage*>(units[i]);
        if (!unit->IsUnread() || unit->GetText() == nullptr)
            continue;
        std::string text;
        if (unit->GetChannel() == _notifications) {
            // Server notices follow the player's own notification flag; personal messages follow
            // the flag of the friend who sent them.
            if (!player->HasFlag(_QNOnlinePlayer::kFlagNotifications))
                continue;
            text = unit->GetText();
        } else {
            const _QNOnlinePlayer* mate = player->FindFriend(unit->GetSender());
            // No banner for the player's own messages, for senders who are not friends, or for
            // units other than text.
            if (unit->GetSender() == player->GetId() || mate == nullptr ||
                !mate->HasFlag(_QNOnlinePlayer::kFlagNotifications) ||
                unit->GetKind() != _QNBaseCommunicationUnit::kText)
                continue;
            text = std::string(mate->GetName() != nullptr ? mate->GetName() : "") + ": " + unit->GetText();
        }
        // The unit's flags go along, so the category set by RewriteServerMessage reaches the
        // banner.
        g_QNGUIManager->ShowNotification(text.c_str(), static_cast<int>(unit->GetFlags()) | kBannerSound, nullptr,
                                         kBannerSeconds);
    }
}

// A server message is a code and its values joined by "#". "1#Ann#250" has three pieces and
// becomes "TransferMoneyReceived" filled with "Ann" and 250. An unknown code or an unsuitable
// number of pieces returns the text unchanged as kUnitMessage.
std::string _QNCommunicationManager::RewriteServerMessage(const std::string& text, uint64_t& category)
{
    category = kUnitMessage;
    const std::vector<std::string> pieces = SplitString(text.c_str(), "#");
    if (pieces.empty())
        return text;
    const size_t count = pieces.size();
    auto piece = [&](size_t i) { return pieces[i].c_str(); };
    auto number = [&](size_t i) { return ParseInt(piece(i), 0); };
    std::optional<std::string> filled;
    uint64_t bit = 0;
    // Stores the category even when the fill failed, so that the end can tell a message that no
    // case took (bit 0) from one whose format did not fit.
    auto rewrite = [&](uint64_t shownAs, std::optional<std::string> result) {
        bit = shownAs;
        filled = std::move(result);
    };
    switch (ParseInt(piece(0), 0)) {
    case 1:
        if (count == 3)
            rewrite(kUnitMessage, FillCount("TransferMoneyReceived", number(2), {piece(1), number(2)}));
        break;
    case 2:
        if (count == 3) {
            // Named so that the text outlives the Fill call, which gets just a raw pointer to it.
            const QNOwnedText duration = FormatMinutes(number(2));
            rewrite(kUnitWarning, Fill("UnmutedWillBeAfter", {duration.get(), piece(1)}));
        }
        break;
    case 3:
        if (count == 2)
            rewrite(kUnitWarning, Fill("EloWipeNotification", {SinglePrecision(pieces[1])}));
        break;
    case 5:
        // This code uses no values, so the number of pieces is not tested.
        rewrite(kUnitWarning, Fill("GoldWipeNotification", {}));
        break;
    case 6:
        if (count >= 2)
            rewrite(kUnitAnnouncement, Fill("PlayerAddedToFriends", {piece(1)}));
        break;
    case 7:
        if (count >= 2)
            rewrite(kUnitMessage, Fill("PlayerAddedToBlackList", {piece(1)}));
        break;
    case 8:
        // The second piece is itself a localization key and is looked up before it goes into the
        // format.
        if (count == 2)
            rewrite(kUnitAnnouncement, Fill("CancelTournamentNotification", {LookupText(piece(1))}));
        break;
    case 9:
        if (count == 4)
            rewrite(kUnitAnnouncement, FillCount(number(2) != 0 ? "ChallengeResultWin" : "ChallengeResultLose",
                                                 number(2), {piece(1), number(3), number(2)}));
        break;
    case 10:
        if (count >= 2)
            rewrite(kUnitAnnouncement, Fill("YourFriendHasBeenEntered", {piece(1)}));
        break;
    case 11:
        if (count == 2)
            rewrite(kUnitAnnouncement, Fill("CancelTournamentNotification2", {LookupText(piece(1))}));
        break;
    default:
        break;
    }
    if (bit == 0)
        return text;
    // Set before the fill is checked, so a message shown as received still carries the category of
    // its code.
    category = bit;
    // A localised format that does not fit its values shows the message as received.
    if (!filled)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Server message \"%s\": its text does not fit its values",
                                       CutUtf8(text, 64).c_str());
    return filled.value_or(text);
}

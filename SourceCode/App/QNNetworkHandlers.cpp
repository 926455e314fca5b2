/*
 * Turns server packets into alerts, toasts, intents, opened windows and changes to the session or
 * match. The constructor ties packet types to methods, and each method receives a raw packet that
 * it frees, wraps in Owned or hands on. Fields must be read in the order the code shows, because
 * each read moves the packet's offset. Match start and room events share state: while the board is
 * shown, the match record travels in an intent, and that match's events wait until
 * DeliverKeptRoomEvents finds its game in place.
 */
#include "QNNetworkHandlers.h"

#include "QNCheckedFormat.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGame.h"
#include "QNInternetGame.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNMatchStatistics.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNPeerText.h"
#include "QNServerManager.h"
#include "QNServerServices.h"
#include "QNText.h"

#include <memory>
#include <vector>

// The constructor does not set this, so users test it for null before calling through it.
_QNNetworkHandlers* g_QNNetworkHandlers = nullptr;

namespace {

using Handler = bool (_QNNetworkHandlers::*)(_QNNetworkPacket*);
using Owned = std::unique_ptr<_QNNetworkPacket>;

// Only types 1002 and 24 use this set in the table below; the other rows ask for the session flag
// as well.
constexpr int32_t kAfterHello = kPacketAfterHello | kPacketSequenced; // 20
constexpr int32_t kWithSession = kPacketSession | kPacketSequenced;   // 24

constexpr _QNColour kWhite = {255, 255, 255, 255};
constexpr _QNColour kNoticeColour = {242, 75, 75, 240};

constexpr int kMenuScreen = 0;
constexpr int kGalleryScreen = 2;
constexpr int kOnlineMode = 3;
constexpr int kTournamentMode = 7;

// Passed as plain ints to OpenWindow, IsWindowOpen and CloseWindow, so a value changed here must
// change on the window side too.
enum WindowType : int
{
    kWindowProfile = 7,
    kWindowResetStatistics = 9,
    kWindowTournamentInfo = 12,
    kWindowTournamentSchedule = 13,
    kWindowOptions = 20,
    kWindowChallenge = 21,
};

// The codes are bit patterns: 0x400003 | 0x4 gives 0x400007 for an invitation, and 0x800003 | 0x4
// gives 0x800007 for a tournament.
enum IntentCode : int32_t
{
    kIntentSignIn = 0x4002,
    kIntentStartGame = 0x1000002,
    kIntentInvitation = 0x400003 | 0x4,
    kIntentTournament = 0x800003 | 0x4,
    kIntentGallery = 0x2000001,
    kIntentChest = 0x80001,
};

// Without a bus the event is dropped. The argument is a bare pointer that Post does not own, so
// the caller must keep its target alive during the call.
void Post(int event, void* argument = nullptr)
{
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(event, argument);
}

// A localised text whose placeholders do not fit its values is shown unfilled.
std::string FillText(const char* format, std::initializer_list<_QNFormatValue> values)
{
    // The inner test matters for a null format: a std::string must not be built from a null
    // pointer, so the result is empty instead.
    return _QNCheckedFormat::Fill(format, values).value_or(format != nullptr ? format : "");
}

std::string Fill(const char* key, std::initializer_list<_QNFormatValue> values)
{
    return FillText(LookupText(key), values);
}

// The key's text in the form its language puts before `count` of a noun, filled.
std::string FillCount(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values)
{
    return FillText(LookupCountText(key, count), values);
}

} // namespace

// Registers one row per packet type. A row with a null handler still makes the type and its flags
// known to the client, which a feature's handler for that type relies on.
_QNNetworkHandlers::_QNNetworkHandlers(_QNNetworkClient* client, _QNServerServices* services)
    : _client(client), _services(services)
{
    struct Registration {
        int32_t type;
        int32_t flags;
        Handler handler; // null: registered for the features' handlers only
    };
    static const Registration kRegistrations[] = {
        {1002, kAfterHello, &_QNNetworkHandlers::OnServerMessage},
        {1001, kWithSession, &_QNNetworkHandlers::OnServerError},
        {1007, kWithSession, &_QNNetworkHandlers::OnServerNotice},
        {4, kWithSession, &_QNNetworkHandlers::OnLogout},
        {71, kWithSession, &_QNNetworkHandlers::OnIgnored},
        {31, kWithSession, nullptr},
        {33, kWithSession, nullptr},
        {38, kWithSession, &_QNNetworkHandlers::OnMatchStart},
        {51, kWithSession, &_QNNetworkHandlers::OnRoomEvent},
        {61, kWithSession, nullptr},
        {1005, kWithSession, &_QNNetworkHandlers::OnBan},
        {1006, kWithSession, &_QNNetworkHandlers::OnBanNotice},
        {81, kWithSession, nullptr},
        {22, kWithSession, &_QNNetworkHandlers::OnProfileWindow},
        {24, kAfterHello, nullptr},
        {83, kWithSession, nullptr},
        {53, kWithSession, &_QNNetworkHandlers::OnMatchStatistics},
        {85, kWithSession, &_QNNetworkHandlers::OnIgnored},
        {91, kWithSession, &_QNNetworkHandlers::OnPurchaseAnswer},
        {92, kWithSession, &_QNNetworkHandlers::OnMoney},
        {40, kWithSession, &_QNNetworkHandlers::OnOpponentFound},
        {103, kWithSession, &_QNNetworkHandlers::OnTournamentResult},
        {105, kWithSession, &_QNNetworkHandlers::OnTournamentWindow},
        {87, kWithSession, &_QNNetworkHandlers::OnStatisticsReset},
        {161, kWithSession, nullptr},
        {89, kWithSession, nullptr},
        {111, kWithSession, nullptr},
        {113, kWithSession, nullptr},
        {116, kWithSession, nullptr},
        {124, kWithSession, nullptr},
        {121, kWithSession, &_QNNetworkHandlers::OnInvitation},
        {125, kWithSession, &_QNNetworkHandlers::OnInvitationCancelled},
        {126, kWithSession, &_QNNetworkHandlers::OnBlackListed},
        {131, kWithSession, nullptr},
        {141, kWithSession, nullptr},
        {107, kWithSession, &_QNNetworkHandlers::OnScheduleWindow},
        {96, kWithSession, nullptr},
        {108, kWithSession, &_QNNetworkHandlers::OnTournamentStarted},
        {151, kWithSession, nullptr},
        {98, kWithSession, nullptr},
        {171, kWithSession, nullptr},
        {172, kWithSession, &_QNNetworkHandlers::OnRoomPreview},
        {114, kWithSession, &_QNNetworkHandlers::OnFriendChanged},
        {66, kWithSession, &_QNNetworkHandlers::OnFriendRequest},
        {35, kWithSession, &_QNNetworkHandlers::OnMatchmaking},
        {181, kWithSession, &_QNNetworkHandlers::OnGallery},
        {183, kWithSession, &_QNNetworkHandlers::OnChest},
        {191, kWithSession, nullptr},
        {197, kWithSession, nullptr},
        {193, kWithSession, nullptr},
        {195, kWithSession, &_QNNetworkHandlers::OnChallengeWindow},
        {200, kWithSession, nullptr},
        {52, kWithSession, nullptr},
        {1022, kWithSession, &_QNNetworkHandlers::OnResourceVersion},
        {16, kWithSession, nullptr},
        {18, kWithSession, &_QNNetworkHandlers::OnLinkedAccounts},
        {68, kWithSession, &_QNNetworkHandlers::OnIdList},
    };
    for (const Registration& entry : kRegistrations) {
        // Each callback is bound to this object, so the object must stay alive as long as the
        // client can dispatch packets. The callbacks are not kept here and are not freed here.
        _QNNetworkCallback* handler =
            entry.handler != nullptr ? new _QNPacketCallback<_QNNetworkHandlers>(this, entry.handler) : nullptr;
        _client->RegisterPacket(entry.type, handler, entry.flags);
    }
}

std::string _QNNetworkHandlers::CutServerText(std::string text)
{
    // The limit counts bytes, not characters: 4096 bytes hold 2048 two-byte letters, while a text
    // of three-byte characters ends at 4095 bytes, because one more would reach 4098.
    return CutUtf8(std::move(text), kMaxServerText);
}

// Expects a text that is already looked up or filled, and cuts it here so that callers need not.
// OnBan is the one caller that may pass a real screen kind; the others pass -1.
void _QNNetworkHandlers::ShowAlert(const char* title, const std::string& text, int32_t flags, int screenKind)
{
    _QNAlertRequest alert;
    alert.title = title;
    alert.text = CutServerText(text);
    alert.button = "OK";
    alert.flags = flags;
    alert.screenKind = screenKind;
    _services->ShowMessageAlert(alert);
}

// Takes a key and looks it up itself, unlike ShowAlert, which takes the finished text.
void _QNNetworkHandlers::ShowToast(const char* key)
{
    _services->ShowToast(CutServerText(LookupText(key)), kWhite);
}

// The duration may come back null and is then filled in as an empty text. The reason is cut before
// filling and ShowAlert cuts the whole again, so a reason of 4096 bytes still loses its tail once
// the format adds words around it.
std::string _QNNetworkHandlers::FormatPenalty(const char* format, int32_t minutes, const std::string& reason) const
{
    const QNOwnedText duration = FormatMinutes(minutes);
    return Fill(format, {duration ? duration.get() : "", CutServerText(reason)});
}

// A replay counts as no game here, whatever mode it reports. Handlers that call GetMode directly
// do not make that distinction.
int _QNNetworkHandlers::LiveGameMode()
{
    return g_QNGame != nullptr && !g_QNGame->IsReplay() ? g_QNGame->GetMode() : -1;
}

// ---------------------------------------------------------------------------------------------
// Server texts

bool _QNNetworkHandlers::OnServerMessage(_QNNetworkPacket* packet)
{
    // The packet carries a text key that selects the reaction. The busy overlay is hidden first,
    // so it goes away even when the packet holds no string.
    Owned owned(packet);
    _services->HideBusyOverlay();
    bool present = false;
    const std::string key = TakePeerString(*packet, &present);
    if (!present)
        return true;
    if (key == "ServerVersionDeprecated") {
        _services->ShowNewVersionAlert(false);
        return true;
    }
    // These two keys return before the "request" sound below, and their alert comes from a service
    // of its own instead of ShowAlert.
    if (key == "NoMoneyException" || key == "NoMoneyTournamentException") {
        _services->ShowNotEnoughMoneyAlert(CutServerText(LookupText(key.c_str())), -1);
        Post(kEventServerAttention);
        return true;
    }
    _services->PlaySound("request");
    if (key == "UnconfirmedAccountAttention") {
        _services->ShowUnconfirmedAccountAlert();
        Post(kEventServerAttention);
        return true;
    }
    ShowAlert("AlertAttention", LookupText(key.c_str()), 0, -1);
    // Only these keys also post the event. "FriendIsBusy" gives sound, alert and event; a key not
    // named in this method gives sound and alert alone.
    if (key == "ServerRestartAttention" || key == "FriendIsBusy" || key == "FriendCantTakeNotice")
        Post(kEventServerAttention);
    return true;
}

bool _QNNetworkHandlers::OnServerError(_QNNetworkPacket* packet)
{
    // The string is shown as it came, without a lookup: here the server sends the text itself, not
    // a key.
    Owned owned(packet);
    bool present = false;
    const std::string text = TakePeerString(*packet, &present);
    if (present) {
        _services->PlaySound("request");
        ShowAlert("AlertError", text, 0, -1);
    }
    return true;
}

bool _QNNetworkHandlers::OnServerNotice(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const std::string key = TakePeerString(*packet);
    _services->PlaySound("notification");
    _services->ShowToast(CutServerText(LookupText(key.c_str())), kNoticeColour);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Session and account

bool _QNNetworkHandlers::OnLogout(_QNNetworkPacket* packet)
{
    // Nothing is read from the packet, so it can go first. The sign-in intent is posted last,
    // after the connection has been dropped.
    delete packet;
    _services->LogOutOfSocialNetworks();
    _client->Disconnect();
    _services->PostIntent(kIntentSignIn);
    return true;
}

// Serves types 71 and 85: returning true marks the packet as taken, so it is freed here and has no
// other effect.
bool _QNNetworkHandlers::OnIgnored(_QNNetworkPacket* packet)
{
    delete packet;
    return true;
}

bool _QNNetworkHandlers::OnBan(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const int32_t minutes = packet->ReadInt();
    const std::string reason = TakePeerString(*packet);
    // Only mode 3 counts as online here. In tournament mode 7 the alert gets -1 and the screen is
    // left alone.
    const bool online = g_QNGame != nullptr && g_QNGame->GetMode() == kOnlineMode;
    // The alert is requested before the switch and carries the menu's kind, the screen that the
    // next step moves to when it is not already current.
    ShowAlert("AlertAttention", FormatPenalty("Ban", minutes, reason), 0x484, online ? kMenuScreen : -1);
    if (online && _services->GetCurrentScreenKind() != kMenuScreen)
        _services->SwitchScreen(kMenuScreen);
    return true;
}

bool _QNNetworkHandlers::OnBanNotice(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const int32_t kind = packet->ReadInt();
    // The kind decides the text: 1 uses "Ban", 3 uses "UnmutedWillBeAfter". Any other kind ends
    // here with the rest of the packet unread. Unlike OnBan, no kind changes the screen.
    if (kind != 1 && kind != 3)
        return true;
    const int32_t minutes = packet->ReadInt();
    const std::string reason = TakePeerString(*packet);
    ShowAlert("AlertAttention", FormatPenalty(kind == 1 ? "Ban" : "UnmutedWillBeAfter", minutes, reason), 0x484, -1);
    return true;
}

bool _QNNetworkHandlers::OnMoney(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const int32_t amount = packet->ReadInt();
    if (_client->_session == nullptr)
        return true;
    // The packet's number is handed over as it is, as a new value and not as a difference to add.
    _client->_session->SetMoney(amount);
    Post(kEventPlayerValueChanged);
    return true;
}

bool _QNNetworkHandlers::OnBlackListed(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const int32_t id = packet->ReadInt();
    if (_client->_session == nullptr)
        return true;
    _client->_session->AddToBlackList(id);
    Post(kEventBlackListChanged);
    return true;
}

// The packet starts with the added flag and the id; the name, photo, colour, chat channel and
// notification flag are read only for a friend who is new to the list.
bool _QNNetworkHandlers::OnFriendChanged(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    _QNMyPlayer* session = _client->_session;
    const bool added = packet->ReadBool();
    const int32_t id = packet->ReadInt();
    if (session == nullptr)
        return true;
    if (added) {
        // A repeated announcement changes nothing: the known friend keeps the stored data and no
        // event is posted.
        if (session->IsFriend(id))
            return true;
        auto player = std::make_unique<_QNOnlinePlayer>();
        player->SetId(id);
        player->SetName(TakePeerString(*packet).c_str());
        player->SetPhoto(TakePeerString(*packet).c_str());
        player->SetColor(packet->ReadByte());
        player->SetChatChannel(packet->ReadInt());
        player->SetFlag(_QNOnlinePlayer::kFlagNotifications, packet->ReadBool());
        player->SetFlag(_QNOnlinePlayer::kFlagFriend, true);
        // A full friend list refuses the friend: nothing to announce.
        if (_QNOnlinePlayer* mate = session->AddFriend(std::move(player)))
            Post(kEventFriendChanged, mate);
        return true;
    }
    // Ownership comes back from the session, so the player lives until this method returns. The
    // friend flag is cleared before the event is posted, so that subscribers see the new state. A
    // null result means the id was not in the list, and nothing is announced.
    std::unique_ptr<_QNOnlinePlayer> removed = session->RemoveFriend(id);
    if (removed) {
        removed->SetFlag(_QNOnlinePlayer::kFlagFriend, false);
        Post(kEventFriendChanged, removed.get()); // subscribers must not keep it
    }
    return true;
}

bool _QNNetworkHandlers::OnLinkedAccounts(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    _QNMyPlayer* session = _client->_session;
    // With the options window already open the whole packet is dropped, so the session keeps its
    // old accounts and flags.
    if (_services->IsWindowOpen(kWindowOptions) || session == nullptr)
        return true;
    // Every slot takes one string from the packet, and the two flags follow. Stopping early would
    // make the flag reads land inside a string.
    for (int slot = 0; slot < _QNMyPlayer::kLinkedAccounts; ++slot)
        session->SetLinkedAccount(slot, TakePeerString(*packet).c_str());
    session->SetFlag(0x08, packet->ReadBool());
    session->SetFlag(0x80, packet->ReadBool());
    _services->PlaySound("button_sound");
    // The window gets no packet, so the session must be filled in before this call.
    _services->OpenWindow(kWindowOptions, nullptr);
    return true;
}

bool _QNNetworkHandlers::OnIdList(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    _QNMyPlayer* session = _client->_session;
    if (session == nullptr)
        return true;
    std::vector<int>& ids = session->GetItems();
    // The new list replaces the old one, even when the packet announces no ids at all.
    ids.clear();
    const int32_t count = packet->ReadInt();
    // The announced count is not relied on alone: each id needs 4 bytes. A count of 1000 with 40
    // bytes left yields 10 ids and the warning below; a negative count yields an empty list and no
    // warning.
    for (int32_t i = 0; i < count && packet->GetRemaining() >= 4; ++i)
        ids.push_back(packet->ReadInt());
    if (count > 0 && size_t(count) > ids.size())
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Id list of %d entries ends after %zu", count, ids.size());
    Post(kEventPlayerIdList);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Games and matches

bool _QNNetworkHandlers::OnMatchStart(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    // Checked here: an unreadable record must neither end the current game nor leave the board.
    int32_t matchId = 0;
    if (!_QNMatch::CheckRecord(*packet, kOnlineMode, &matchId)) {
        _QNLog::Instance().Write(_QNLog::Error, "The match record of packet 38 is unreadable and is dropped");
        return true;
    }
    // The server sends the current match again after a new login: leaving the board for it must
    // not tell the server that this device left the match.
    _QNInternetGame::ResumeCurrentMatch(matchId);
    // With the board shown, the record goes into an intent and the game is made later; on any
    // other screen the game is created at once.
    if (_services->IsBoardScreenCurrent()) {
        // The board leaves and comes back for the new game: the room's first events must wait for it.
        _awaitedMatch = matchId;
        // Only one match is awaited at a time, so events kept for an earlier one are dropped.
        _keptRoomEvents.clear();
        _QNIntentRequest intent;
        intent.code = kIntentStartGame;
        intent.numbers.push_back(kOnlineMode);
        // The record moves into the intent and must not be read here afterwards; the match id was
        // taken out beforehand.
        intent.packet = std::move(owned);
        _services->PostPayloadIntent(std::move(intent));
        return true;
    }
    CreateGame(kOnlineMode, std::move(owned), false);
    return true;
}

bool _QNNetworkHandlers::OnRoomEvent(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    // Suppose match 7 is awaited while the game of match 5 still runs. An event for 7 is kept, and
    // an event for 5 goes on to the running game. Once the current game holds match 7, its events
    // pass straight through, which is what lets DeliverKeptRoomEvents feed the kept ones back into
    // this method.
    if (_awaitedMatch != 0) {
        const int32_t matchId = packet->ReadInt();
        // Reading the id moved the offset; whoever handles the packet next must find it at the
        // start.
        packet->ResetOffset();
        const _QNMatch* match = g_QNGame != nullptr ? g_QNGame->GetMatch() : nullptr;
        if (matchId == _awaitedMatch && (match == nullptr || match->GetMatchId() != matchId)) {
            // When the queue is full the newest event is dropped, and the earlier ones keep their
            // order.
            if (_keptRoomEvents.size() < kMostKeptRoomEvents)
                _keptRoomEvents.push_back(std::move(owned));
            else
                _QNLog::Instance().Write(_QNLog::Warning, "Too many room events before their game; one is dropped");
            return true;
        }
    }
    // Replays are left out through LiveGameMode, so live events cannot alter a recorded game.
    const int mode = LiveGameMode();
    if (mode != kOnlineMode && mode != kTournamentMode) {
        _QNLog::Instance().Write(_QNLog::Warning, "The Room event must be ignored. Game is null");
        return true;
    }
    // The service checks the game once more, passes the packet to it, and disconnects the client
    // if the match then reports that it is flooded.
    _services->DeliverRoomEvent(std::move(owned));
    return true;
}

// Called when a game has been set up. It does nothing unless that game holds the awaited match, so
// a different game leaves the queue waiting.
void _QNNetworkHandlers::DeliverKeptRoomEvents()
{
    const _QNMatch* match = g_QNGame != nullptr ? g_QNGame->GetMatch() : nullptr;
    if (_awaitedMatch == 0 || match == nullptr || match->GetMatchId() != _awaitedMatch)
        return;
    // The wait ends and the queue is moved to a local vector before the loop, because OnRoomEvent
    // can itself add to _keptRoomEvents, and growing a vector while it is walked would break the
    // iteration.
    _awaitedMatch = 0;
    std::vector<Owned> kept = std::move(_keptRoomEvents);
    _keptRoomEvents.clear();
    // OnRoomEvent takes ownership of the raw pointer, hence the release.
    for (Owned& event : kept)
        OnRoomEvent(event.release());
}

bool _QNNetworkHandlers::OnMatchStatistics(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const int mode = g_QNGame != nullptr ? g_QNGame->GetMode() : -1;
    _QNMatch* match = g_QNGame != nullptr ? g_QNGame->GetMatch() : nullptr;
    _QNMatchStatistics* statistics = match != nullptr ? match->GetStatistics() : nullptr;
    if ((mode != kOnlineMode && mode != kTournamentMode) || statistics == nullptr)
        return true;
    const int32_t count = packet->ReadInt();
    // Every record is a packet nested in this one. If 3 are announced and the data ends after 2,
    // the two are applied and the loop stops with a warning.
    for (int32_t i = 0; i < count; ++i) {
        const std::unique_ptr<_QNPacket> record(packet->ReadPacket());
        if (!record) {
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "Match statistics: %d records announced, the packet ends after %d",
                                           count, i);
            break;
        }
        // The record's own type tells which pair it holds. Types 0 and 2 carry the change and the
        // value after it, but type 1 carries the change and the level before it. An unknown type
        // can be skipped, since the outer packet has already moved past the whole record.
        switch (static_cast<_QNNetworkPacket&>(*record).GetType()) {
        case 0:
            statistics->_ratingChange = record->ReadFloat();
            statistics->_ratingAfter = record->ReadFloat();
            break;
        case 2:
            statistics->_pointsChange = record->ReadInt();
            statistics->_pointsAfter = record->ReadInt();
            break;
        case 1:
            statistics->_levelChange = record->ReadInt();
            statistics->_levelBefore = record->ReadInt();
            break;
        default:
            break;
        }
    }
    // Runs even when the list was cut short or empty, so what is stored is the statistics as far
    // as they are filled.
    _services->StoreLastOnlineMatch(statistics->Write());
    return true;
}

bool _QNNetworkHandlers::OnOpponentFound(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const int32_t rating = packet->ReadInt();
    // The rating matters only to the waiting window; if that has been closed, the packet is
    // dropped.
    if (_services->IsAwaitingMatchWindowOpen())
        _services->OnOpponentFound(rating);
    return true;
}

bool _QNNetworkHandlers::OnMatchmaking(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    // An open window is given the new data. Otherwise one is opened with the packet, and only then
    // is the event posted.
    if (_services->IsAwaitingMatchWindowOpen()) {
        _services->GiveAwaitingMatchData(std::move(owned));
        return true;
    }
    _services->ShowAwaitingMatchWindow(0, std::move(owned));
    Post(kEventAwaitingMatchOpened);
    return true;
}

bool _QNNetworkHandlers::OnInvitationCancelled(_QNNetworkPacket* packet)
{
    delete packet;
    // The toast appears whether or not the waiting window is open.
    ShowToast("CanceledInvitation");
    if (_services->IsAwaitingMatchWindowOpen())
        _services->CloseAwaitingMatchWindow();
    return true;
}

bool _QNNetworkHandlers::OnInvitation(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    // An invitation is dropped during a live online game. A replay or a tournament game does not
    // block it.
    if (LiveGameMode() == kOnlineMode)
        return true;
    _QNIntentRequest intent;
    intent.code = kIntentInvitation;
    const int32_t inviter = packet->ReadInt();
    const std::string name = TakePeerString(*packet);
    // The variant is read between the name and the length, but travels as a name among the texts,
    // so the order of the intent's numbers differs from that of the packet.
    const int variant = packet->ReadByte();
    const int32_t length = packet->ReadInt();
    const int32_t bet = packet->ReadInt();
    // Numbers: inviter id, match length, bet; texts: inviter name, variant name.
    intent.numbers = {inviter, length, bet};
    intent.texts = {name, GetVariantName(variant)};
    // Away from the menu an alert is shown as well. It has to come before the intent is posted,
    // because the move leaves nothing dependable in it.
    const bool alert = _services->GetCurrentScreenKind() != kMenuScreen;
    if (alert)
        _services->ShowInvitationAlert(intent);
    _services->PostPayloadIntent(std::move(intent));
    return true;
}

bool _QNNetworkHandlers::OnTournamentStarted(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const int32_t tournament = packet->ReadInt();
    const int mode = g_QNGame != nullptr ? g_QNGame->GetMode() : -1;
    // During such a game only a banner is shown, for 5 seconds. No intent is posted, so nothing
    // pulls the player away from the board.
    if (mode == kOnlineMode || mode == kTournamentMode) {
        _QNNotificationRequest banner;
        banner.text = LookupText("TournamentInvite");
        banner.flags = 0x50;
        banner.seconds = kToastSeconds;
        _services->ShowNotification(banner);
        return true;
    }
    _QNIntentRequest intent;
    intent.code = kIntentTournament;
    intent.numbers.push_back(tournament);
    _services->PostPayloadIntent(std::move(intent));
    if (_services->GetCurrentScreenKind() != kMenuScreen)
        _services->ShowTournamentStartedAlert(tournament);
    return true;
}

bool _QNNetworkHandlers::OnTournamentResult(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    // Only result 4 has a further field, the award. Other codes than 0, 1 and 4 show nothing.
    switch (packet->ReadInt()) {
    case 0:
        ShowAlert("AlertAttention", LookupText("TournamentWinTech"), 0xA, -1);
        break;
    case 1:
        ShowAlert("AlertAttention", LookupText("TournamentLoseTech"), 0x200, -1);
        break;
    case 4: {
        const int32_t award = packet->ReadInt();
        // The award is used twice: it picks the form of the noun and fills it. With an award of 5,
        // the inner text is the form for 5 with 5 in it, and that text then fills the outer
        // message.
        ShowAlert("AlertCongrats", Fill("TournamentWinTournament", {FillCount("TournamentWinAward1", award, {award})}), 0x800, -1);
        break;
    }
    default:
        break;
    }
    return true;
}

bool _QNNetworkHandlers::OnRoomPreview(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    const int32_t room = packet->ReadInt();
    if (g_QNServerManager != nullptr)
        g_QNServerManager->OpenRoomPreview(room);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Shop and resources

bool _QNNetworkHandlers::OnPurchaseAnswer(_QNNetworkPacket* packet)
{
    // The packet is freed here only when there is no manager. Otherwise it must not be touched
    // after the call, and the manager's answer decides whether it counts as taken.
    if (g_QNServerManager == nullptr) {
        delete packet;
        return true;
    }
    return g_QNServerManager->OnPurchaseAnswer(packet);
}

bool _QNNetworkHandlers::OnGallery(_QNNetworkPacket* packet)
{
    _QNIntentRequest intent;
    intent.code = kIntentGallery;
    // The intent owns the packet from here on. It is posted before the screen switch, so it is
    // already on its way when the gallery is asked for.
    intent.packet.reset(packet);
    _services->PostPayloadIntent(std::move(intent));
    _services->SwitchScreen(kGalleryScreen);
    return true;
}

bool _QNNetworkHandlers::OnChest(_QNNetworkPacket* packet)
{
    _QNIntentRequest intent;
    intent.code = kIntentChest;
    intent.packet.reset(packet);
    _services->PostPayloadIntent(std::move(intent));
    return true;
}

bool _QNNetworkHandlers::OnResourceVersion(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    _services->CheckPackListVersion(packet->ReadInt());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Windows opened by the server

bool _QNNetworkHandlers::OnProfileWindow(_QNNetworkPacket* packet)
{
    // The packet goes to the window unread, and its ownership with it.
    _services->OpenWindow(kWindowProfile, Owned(packet));
    return true;
}

bool _QNNetworkHandlers::OnTournamentWindow(_QNNetworkPacket* packet)
{
    _services->OpenWindow(kWindowTournamentInfo, Owned(packet));
    return true;
}

bool _QNNetworkHandlers::OnScheduleWindow(_QNNetworkPacket* packet)
{
    _services->OpenWindow(kWindowTournamentSchedule, Owned(packet));
    return true;
}

bool _QNNetworkHandlers::OnChallengeWindow(_QNNetworkPacket* packet)
{
    Owned owned(packet);
    // An open challenge window is left as it is and the new packet is freed. The profile,
    // tournament and schedule handlers make no such check.
    if (!_services->IsWindowOpen(kWindowChallenge))
        _services->OpenWindow(kWindowChallenge, std::move(owned));
    return true;
}

bool _QNNetworkHandlers::OnStatisticsReset(_QNNetworkPacket* packet)
{
    delete packet;
    // Without the statistics window there is nothing to refresh, and the player gets no toast
    // either.
    if (!_services->IsStatisticsWindowOpen())
        return true;
    _services->CloseWindow(kWindowResetStatistics);
    _services->ResetStatisticsWindow();
    ShowToast("StatisticsReset");
    return true;
}

bool _QNNetworkHandlers::OnFriendRequest(_QNNetworkPacket* packet)
{
    // This test must come before ownership is taken: returning false leaves the packet with the
    // caller, so freeing it here would leave the caller a dangling pointer.
    if (!_services->HasPersonalNotifications())
        return false;
    Owned owned(packet);
    _QNFriendRequest request;
    request.accepted = packet->ReadBool();
    request.playerId = packet->ReadInt();
    request.name = TakePeerString(*packet);
    // The colour comes before the photo here, while OnFriendChanged reads the photo first.
    request.colour = packet->ReadByte();
    request.photo = TakePeerString(*packet);
    _services->ApplyFriendRequest(request);
    return true;
}

/*
 * Turns requests from the server side into calls on the engine's global services. A service may
 * not exist yet, so its pointer is tested first, and a missing one makes the call do nothing or
 * give a neutral answer such as false, 0, -1 or an empty string. Requests with content go through
 * PostPayloadIntent, which packs numbers, texts and a packet into an intent's words and ties their
 * lifetime to the intent. The two alerts about queued intents depend on call order: the
 * invitation's is asked for before its intent is posted, the tournament's after.
 */
#include "QNEngineServices.h"

#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNBaseWindow.h"
#include "QNCallback.h"
#include "QNCommunicationManager.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGame.h"
#include "QNIntent.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNServerManager.h"
#include "QNSharingManager.h"
#include "QNSoundManager.h"
#include "QNSettings.h"
#include "QNStatisticsStore.h"
#include "QNStoreProcessor.h"
#include "QNInternetStatistics.h"
#include "QNSocialNetworkManager.h"
#include "QNTimerBox.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The host and port are written together, after every check has passed, so on false the caller's
// variables keep their old values.
bool _QNEngineServices::GetGameServer(std::string& host, int& port)
{
    if (g_QNSettings == nullptr)
        return false;
    const char* name = g_QNSettings->GetValue(_QNSettings::kHosts, "GameServer", "host");
    const char* number = g_QNSettings->GetValue(_QNSettings::kHosts, "GameServer", "port");
    if (name == nullptr || number == nullptr)
        return false;
    // The whole attribute must be the number: "80x" is a broken setting, not port 80.
    int value = 0;
    const char* end = number + std::strlen(number);
    // from_chars stops at the first character that is no part of the number and reports failure
    // for an empty text or one too large for an int. "8080" ends exactly at the terminator and
    // passes; "80x" stops at the x, and "70000" parses but is above 65535, so both are refused.
    const auto [stop, error] = std::from_chars(number, end, value);
    if (error != std::errc() || stop != end || value <= 0 || value > 65535) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The game server's port \"%s\" is not a port number", number);
        return false;
    }
    host = name;
    port = value;
    return true;
}

std::string _QNEngineServices::GetTestUrl()
{
    const char* path = g_QNSettings != nullptr ? g_QNSettings->GetValue(_QNSettings::kSources, "TestUrl", "path") : nullptr;
    return path != nullptr ? path : "";
}

// The answer 0 covers both cases, no resource manager and a manager without a pack list, so a
// caller can't tell them apart.
int32_t _QNEngineServices::GetPackListVersion()
{
    const _QNPackList* list = g_QNResourceManager != nullptr ? g_QNResourceManager->GetPackList() : nullptr;
    return list != nullptr ? list->GetVersion() : 0;
}

void _QNEngineServices::CheckPackListVersion(int32_t version)
{
    if (g_QNResourceManager != nullptr)
        g_QNResourceManager->CheckVersion(version);
}

std::string _QNEngineServices::GetLanguageCode()
{
    return g_QNLocalization != nullptr ? g_QNLocalization->GetCode() : std::string();
}

int32_t _QNEngineServices::GetCurrentGameMode()
{
    return g_QNGame != nullptr ? g_QNGame->GetMode() : -1;
}

// The caller gets an owning raw pointer. DeleteSession is its counterpart and should be used in
// place of a plain delete, which would skip saving the conversations.
_QNMyPlayer* _QNEngineServices::CreateSession(const _QNLoginAccount& account)
{
    return new _QNMyPlayer(account);
}

void _QNEngineServices::DeleteSession(_QNMyPlayer* session)
{
    // The conversations are still this session's: what changed since the last save (read marks,
    // pending texts) is kept before the channels are rebuilt without it.
    if (session != nullptr && g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->SaveMessages(*session);
    // This has to follow the save, which still reads the session. A null session saves nothing,
    // and deleting null does nothing.
    delete session;
}

void _QNEngineServices::PostIntent(int32_t code)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->PostIntent(new _QNIntent(static_cast<std::uint32_t>(code)));
}

namespace {

// What an intent made from a request owns: its texts, and its packet while no handler took it.
struct IntentPayload
{
    // The intent's words hold bare pointers into these strings, so the vector must not be changed
    // once the words are filled.
    std::vector<std::string> texts;
    // Index of the word that holds the packet, or -1 for none. The pointer itself is kept in the
    // intent's word alone, so a handler that zeroes the word also calls off the delete.
    int packetWord = -1;
};

// The last word is reserved for the payload pointer, which leaves words 0 to kWords - 2 for
// content.
constexpr int kPayloadWord = _QNIntent::kWords - 1;

// Handed to the intent as its release function. An intent with no payload is left alone. The
// packet is looked up in the intent's word at this moment: if a handler took it, the word is 0 and
// the delete has no effect; otherwise the packet goes together with the texts.
void ReleasePayload(_QNIntent& intent)
{
    auto* payload = reinterpret_cast<IntentPayload*>(static_cast<std::uintptr_t>(intent._words[kPayloadWord]));
    if (!payload)
        return;
    if (payload->packetWord >= 0)
        delete reinterpret_cast<_QNNetworkPacket*>(static_cast<std::uintptr_t>(intent._words[payload->packetWord]));
    delete payload;
}

// The queued intent of that code whose word 0 is the value (the newest one).
_QNIntent* FindQueuedIntent(std::uint64_t code, std::uint64_t word0)
{
    // The loop doesn't stop at the first match, so the last one in the queue wins. Consumed
    // intents are passed over, since there is nothing left to ask about them. The GUI manager is
    // used without a test here: callers must have checked it.
    _QNIntent* found = nullptr;
    for (std::size_t i = 0; i < g_QNGUIManager->GetIntentCount(); ++i)
    {
        auto* intent = const_cast<_QNIntent*>(g_QNGUIManager->GetIntent(i));
        if (intent->GetCode() == code && intent->_words[0] == word0 && !intent->IsConsumed())
            found = intent;
    }
    return found;
}

// The restart announcement's finish: the banner simply reaches 0.
struct CountdownEnd final : _QNCallback
{
    void Invoke(void*) override {}
    void* GetTarget() const override { return nullptr; }
};

}  // namespace

// Builds one intent from the request and gives it to the GUI manager. Without a manager nothing is
// allocated, and the request frees its own texts and packet on return.
void _QNEngineServices::PostPayloadIntent(_QNIntentRequest request)
{
    if (g_QNGUIManager == nullptr)
        return;
    // Going through uint32_t keeps a code with its top bit set from being sign-extended:
    // 0x80000000 stays that value in 64 bits instead of becoming 0xFFFFFFFF80000000.
    // FindQueuedIntent compares whole codes, so this matters.
    const std::uint64_t code = static_cast<std::uint32_t>(request.code);
    auto* payload = new IntentPayload();
    auto* intent = new _QNIntent(code, &ReleasePayload);
    intent->_words[kPayloadWord] = reinterpret_cast<std::uintptr_t>(payload);
    int word = 0;
    // Fills the next free word. Once the content words are used up, further values are dropped,
    // which protects the payload pointer in the last word.
    auto put = [&](std::uint64_t value) {
        if (word < kPayloadWord)
            intent->_words[word++] = value;
    };
    // The first number goes ahead of the texts so that word 0 can identify the intent. For numbers
    // {7, 3} and texts {"a", "b"}, word 0 is 7, words 1 and 2 point to "a" and "b", and word 3 is
    // 3. Without numbers the texts, or else the packet, start at word 0.
    if (!request.numbers.empty())
        put(static_cast<std::uint64_t>(request.numbers[0]));
    // The texts move into the payload before their addresses are taken, so the pointers refer to
    // strings that live as long as the intent and not to the request's.
    payload->texts = std::move(request.texts);
    for (const std::string& text : payload->texts)
        put(reinterpret_cast<std::uintptr_t>(text.c_str()));
    for (std::size_t i = 1; i < request.numbers.size(); ++i)
        put(static_cast<std::uint64_t>(request.numbers[i]));
    if (request.packet && word < kPayloadWord)
    {
        // The index is noted before put moves it on. The packet is released from the request only
        // when a word is free for it; if none is, it stays in the request and is freed on return.
        payload->packetWord = word;
        put(reinterpret_cast<std::uintptr_t>(request.packet.release()));
        intent->_carriesRecord = true;
    }
    // Copied now because the intent may no longer exist after the post. The search below goes by
    // code and word 0, so when the new intent was dropped as a duplicate, an equal one still
    // waiting in the queue is found instead.
    const std::uint64_t word0 = intent->_words[0];
    // The manager may drop it as a duplicate (deleting it) or hand it to a screen at once.
    g_QNGUIManager->PostIntent(intent);
    if (_invitationAlertDue && (code & kIntentInvitation))
    {
        // The mark is used up even if nothing is found. A screen may have taken the intent at
        // once, and then no alert is needed; a mark left standing would attach itself to a later
        // invitation.
        _invitationAlertDue = false;
        if (_QNIntent* queued = FindQueuedIntent(code, word0))
            g_QNGUIManager->ShowInvitationAlert(queued);
    }
}

void _QNEngineServices::ShowInvitationAlert(const _QNIntentRequest& invitation)
{
    (void)invitation;
    // The manager's alert takes the queued intent, which doesn't exist at this point, so the wish
    // is only remembered. The next PostPayloadIntent whose code has the invitation bit acts on it,
    // and posts of other kinds in between leave it standing.
    _invitationAlertDue = true;
}

void _QNEngineServices::ShowTournamentStartedAlert(int32_t tournamentId)
{
    if (g_QNGUIManager == nullptr)
        return;
    // The flags must be exactly those the intent was posted with, since the search compares the
    // whole code; one added or missing flag means no match and no alert. The id is widened with
    // its sign, so -1 becomes 64 one bits.
    if (_QNIntent* queued =
            FindQueuedIntent(kIntentTournamentGame | kIntentAskFirst | kIntentForMenu | kIntentNeedsSignIn,
                             static_cast<std::uint64_t>(static_cast<std::int64_t>(tournamentId))))
        g_QNGUIManager->ShowTournamentStartedAlert(queued);
}

void _QNEngineServices::HideBusyOverlay()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HideBusyOverlay();
}

void _QNEngineServices::ShowNewVersionAlert(bool required)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowNewVersionAlert(required);
}

void _QNEngineServices::SetConnectionState(int level)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->SetConnectionState(level);
}

void _QNEngineServices::ShowServerError(int kind)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowServerError(kind);
}

void _QNEngineServices::CloseEverythingOnDisconnect()
{
    if (g_QNGUIManager == nullptr)
        return;
    g_QNGUIManager->HideChat();
    g_QNGUIManager->ClosePresenter();
    g_QNGUIManager->HideBusyOverlay();
    g_QNGUIManager->SetConnectionState(0);
    g_QNGUIManager->ClearAlerts();
    g_QNGUIManager->DestroyPopover();
    g_QNGUIManager->DestroyWindow(kWindowAll);
}

void _QNEngineServices::ShowBusyOverlay(float seconds)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowBusyOverlay(nullptr, nullptr, seconds);
}

void _QNEngineServices::ShowMessageAlert(const _QNAlertRequest& alert)
{
    // Title and button are keys; the text comes looked up and cut by the handler.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowMessageAlert(LookupText(alert.title.c_str()), alert.text.c_str(),
                                         LookupText(alert.button.c_str()), nullptr, nullptr,
                                         static_cast<std::uint32_t>(alert.flags), alert.screenKind);
}

void _QNEngineServices::ShowNotEnoughMoneyAlert(const std::string& text, int screenKind)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowNotEnoughMoneyAlert(text.c_str(), screenKind);
}

void _QNEngineServices::ShowUnconfirmedAccountAlert()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowUnconfirmedAccountAlert();
}

void _QNEngineServices::ShowToast(const std::string& text, const _QNColour& colour)
{
    // Both objects are needed: the manager shows the toast, and the GUI gives the screen size for
    // its centre, for example (960, 540) on a 1920 by 1080 screen.
    if (g_QNGUIManager == nullptr || g_QNGUI == nullptr)
        return;
    g_QNGUIManager->ShowToast(text.c_str(), true, g_QNGUI->GetScreenWidth() / 2.0f, g_QNGUI->GetScreenHeight() / 2.0f,
                              5.0f, float(colour[0]), float(colour[1]), float(colour[2]), float(colour[3]));
}

void _QNEngineServices::ShowNotification(const _QNNotificationRequest& request)
{
    if (g_QNGUIManager == nullptr)
        return;
    // Only a pulsing banner gets a callback; others pass null. The callback does nothing when
    // invoked.
    _QNCallback* countdown = request.pulsing ? new CountdownEnd() : nullptr;
    _QNTimerBox* box = g_QNGUIManager->ShowNotification(request.text.c_str(), request.flags, countdown, request.seconds);
    // The manager may give back no box, and then there is nothing to colour or animate.
    if (box == nullptr)
        return;
    if (request.coloured)
        box->SetColor(float(request.colour[0]), float(request.colour[1]), float(request.colour[2]),
                      float(request.colour[3]));
    if (!request.pulsing)
        return;
    const _QNPulseRequest& p = request.pulse;
    // The pulse belongs to the box, and its settings are copied value by value, so the request
    // needn't outlive this call.
    _QNGUIPulseAnimation* pulse = box->Pulse();
    pulse->_pulsesPerGroup = p.pulsesPerGroup;
    pulse->_period = p.period;
    pulse->_pause = p.pause;
    pulse->_groupPause = p.groupPause;
    pulse->_scaleAmplitude[0] = p.scaleAmplitude[0];
    pulse->_scaleAmplitude[1] = p.scaleAmplitude[1];
    pulse->_colorAmplitude = p.colourAmplitude;
    for (int i = 0; i < 4; ++i)
        pulse->_tint[i] = p.tint[i];
    pulse->_pulseScale = p.scale;
    pulse->_pulseAlpha = p.alpha;
    pulse->_pulseTint = p.tinted;
    pulse->_pulseBrightness = p.brightness;
}

void _QNEngineServices::DestroyNotifications()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->DestroyNotifications();
}

bool _QNEngineServices::HasGUIManager()
{
    return g_QNGUIManager != nullptr;
}

int _QNEngineServices::GetCurrentScreenKind()
{
    return g_QNGUIManager != nullptr ? g_QNGUIManager->_currentKind : -1;
}

void _QNEngineServices::SwitchScreen(int kind)
{
    // A kind that came off the wire is checked here: the manager takes only screen kinds.
    if (g_QNGUIManager != nullptr && _QNGUIManager::IsScreenKind(kind))
        g_QNGUIManager->SwitchScreen(kind);
}

bool _QNEngineServices::IsWindowOpen(int type)
{
    return g_QNGUIManager != nullptr && g_QNGUIManager->IsWindowOpen(type);
}

void _QNEngineServices::OpenWindow(int type, std::unique_ptr<_QNNetworkPacket> packet)
{
    // Ownership passes to the manager with the release. Without a manager the packet stays in the
    // unique_ptr and is freed on return.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->OpenWindow(type, packet.release());
}

void _QNEngineServices::CloseWindow(int type)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->CloseWindow(type);
}

void _QNEngineServices::BuyProduct(int32_t productNumber)
{
    if (g_QNStoreProcessor != nullptr)
        g_QNStoreProcessor->Buy(g_QNStoreProcessor->FindProductById(productNumber));
}

void _QNEngineServices::ResetStoreServerData()
{
    if (g_QNStoreProcessor != nullptr)
        g_QNStoreProcessor->ResetServerData();
}

void _QNEngineServices::SetServerTime(double seconds)
{
    if (g_QNServerManager != nullptr)
        g_QNServerManager->SetServerTime(float(seconds));
}

void _QNEngineServices::SendInvitationKeys()
{
    if (g_QNSharingManager != nullptr)
        g_QNSharingManager->SendKeys();
}

void _QNEngineServices::ResendTransactions()
{
    if (g_QNServerManager != nullptr)
        g_QNServerManager->ResendTransactions();
}

void _QNEngineServices::ClearSignals()
{
    if (g_QNServerManager != nullptr)
        g_QNServerManager->ClearSignals();
}

void _QNEngineServices::OpenReplay(int mode, const std::string& path)
{
    // The current game is not broken off: the menu opens the replay once it has ended.
    if (g_QNGame != nullptr) {
        // PostPayloadIntent puts the mode in word 0 and the path in word 1. The path is copied
        // here, so the caller's string may be gone by the time the menu acts on it.
        _QNIntentRequest intent;
        intent.code = static_cast<int32_t>(kIntentReplay | kIntentForMenu);
        intent.numbers.push_back(mode);
        intent.texts.push_back(path);
        PostPayloadIntent(std::move(intent));
        return;
    }
    // Logs why when the record cannot be read; no game is left behind then.
    ::OpenReplay(mode, path, 0.0f);
}

void _QNEngineServices::PlaySound(const char* name)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

void _QNEngineServices::StoreLastOnlineMatch(std::unique_ptr<_QNNetworkPacket> record)
{
    // Without a store the record is simply freed on return. With one it is written out at once by
    // the Save that follows, so it doesn't wait for a later save.
    if (g_QNStatisticsStore == nullptr)
        return;
    g_QNStatisticsStore->SetLastOnlineMatch(std::move(record));
    g_QNStatisticsStore->Save();
}

bool _QNEngineServices::IsStatisticsWindowOpen()
{
    return g_QNGUIManager != nullptr && g_QNGUIManager->GetStatistics() != nullptr;
}

void _QNEngineServices::ResetStatisticsWindow()
{
    // Only the online window keeps server data; a local or preview window has nothing to forget.
    auto* online = g_QNGUIManager != nullptr ? dynamic_cast<_QNInternetStatistics*>(g_QNGUIManager->GetStatistics()) : nullptr;
    if (online == nullptr)
        return;
    online->HideBusy();
    online->ClearCache();
    online->ShowMainTab();
}

// ---- sign-in ----

bool _QNEngineServices::IsAuthorizationShown()
{
    return g_QNGUIManager != nullptr && g_QNGUIManager->IsAuthorizationShown();
}

void _QNEngineServices::LogOutOfSocialNetworks()
{
    if (g_QNSocialNetworkManager != nullptr)
        g_QNSocialNetworkManager->LogOutAll();
}

void _QNEngineServices::PostRegistrationCandidates(int32_t status, const std::vector<_QNLoginCandidate>& players)
{
    // The players live for the post; the registration window keeps copies.
    std::vector<std::unique_ptr<_QNOnlinePlayer>> list;
    for (const _QNLoginCandidate& candidate : players) {
        auto player = std::make_unique<_QNOnlinePlayer>();
        player->SetId(candidate.id);
        player->SetName(candidate.name.c_str());
        player->SetColor(candidate.colour);
        player->SetPhoto(candidate.photo.c_str());
        list.push_back(std::move(player));
    }
    if (g_QNEventBus == nullptr)
        return;
    // The type behind the event's pointer depends on the status. Status 5 passes a single player,
    // the first, or null when there are no candidates. Other statuses pass the vector of
    // unique_ptr, which may be empty but is never null.
    if (status == 5)
        g_QNEventBus->Post(kEventDisconnected, list.empty() ? nullptr : list.front().get());
    else
        g_QNEventBus->Post(kEventDisconnected, &list);
}

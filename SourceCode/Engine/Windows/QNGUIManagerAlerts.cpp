// The GUI manager's alert queue and its ready-made alerts.
#include "QNGUIManager.h"

#include "LinkOpener.h"
#include "QNAlertServices.h"
#include "QNBaseAlert.h"
#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNIntent.h"
#include "QNLog.h"
#include "QNMediaAlert.h"
#include "QNMessageAlert.h"
#include "QNMessageAlertObject.h"
#include "QNNetworkClient.h"
#include "QNSoundManager.h"
#include "QNText.h"

#include <algorithm>
#include <map>

namespace {

// The view classes registered by the features, by flag bit.
std::map<std::uint64_t, _QNGUIManager::AlertViewFactory>& ViewFactories()
{
    // Built on the first call, so a feature can register its view even while other static objects
    // are still being initialised.
    static std::map<std::uint64_t, _QNGUIManager::AlertViewFactory> factories;
    return factories;
}

_QNGUIManager::StoreLinkSource s_storeLink = nullptr;

// The order in which the flag bits choose the view class; none of them gives the media alert.
constexpr std::uint64_t kViewBits[] = {kAlertMessage, kAlertVoting,       kAlertDoubling,  kAlertChest,
                                       kAlertBegging, kAlertInviteFriend, kAlertSuspension};

constexpr int kPacketInvitationAnswer = 122;
constexpr std::size_t kMaxFormatted = 255;
constexpr std::int64_t kVoteLater = 604800;        // 7 days
constexpr std::int64_t kVoteAfterMail = 2419200;   // 28 days
constexpr std::int64_t kPlayOnlineLater = 259200;  // 3 days

bool SignedIn()
{
    return g_QNNetworkClient && g_QNNetworkClient->HasSession();
}

// The pointer must have been a _QNGUIComponent* when it became void*, because the cast back checks
// nothing. A null button gives -1, so handlers can compare tags without testing the pointer
// themselves.
int TagOf(void* button)
{
    return button ? static_cast<_QNGUIComponent*>(button)->_tag : -1;
}

void PlaySound(const char* name)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

void SaveOptions()
{
    if (g_QNConfig && !g_QNConfig->Save())
        _QNLog::Instance().Write(_QNLog::Error, "The options could not be saved");
}

std::string Cut(std::string text)
{
    if (text.size() > kMaxFormatted)
    {
        // Not inside a UTF-8 sequence.
        std::size_t end = kMaxFormatted;
        // text[end] is the first byte to be dropped. While it is a continuation byte, the cut
        // moves back to the start of that character, which then goes as a whole: with a three-byte
        // character at bytes 254 to 256, byte 255 is a continuation, so the text ends after 254
        // bytes.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

// The word holds a string's address as an integer. The result is borrowed, not copied, so it is
// used while the intent is still alive.
const char* WordText(const _QNIntent* intent, int word, const char* fallback)
{
    const char* text = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(intent->_words[word]));
    return text ? text : fallback;
}

// The invitation and tournament alerts: they ask about a queued intent, kept as user data. The id
// their answer sends is copied, as the intent may be gone by then.
_QNBaseAlertObject* IntentAlert(_QNIntent* intent, const char* text, const char* yes, std::uint64_t kind,
                                _QNCallback* answer)
{
    auto* model = new _QNMessageAlertObject();
    model->SetText(text);
    model->SetTitle(LookupText("AlertInvation"))
        ->SetLeftButtonText(LookupText("Cancel"))
        ->SetRightButtonText(LookupText(yes))
        ->SetCallback(answer)
        ->SetUserData(intent);
    model->SetId(static_cast<std::int32_t>(intent->_words[0]));
    // None of these is a view bit, so ShowNextAlert builds a media alert. The kind is part of the
    // flags that kAlertUnique compares, so a waiting invitation does not block a tournament alert,
    // but a second invitation is refused.
    model->AddFlags(kind | kAlertPicture1 | kAlertUnique | kAlertPushedAway | kAlertLargeWindow);
    return model;
}

}  // namespace

// A null factory unregisters the flag. ShowNextAlert looks up just the bits in kViewBits other
// than kAlertMessage, so a factory under a different flag has no effect.
void _QNGUIManager::SetAlertViewFactory(std::uint64_t flag, AlertViewFactory factory)
{
    if (factory)
        ViewFactories()[flag] = factory;
    else
        ViewFactories().erase(flag);
}

void _QNGUIManager::SetStoreLinkSource(StoreLinkSource source)
{
    s_storeLink = source;
}

// Takes ownership of the model in every case, and the caller must not use it afterwards: it may
// already be deleted as a duplicate or dropped for want of a view. Returns 1 when the model was
// queued, even if it has to wait, and 0 when it was null or a duplicate.
int _QNGUIManager::EnqueueAlert(_QNBaseAlertObject* model)
{
    if (!model)
        return 0;
    if (model->HasFlag(kAlertUnique))
    {
        // Two alerts count as the same when their whole flag sets are equal; text, title and
        // screen kind are ignored. Both the shown alert and the waiting ones are compared.
        const std::uint64_t flags = model->GetFlags();
        bool duplicate = _alert && _alert->GetModel() && _alert->GetModel()->GetFlags() == flags;
        for (const _QNBaseAlertObject* queued : _alertQueue)
            duplicate |= queued->GetFlags() == flags;
        if (duplicate)
        {
            delete model;
            return 0;
        }
    }
    _alertQueue.push_back(model);
    ShowNextAlert();
    return 1;
}

int _QNGUIManager::ShowMessageAlert(const char* title, const char* text, const char* left, const char* right,
                                    _QNCallback* callback, std::uint64_t flags, int screenKind)
{
    // A size given by the caller wins. Otherwise the length in characters decides: 120 still gets
    // the small window, 121 the large one, and a null text counts as empty.
    if (!(flags & (kAlertSmallWindow | kAlertLargeWindow)))
        flags |= Utf8Length(text ? text : "") <= 120 ? kAlertSmallWindow : kAlertLargeWindow;
    auto* model = new _QNMessageAlertObject();
    model->SetText(text);
    model->SetTitle(title)->SetLeftButtonText(left)->SetRightButtonText(right)->SetCallback(callback);
    model->SetScreenKind(screenKind);
    // kAlertUnique is not added here, so identical messages queue up one behind the other unless
    // the caller passes that flag.
    model->AddFlags(flags | kAlertMessage);
    return EnqueueAlert(model);
}

void _QNGUIManager::ShowNextAlert()
{
    // The models stay queued during a screen switch and on the launch screen, so this has to be
    // called again afterwards for them to appear.
    if (_switching || _currentKind == kScreenLaunch)
        return;
    if (_alert)
    {
        // A pushed-away alert gives way to whatever triggered this call, and other alerts stay
        // until answered. Nothing new is built here in either case: RemoveAlert calls this
        // function again once the slot is free.
        if (_alert->GetModel() && _alert->GetModel()->HasFlag(kAlertPushedAway))
            _alert->Dismiss();
        return;
    }
    // Goes round again only when a model produced no view, so one unusable alert does not hold up
    // those behind it.
    while (!_alert)
    {
        // Takes the oldest model that fits the current screen or has no screen of its own. If the
        // first waits for another screen and the second is for this one, the second is shown and
        // the first keeps its place.
        auto it = std::find_if(_alertQueue.begin(), _alertQueue.end(), [this](const _QNBaseAlertObject* model) {
            return model->GetScreenKind() == kScreenNone || model->GetScreenKind() == _currentKind;
        });
        if (it == _alertQueue.end())
            return;
        _QNBaseAlertObject* model = *it;
        // Taken out before the view is built, so a nested call cannot pick the same model twice.
        _alertQueue.erase(it);
        if (g_QNGUI)
            g_QNGUI->DropFocus();
        std::uint64_t viewBit = 0;
        // The first match in kViewBits decides: a model with both kAlertMessage and kAlertVoting
        // becomes a message alert.
        for (std::uint64_t bit : kViewBits)
            if (model->HasFlag(bit))
            {
                viewBit = bit;
                break;
            }
        _QNBaseAlert* alert = nullptr;
        if (viewBit == kAlertMessage)
            alert = new _QNMessageAlert(model);
        else if (viewBit == 0)
            alert = new _QNMediaAlert(model);
        else if (AlertViewFactory factory = ViewFactories()[viewBit])
            alert = factory(model);
        else
        {
            // Shown as another class it would lack the buttons its answer expects.
            _QNLog::Instance().WriteFormat(_QNLog::Error, "No alert view is registered for flag 0x%llx; alert dropped",
                                           static_cast<unsigned long long>(viewBit));
            delete model;
            continue;
        }
        if (!alert)
            continue;
        // Set before BuildUI and Show, so an alert queued from within them finds the slot taken
        // instead of opening a second window.
        _alert = alert;
        alert->BuildUI();
        alert->Show();
        if (g_QNEventBus)
            g_QNEventBus->Post(kEventAlertShown, nullptr);
    }
}

// Does not clear _alert itself; the slot is emptied in DeleteShownAlert, normally by way of
// RemoveAlert.
void _QNGUIManager::CloseCurrentAlert()
{
    if (!_alert)
        return;
    if (_alert->GetModel() && _alert->GetModel()->HasFlag(kAlertPushedAway))
        _alert->Dismiss();
    else
        _alert->Close();
}

void _QNGUIManager::RemoveAlert(_QNBaseAlert* alert)
{
    // A view that is no longer the current one is just deleted, without touching the queue. A null
    // argument stands for the current alert and takes the path below, which also brings up the
    // next one.
    if (alert && alert != _alert)
    {
        alert->RemoveFromParent();
        delete alert;
        return;
    }
    DeleteShownAlert();
    ShowNextAlert();
}

void _QNGUIManager::DeleteShownAlert()
{
    _QNBaseAlert* shown = _alert;
    // The slot is emptied before the view is destroyed, so code reached from its destructor does
    // not find a half-deleted alert in _alert.
    _alert = nullptr;
    if (!shown)
        return;
    shown->RemoveFromParent();
    delete shown;
}

void _QNGUIManager::ClearAlerts()
{
    std::deque<_QNBaseAlertObject*> queue;
    // Swapped into a local deque, so the loop is not disturbed if deleting a model changes
    // _alertQueue. Unlike RemoveAlert, this does not go on to show another alert.
    queue.swap(_alertQueue);
    for (_QNBaseAlertObject* model : queue)
        delete model;
    DeleteShownAlert();
}

// ---- ready-made alerts ----

void _QNGUIManager::ShowServerError(int kind)
{
    // Indexed by the error kind, so the order must follow the kServerError values, with
    // kServerErrorAccountSuspended as the last entry.
    static const char* const kTexts[] = {"ErrorWebText", "SessionTimeout", "SessionOut",
                                         "ServerError",  "ServerConnectionBroken", "ServerAccountSuspended"};
    if (kind < 0 || kind > kServerErrorAccountSuspended)
        return;
    const char* text = LookupText(kTexts[kind]);
    // A local game is not interrupted by a modal server error.
    if (AlertServices().IsLocalGameRunning())
    {
        // Passed as unique, so a repeated error brings back the toast already on screen instead of
        // adding another.
        if (g_QNGUI)
            ShowToast(text, true, g_QNGUI->GetScreenWidth() / 2.0f, g_QNGUI->GetScreenHeight() / 2.0f, 5.0f, 255, 255,
                      255, 255);
        return;
    }
    PlaySound("request");
    // Makes room for the error. Alerts already waiting for this screen still come before it, since
    // the model joins the end of the queue.
    CloseCurrentAlert();
    const char* title = LookupText(kind == kServerErrorSessionOut ? "AlertAttention" : "AlertError");
    auto* model = new _QNMessageAlertObject();
    model->SetText(text);
    model->SetTitle(title)
        ->SetLeftButtonText(LookupText("OK"))
        ->SetCallback(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnServerErrorAnswer));
    model->AddFlags(kAlertSmallWindow | kAlertMessage);
    EnqueueAlert(model);
}

void _QNGUIManager::OnServerErrorAnswer(void*)
{
    // Checked when the alert is answered, not when it was queued: by then the player may have
    // signed in or started a local game, and neither should be sent to the sign-in page.
    if (AlertServices().IsLocalGameRunning() || _currentKind == kScreenLaunch || SignedIn())
        return;
    PostIntent(new _QNIntent(kIntentSignInPage | kIntentForMenu));
}

void _QNGUIManager::ShowVoteAlert()
{
    auto* model = new _QNBaseAlertObject();
    model->SetTitle(LookupText("AlertVote"))->SetLeftButtonText(LookupText("Cancel"))->SetScreenKind(kScreenMenu);
    // kAlertVoting has no built-in view: unless a factory is registered for it, ShowNextAlert logs
    // an error and drops the alert.
    model->AddFlags(kAlertVoting | kAlertUnique | kAlertLargeWindow);
    EnqueueAlert(model);
}

void _QNGUIManager::ShowFeedbackAlert()
{
    ShowMessageAlert(LookupText("AlertFeedback"), LookupText("NegativeVoteMessage"), LookupText("Cancel"),
                     LookupText("EmailUs"), new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnFeedbackAnswer),
                     kAlertLargeWindow);
}

void _QNGUIManager::OnFeedbackAnswer(void* button)
{
    const bool mail = TagOf(button) == _QNBaseAlert::kRightTag;
    if (mail)
        OpenUrl(LookupText("TechSupport"));
    if (g_QNConfig)
    {
        // Any answer but the right button, including none, asks again after 7 days; opening the
        // mail link puts it off for 28.
        g_QNConfig->SetNextVoteTime(CurrentTime() + (mail ? kVoteAfterMail : kVoteLater));
        SaveOptions();
    }
}

void _QNGUIManager::ShowPlayOnlineOffer()
{
    if (g_QNConfig)
    {
        // Stored before the alert is queued, so the three days run from the offer itself, whether
        // it is accepted, refused or dropped as a duplicate.
        g_QNConfig->SetNextPlayOnlineOfferTime(CurrentTime() + kPlayOnlineLater);
        SaveOptions();
    }
    auto* model = new _QNMessageAlertObject();
    model->SetText(LookupText("RequestPlayOnline"));
    model->SetTitle(LookupText("AlertOffer"))
        ->SetLeftButtonText(LookupText("Cancel"))
        ->SetRightButtonText(LookupText("GoTournament"))
        ->SetCallback(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnPlayOnlineAnswer))
        ->SetScreenKind(kScreenMenu);
    model->AddFlags(kAlertPicture1 | kAlertUnique | kAlertLargeWindow);
    EnqueueAlert(model);
}

void _QNGUIManager::OnPlayOnlineAnswer(void* button)
{
    if (TagOf(button) != _QNBaseAlert::kRightTag)
        return;
    if (g_QNConfig)
    {
        // Set before the switch, so the tab is already chosen when the menu opens.
        g_QNConfig->SetLobbyTab(0);
        SaveOptions();
    }
    SwitchScreen(kScreenMenu);
}

void _QNGUIManager::ShowNotEnoughMoneyAlert(const char* text, int screenKind)
{
    auto* model = new _QNMessageAlertObject();
    model->SetText(text);
    model->SetTitle(LookupText("AlertDeficitMoney"))
        ->SetCallback(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnNotEnoughMoneyAnswer))
        ->SetScreenKind(screenKind);
    // The buttons and their tags 1 and 2 come from the view registered for kAlertBegging, as no
    // button text is set here. While one such alert is shown or waiting, a second is dropped even
    // if its text differs.
    model->AddFlags(kAlertBegging | kAlertUnique | kAlertLargeWindow);
    EnqueueAlert(model);
}

void _QNGUIManager::ShowCannotDonateMoneyAlert()
{
    ShowNotEnoughMoneyAlert(LookupText("ImpossibleDonateMoney"), kScreenNone);
}

void _QNGUIManager::OnNotEnoughMoneyAnswer(void* button)
{
    const int tag = TagOf(button);
    if (tag == 2)
        PostIntent(new _QNIntent(kIntentFreeCoins | kIntentRewardedVideo | kIntentShop | kIntentNeedsSignIn));
    else if (tag == 1)
        PostIntent(new _QNIntent(kIntentGold | kIntentShop | kIntentNeedsSignIn));
}

void _QNGUIManager::ShowErrorAlert(const char* formatKey, int value)
{
    // The format comes from the packs: filled only when it takes exactly this integer.
    const char* format = LookupText(formatKey);
    std::optional<std::string> filled = _QNCheckedFormat::Fill(format, {value});
    // The filled text is itself a lookup key: a format "Error%d" with the value 5 would look up
    // "Error5". If the format does not take exactly one integer, it is used as the key unfilled.
    const std::string key = Cut(filled ? *filled : std::string(format ? format : ""));
    ShowMessageAlert(LookupText("AlertError"), LookupText(key.c_str()), LookupText("OK"), nullptr, nullptr, 0);
}

void _QNGUIManager::ShowNewVersionAlert(bool required)
{
    // A required update differs only in its text; Cancel is offered either way.
    ShowMessageAlert(LookupText("AlertNewVersion"), LookupText(required ? "RequiredNewVersion" : "AvailableNewVersion"),
                     LookupText("Cancel"), LookupText("Update"),
                     new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnNewVersionAnswer), 0);
}

void _QNGUIManager::OnNewVersionAnswer(void* button)
{
    if (TagOf(button) == _QNBaseAlert::kRightTag)
        OpenStorePage();
}

void _QNGUIManager::OpenStorePage()
{
    if (s_storeLink)
        OpenUrl(s_storeLink());
}

// Owns the callback from the start: it is deleted here when no alert is made and handed to the
// alert otherwise. Returns 1 only for signed-in levels 0 to 3, and only while _timeLimitShown is
// still false.
int _QNGUIManager::ShowTimeLimitAlert(_QNCallback* callback)
{
    const int level = AlertServices().GetSignedInLevel();
    if (level < 0 || level > 3 || _timeLimitShown)
    {
        delete callback;
        return 0;
    }
    _timeLimitShown = true;
    PlaySound("request");
    ShowMessageAlert(LookupText("AlertWarning"), LookupText("TimeLimitAlertDescription"), LookupText("Cancel"),
                     LookupText("Yes"), callback, 0);
    return 1;
}

// Compares addresses without reading the intent, so it may be asked about a pointer whose intent
// is already gone. The answer handlers call it before they touch the intent kept in their alert.
bool _QNGUIManager::IsIntentQueued(const _QNIntent* intent) const
{
    return intent && (std::find(_intents.begin(), _intents.end(), intent) != _intents.end() ||
                      std::find(_kept.begin(), _kept.end(), intent) != _kept.end());
}

void _QNGUIManager::ShowInvitationAlert(_QNIntent* intent)
{
    if (!intent)
        return;
    // A non-zero word 4 selects the text for an invitation with money. Words 1 and 2 hold the two
    // strings, word 3 the match length and word 0 the id sent back with the answer.
    const char* key = intent->_words[4] != 0 ? "InviteFriendForMoney" : "InviteFriend";
    // The match length is the count the text's noun follows.
    const long long length = static_cast<std::int32_t>(intent->_words[3]);
    const char* format = LookupCountText(key, length);
    // The arguments follow the order of the placeholders. If the format does not match them, it is
    // shown unfilled rather than with wrong values.
    std::optional<std::string> text =
        _QNCheckedFormat::Fill(format, {WordText(intent, 1, "Unnamed"), WordText(intent, 2, "Unstyled"), length,
                                        static_cast<long long>(static_cast<std::int32_t>(intent->_words[4]))});
    _QNBaseAlertObject* model =
        IntentAlert(intent, Cut(text ? *text : std::string(format)).c_str(), "Yes", kAlertInvitation,
                    new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnInvitationAnswer));
    // A duplicate returns 0 and stays silent.
    if (EnqueueAlert(model))
        PlaySound("request");
}

void _QNGUIManager::OnInvitationAnswer(void* button)
{
    // The id and the intent are read from the shown alert, so this has to run while that alert is
    // still current.
    if (!_alert || !_alert->GetModel())
        return;
    const _QNBaseAlertObject* model = _alert->GetModel();
    const bool yes = TagOf(button) == _QNBaseAlert::kRightTag;
    if (yes)
        AlertServices().SaveMatch();
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(64);
        // The reader expects the id first, then the answer. A refusal is sent as well.
        packet->WriteInt(static_cast<std::int32_t>(model->GetId()));
        packet->WriteBool(yes);
        g_QNNetworkClient->Send(kPacketInvitationAnswer, packet);
    }
    auto* intent = static_cast<_QNIntent*>(model->GetUserData());
    if (IsIntentQueued(intent))
        intent->Consume();
    DispatchIntents();
}

void _QNGUIManager::ShowTournamentStartedAlert(_QNIntent* intent)
{
    if (!intent)
        return;
    _QNBaseAlertObject* model =
        IntentAlert(intent, LookupText("TournamentGameStarted"), "GoTournament", kAlertTournament,
                    new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnTournamentAnswer));
    EnqueueAlert(model);
}

void _QNGUIManager::OnTournamentAnswer(void* button)
{
    if (!_alert || !_alert->GetModel())
        return;
    _QNBaseAlertObject* model = _alert->GetModel();
    auto* intent = static_cast<_QNIntent*>(model->GetUserData());
    const bool queued = IsIntentQueued(intent);
    if (TagOf(button) == _QNBaseAlert::kRightTag)
    {
        // Accepting leaves the intent in its queue and only clears its ask-first flag, so
        // DispatchIntents below meets it without that mark. Refusing consumes it.
        if (queued)
            intent->SetFlag(kIntentAskFirst, false);
        if (_currentKind != kScreenMenu)
        {
            // The switch this answer causes must not answer it a second time.
            model->SetFlag(kAlertPushedAway, false);
            auto* tournaments = new _QNIntent(kIntentTournaments | kIntentForMenu | kIntentNeedsSignIn);
            // Off the menu a second intent carries the id to the tournaments. It uses the copy in
            // the model, so it works even when the original intent is no longer queued.
            tournaments->_words[0] = static_cast<std::uint64_t>(model->GetId());
            PostIntent(tournaments);
            AlertServices().SaveMatch();
        }
    }
    else if (queued)
        intent->Consume();
    DispatchIntents();
}

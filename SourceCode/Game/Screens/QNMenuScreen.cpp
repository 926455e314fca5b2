/*
 * Drives the main menu as a state machine: SetState slides the play button, button row and chat
 * button in or out, opens or leaves the lobby, and zooms the screen for the sign-in panel. Taps,
 * keys, bus events and navigation intents arrive in their own handlers, which change the state
 * instead of moving components themselves. BuildUI has to run first, because those handlers use
 * the buttons and the lobby without null checks. A feature that needs an account goes through
 * AskForSignIn, whose intent comes back to HandleIntent and selects the sign-in state. Server
 * requests take a separate path: OnServerRequest shows them, and the player's answer ends in
 * ConfirmServerRequest.
 */
#include "QNMenuScreen.h"

#include "QNAdvertisement.h"
#include "QNBackground.h"
#include "QNCallback.h"
#include "QNChatButton.h"
#include "QNCommunicationManager.h"
#include "QNChest.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNGame.h"
#include "QNGameMode.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNLobby.h"
#include "QNMeetsViewer.h"
#include "QNMenuButtonSet.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPlayButton.h"
#include "QNRequestSignal.h"
#include "QNScreensCommon.h"
#include "QNServerManager.h"
#include "QNSoundManager.h"

#include <memory>
#include <vector>

using screens::ByDevice;
using screens::IsSignedIn;

namespace {

// The GUI manager's alert queue, the pressed button's tag as the answer.
class QueuedAlerts final : public _QNMenuAlerts
{
public:
    void ShowMessage(const char* title, const char* text, const char* left, const char* right, int flags,
                     std::function<void(int button)> answer) override
    {
        // Without a GUI manager the message is dropped and the answer never runs, so callers must
        // not count on being answered.
        if (g_QNGUIManager)
            g_QNGUIManager->ShowMessageAlert(title, text, left, right, new Answer(std::move(answer)),
                                             static_cast<std::uint64_t>(flags));
    }
    void Clear() override
    {
        if (g_QNGUIManager)
            g_QNGUIManager->ClearAlerts();
    }

private:
    class Answer final : public _QNCallback
    {
    public:
        explicit Answer(std::function<void(int)> answer) : _answer(std::move(answer)) {}
        void Invoke(void* button) override
        {
            // A null button reads as 0, the same value as the left button. The test on _answer
            // matters because calling an empty std::function throws.
            if (_answer)
                _answer(button ? static_cast<_QNGUIComponent*>(button)->_tag : 0);
        }
        void* GetTarget() const override { return nullptr; }

    private:
        std::function<void(int)> _answer;
    };
};

QueuedAlerts s_queuedAlerts;
_QNMenuSignIn* s_authorization = nullptr;
// Stays non-null, since SetAlerts turns null back into the queue; the menu therefore calls it
// without checking.
_QNMenuAlerts* s_alerts = &s_queuedAlerts;

// What the menu does when the full-screen window it made room for closes: back to a state.
class StateAction final : public _QNCallback
{
public:
    explicit StateAction(int state) : _state(state) {}
    void Invoke(void*) override
    {
        // Holds a state number, not a menu pointer: the menu is looked up when the window closes,
        // and nothing happens if another screen is current by then.
        if (_QNMenuScreen* menu = GetMenuScreen())
            menu->SetState(_state);
    }
    void* GetTarget() const override { return nullptr; }

private:
    int _state;
};

bool SignedInAndConnected()
{
    return IsSignedIn() && g_QNNetworkClient->_connected;
}

// The interrupted match of the lobby page: page 4 plays two on one device.
int SavedMatchKind()
{
    return _QNLobby::CurrentPage() == _QNLobby::kTwoPlayers ? 1 : 0;
}

// A page action that runs a plain function: the gift page's confirmation.
class PlainCallback : public _QNCallback
{
public:
    explicit PlainCallback(void (*function)()) : _function(function) {}
    void Invoke(void*) override { _function(); }
    void* GetTarget() const override { return nullptr; }

private:
    void (*_function)();
};

}  // namespace

_QNMenuScreen* GetMenuScreen()
{
    // The kind is compared before the screen is fetched, and the cast still gives null if the
    // object is of another type. Callbacks that may outlive the menu go through here instead of
    // keeping a pointer.
    if (!g_QNGUIManager || g_QNGUIManager->_currentKind != kScreenMenu)
        return nullptr;
    return dynamic_cast<_QNMenuScreen*>(g_QNGUIManager->GetScreen());
}

void _QNMenuScreen::SetAuthorization(_QNMenuSignIn* authorization)
{
    s_authorization = authorization;
}

_QNMenuSignIn* _QNMenuScreen::GetAuthorization()
{
    return s_authorization;
}

void _QNMenuScreen::SetAlerts(_QNMenuAlerts* alerts)
{
    s_alerts = alerts ? alerts : &s_queuedAlerts;
}

_QNMenuScreen::_QNMenuScreen() = default;

_QNMenuScreen::~_QNMenuScreen()
{
    if (_lobby)
    {
        // The lobby is deleted by hand because a closed lobby has no parent to do it. Detaching it
        // first keeps the parent from holding a pointer to a deleted child.
        _lobby->RemoveFromParent();
        delete _lobby;
        _lobby = nullptr;
    }
    // The subscriptions hold a raw pointer to this screen, so they must be gone before it is. The
    // list has to match the subscriptions in BuildUI and the same list in OnReplace; an event
    // added there belongs in all three.
    if (g_QNEventBus)
        for (int event : {kEventOptionsChanged, kEventAwaitingMatchOpened, kEventStatisticsOpening, kEventLoggedIn,
                          kEventDisconnected, kEventPlayOffline})
            g_QNEventBus->Unsubscribe(event, this);
    ListenToRequests(false);
}

// Adding wraps this screen in a callback, while removing names the screen itself, so the callback
// need not be stored. It does nothing without a server manager.
void _QNMenuScreen::ListenToRequests(bool listen)
{
    if (!g_QNServerManager)
        return;
    if (listen)
        g_QNServerManager->AddSignalListener(
            _QNBaseSignal::kSignalRequest,
            new _QNDefaultCallback<_QNMenuScreen>(this, &_QNMenuScreen::OnServerRequest));
    else
        g_QNServerManager->RemoveSignalListener(_QNBaseSignal::kSignalRequest, this);
}

void _QNMenuScreen::BuildUI()
{
    _QNBaseScreen::BuildUI();
    auto* background = new _QNBackground();
    AddSubview(background);
    background->FillParent();

    _playButton = new _QNPlayButton(new _QNDefaultTouchCallback<_QNMenuScreen>(this, &_QNMenuScreen::OnPlayButton));
    AddSubview(_playButton);
    // Parked one button height above the top edge and invisible, so that the first SetState(kMenu)
    // has somewhere to slide it in from. The button row below starts the same way.
    _playButton->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, -_playButton->GetHeight());
    _playButton->_visible = false;

    _meetsViewer = new _QNMeetsViewer();
    // Placed relative to the play button, which must therefore already be a child.
    InsertSubviewBefore(_meetsViewer, _playButton);

    _buttonSet = new _QNMenuButtonSet();
    AddSubview(_buttonSet);
    _buttonSet->SetPosition(_QNMenuButtonSet::kRightRoom, -_buttonSet->GetHeight());
    _buttonSet->_visible = false;
    _buttonSet->SetSignedIn(IsSignedIn());

    _chatButton = new _QNChatButton();
    _chatButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuScreen>(this, &_QNMenuScreen::OnChatButton));
    _chatButton->SetAlignment(kLayoutRight | kLayoutBottom, ByDevice(15.0f, 2.0f), 0.0f);
    AddSubview(_chatButton);
    _chatButton->SetActive(IsSignedIn());

    // Created detached: SetState adds it when the lobby first opens. It has to exist before the
    // subscriptions below, because several of their handlers ask for its parent.
    _lobby = new _QNLobby();

    if (g_QNEventBus)
    {
        using Callback = _QNDefaultCallback<_QNMenuScreen>;
        g_QNEventBus->Subscribe(kEventOptionsChanged, new Callback(this, &_QNMenuScreen::OnOptionsShown));
        g_QNEventBus->Subscribe(kEventAwaitingMatchOpened, new Callback(this, &_QNMenuScreen::OnAwaitingMatchShown));
        g_QNEventBus->Subscribe(kEventStatisticsOpening, new Callback(this, &_QNMenuScreen::OnStatisticsShown));
        g_QNEventBus->Subscribe(kEventLoggedIn, new Callback(this, &_QNMenuScreen::OnSignedIn));
        g_QNEventBus->Subscribe(kEventDisconnected, new Callback(this, &_QNMenuScreen::OnDisconnected));
        g_QNEventBus->Subscribe(kEventPlayOffline, new Callback(this, &_QNMenuScreen::OnOfflineChosen));
    }
    ListenToRequests(true);
}

bool _QNMenuScreen::OnKeyPress(int keyCode)
{
    if (keyCode == kKeyReturn)
    {
        // Return is reported as handled even when the lobby is already open and nothing changes.
        if (!_lobby->GetParent())
            SetState(kLobby);
        return true;
    }
    if (keyCode == kKeyChat)
        return OnChatButton(nullptr);
    return false;
}

void _QNMenuScreen::SlideIn(_QNGUIComponent* component, float x, float y)
{
    // SlideOut hides its target when the move ends, so a component coming back has to be made
    // visible again before it moves.
    component->_visible = true;
    component->MoveTo(nullptr, x, y, IsAnimated() ? kMoveSeconds : 0.0f);
}

void _QNMenuScreen::SlideOut(_QNGUIComponent* component, float x, float y)
{
    // The component stays visible during the move and is hidden by the animation at its end. The
    // flag goes on the animation MoveTo returns, also when the duration is 0.
    component->MoveTo(nullptr, x, y, IsAnimated() ? kMoveSeconds : 0.0f)->_hideTargetAtEnd = true;
}

// Setting the current state again is allowed: the leaving step is skipped, but the placement below
// is applied once more.
void _QNMenuScreen::SetState(int state)
{
    if (state != _state)
    {
        const int left = _state;
        // Stored before the panel is hidden, so code that Hide calls back into already sees the
        // new state.
        _state = state;
        if (left == kSignIn)
        {
            SetZoomed(false);
            if (s_authorization)
                s_authorization->Hide();
        }
    }
    // A value outside kMenu to kStatisticsShown is stored but moves nothing: SetState(kNone)
    // leaves -1 in _state and the components where they are.
    if (state < kMenu || state > kStatisticsShown)
        return;
    // The menu profile, the chat panel and the statistics window follow the state here with the
    // social features.
    if (state != kAwaitingMatch && g_QNGUIManager)
    {
        // The wait for an opponent is left out of this step because its window is the one that
        // must stay open. Chat is hidden on each other state change, so a caller that wants it
        // open calls ShowChat after SetState.
        g_QNGUIManager->HideChat();
        g_QNGUIManager->CloseAwaitingMatchWindow();
    }
    PlaceChatButton(state);
    if (g_QNGUIManager)
    {
        // The menu profile shows on the menu and in the lobby only.
        if (state == kMenu || state == kLobby)
        {
            g_QNGUIManager->CreateMenuProfile();
            g_QNGUIManager->ShowMenuProfile(true);
        }
        else
            g_QNGUIManager->ShowMenuProfile(false);
    }
    if (state == kMenu)
    {
        SlideIn(_playButton, 0.0f, 10.0f);
        // Lifts the viewer by the play button's height plus its 10 unit gap, less a
        // device-dependent overlap: a button 100 high gives 97 or 85.
        _meetsViewer->SetAlignment(kLayoutBottom | kLayoutCenterX, 0.0f,
                                   _playButton->GetHeight() + 10.0f - ByDevice(13.0f, 25.0f));
        SlideIn(_buttonSet, _QNMenuButtonSet::kRightRoom, 0.0f);
    }
    else
    {
        SlideOut(_playButton, 0.0f, -_playButton->GetHeight());
        SlideOut(_buttonSet, _QNMenuButtonSet::kRightRoom, -_buttonSet->GetHeight());
    }
    _meetsViewer->SetShown(state == kMenu);
    if (state == kLobby)
    {
        // The parent tells whether the lobby is open, so it is added once, while Show runs on each
        // pass through this state.
        if (!_lobby->GetParent())
            AddSubview(_lobby);
        _lobby->Show();
    }
    else if (_lobby->GetParent())
        _lobby->Leave();
    if (state == kSignIn)
    {
        SetZoomed(true);
        if (s_authorization)
            s_authorization->Show();
    }
}

void _QNMenuScreen::PlaceChatButton(int state)
{
    // While waiting for an opponent the button stays where it is: the waiting window deletes its
    // children when it goes, so the button is not lent to it.
    if (state == kAwaitingMatch)
        return;
    // The present margin is passed back as x, so the button moves vertically and keeps the inset
    // BuildUI gave it.
    const float x = _chatButton->GetMarginX();
    _chatButton->BringToFront();
    if (state == kMenu || state == kLobby)
        SlideIn(_chatButton, x, 0.0f);
    else
        SlideOut(_chatButton, x, -2.0f * _chatButton->GetHeight());
}

// Moves and scales the screen itself, so its children follow. Leaving the sign-in state calls this
// with false, which returns the screen to the origin at scale 1.
void _QNMenuScreen::SetZoomed(bool zoomed)
{
    const float seconds = IsAnimated() ? kMoveSeconds : 0.0f;
    if (zoomed)
    {
        MoveTo(nullptr, ByDevice(20.0f, 30.0f), ByDevice(100.0f, 480.0f), seconds)->_p1 = 0.0f;
        ScaleTo(nullptr, kZoomScale, seconds);
    }
    else
    {
        MoveTo(nullptr, 0.0f, 0.0f, seconds)->_p1 = 0.0f;
        ScaleTo(nullptr, 1.0f, seconds);
    }
}

void _QNMenuScreen::OnShow()
{
    // A lobby page numbered below kComputer counts as wanting to be online, and so does the
    // network client's own flag.
    const bool wantsOnline = _QNLobby::CurrentPage() < _QNLobby::kComputer ||
                             (g_QNNetworkClient && g_QNNetworkClient->_onlineWanted);
    // Automatic sign-in needs the setting, no session, an online wish and an existing panel, and
    // is not repeated while the sign-in state is already active.
    if (g_QNConfig && g_QNConfig->_autoLogin && !IsSignedIn() && wantsOnline && _state != kSignIn && s_authorization)
    {
        if (g_QNGUIManager)
            g_QNGUIManager->PostIntent(new _QNIntent(kIntentSignInPage | kIntentForMenu));
        // The intent is carried out at once on the shown menu; without it the menu starts plain.
        if (_state == kSignIn)
            return;
    }
    // Intents are offered before this call and may have chosen a state, such as the open lobby;
    // the plain menu is set just when none has.
    if (_state == kNone)
        SetState(kMenu);
}

void _QNMenuScreen::OnShown()
{
    _QNBaseScreen::OnShown();
    if (g_QNAdvertisement != nullptr)
        g_QNAdvertisement->Refresh();
    // The news check is told here with its feature.
    if (g_QNServerManager)
        g_QNServerManager->NotifySignal(_QNBaseSignal::kSignalRequest);
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventMeetsChanged, nullptr);
    if (g_QNCommunicationManager)
        g_QNCommunicationManager->CheckNews();
    if (g_QNSoundManager)
        g_QNSoundManager->PlayMusic("menu_theme", 1.0f);
}

void _QNMenuScreen::OnReplace(int nextKind)
{
    _QNBaseScreen::OnReplace(nextKind);
    // Listeners go before the windows below are closed, so an event raised by that closing cannot
    // start a state change on a screen that is leaving.
    if (g_QNEventBus)
        for (int event : {kEventOptionsChanged, kEventAwaitingMatchOpened, kEventStatisticsOpening, kEventLoggedIn,
                          kEventDisconnected, kEventPlayOffline})
            g_QNEventBus->Unsubscribe(event, this);
    ListenToRequests(false);
    if (g_QNGUIManager)
        g_QNGUIManager->ClosePresenter();
    if (s_authorization && s_authorization->IsShown())
        s_authorization->Hide();
    if (g_QNGUIManager)
        g_QNGUIManager->DestroyAwaitingMatchWindow();
    if (g_QNGUIManager)
    {
        g_QNGUIManager->DestroyChat();
        g_QNGUIManager->DestroyMenuProfile();
    }
}

void _QNMenuScreen::HandleIntent(_QNIntent* intent)
{
    _QNBaseScreen::HandleIntent(intent);
    const std::uint64_t code = intent->GetCode();
    // Both bits are masked and compared with one, so this matches intents that need an account and
    // do not carry kIntentAskFirst. With both bits set the intent goes on to its own branch.
    if (!SignedInAndConnected() && (code & (kIntentNeedsSignIn | kIntentAskFirst)) == kIntentNeedsSignIn)
    {
        if ((code & kIntentFriendChat) && g_QNNetworkClient)
            g_QNNetworkClient->SetDisconnectReason(kReasonNone);
        AskForSignIn((code & kIntentShop)         ? "ShopNeedsAccount"
                     : (code & kIntentFriendChat) ? "ChatNeedsAccount"
                                                  : nullptr);
        // Returns without consuming: the intent stays queued and can be carried out after sign-in.
        // OnOfflineChosen drops it if the player declines.
        return;
    }
    // Reads the words at the moment of the call, and several branches call it after Consume, so
    // Consume must leave the intent and its words intact.
    auto payload = [intent](int i) { return intent->_words[i]; };
    // A lobby already shown on another page turns to the tournaments; storing the tab alone would
    // leave the player where he was.
    auto showTournaments = [this] {
        if (_lobby->GetParent())
            _lobby->SelectPage(_lobby->GetTab(_QNLobby::kTournaments));
        else
        {
            // The tab is stored before SetState, which shows the lobby within the same call.
            if (g_QNConfig)
                g_QNConfig->SetLobbyTab(_QNLobby::kTournaments);
            SetState(kLobby);
        }
    };
    // The first matching bit wins, so the order of the branches decides what happens to an intent
    // that carries several.
    if (code & kIntentLobby)
    {
        SetState(kLobby);
        intent->Consume();
    }
    else if (code & kIntentTournamentGame)
    {
        if (code & kIntentAskFirst)
            return;  // the tournament start alert comes with the tournaments
        showTournaments();
        if (g_QNNetworkClient)
        {
            auto* packet = new _QNNetworkPacket(64);
            packet->WriteInt(static_cast<std::int32_t>(payload(0)));
            g_QNNetworkClient->Send(kPacketTournamentJoin, packet);
        }
        intent->Consume();
    }
    else if (code & kIntentTournaments)
    {
        showTournaments();
        intent->Consume();
    }
    else if (code & kIntentStartGame)
    {
        const int mode = static_cast<int>(payload(0));
        intent->Consume();
        if (mode == _QNGameMode::Online)
        {
            // The match record is the intent's: taken out so its release does not delete it.
            std::unique_ptr<_QNNetworkPacket> record(reinterpret_cast<_QNNetworkPacket*>(intent->_words[1]));
            intent->_words[1] = 0;
            CreateGame(mode, std::move(record), false);
        }
        else
            CreateGame(mode, nullptr, payload(1) != 0);
    }
    else if (code & kIntentReplay)
    {
        intent->Consume();
        // The path is read as a pointer from the second word, and a null one is passed on as an
        // empty string.
        const char* path = reinterpret_cast<const char*>(payload(1));
        OpenReplay(static_cast<int>(payload(0)), path ? path : "", 0.0f);
    }
    else if (code & kIntentResourcesUpdated)
    {
        // If the first screen is still being switched to, there is nothing to interrupt and the
        // launch screen opens without asking.
        if (g_QNGUIManager && g_QNGUIManager->_switching && g_QNGUIManager->_previousKind == kScreenNone)
        {
            intent->Consume();
            g_QNGUIManager->SwitchScreen(kScreenLaunch);
        }
        else if (s_authorization && s_authorization->IsShown())
            return;  // asked again once the sign-in panel is gone
        else
        {
            intent->Consume();
            // Waiting alerts are cleared first so that the update message does not queue behind
            // them. Its left caption is empty, and the answer ignores which button came back.
            s_alerts->Clear();
            s_alerts->ShowMessage(screens::Text("AlertNewVersion"), screens::Text("MustUpdate"), "",
                                  screens::Text("Update"), 0, [](int) {
                                      if (g_QNGUIManager)
                                          g_QNGUIManager->SwitchScreen(kScreenLaunch);
                                  });
        }
    }
    else if (code & kIntentShop)
    {
        // The intent is left unconsumed here, so it is still pending when the shop screen takes
        // over. The gallery branch does the same.
        if (g_QNGUIManager)
            g_QNGUIManager->SwitchScreen(kScreenShop);
    }
    else if (code & kIntentChest)
    {
        // The chest record moves to the alert's model, which owns it from here.
        auto* record = reinterpret_cast<_QNNetworkPacket*>(static_cast<std::uintptr_t>(intent->_words[0]));
        intent->_words[0] = 0;
        intent->Consume();
        _QNChest::Enqueue(record, kScreenMenu);
    }
    else if (code & kIntentGalleryItem)
    {
        if (g_QNGUIManager)
            g_QNGUIManager->SwitchScreen(kScreenGallery);
    }
    else if (code & kIntentSignInPage)
    {
        // With a session, or without a panel, the request is simply consumed and the state stays.
        if (!IsSignedIn() && s_authorization)
        {
            SetState(kSignIn);
            // The panel speaks of the connection only: why it came up is said over it.
            if (_signInReason && g_QNGUIManager)
                g_QNGUIManager->ShowToast(screens::Text(_signInReason), true, ScreenWidth() / 2.0f,
                                          ScreenHeight() * 0.3f, kSignInReasonSeconds, 255, 255, 255, 255);
        }
        // Cleared even if it was not shown, so that a later automatic sign-in does not repeat an
        // old reason.
        _signInReason = nullptr;
        intent->Consume();
    }
    else if (code & kIntentContinueGame)
    {
        intent->Consume();
        s_alerts->ShowMessage(screens::Text("AlertContinueGame"), screens::Text("Load_game_ask"),
                              screens::Text("Cancel"), screens::Text("Yes"), kContinueGameFlags,
                              [](int button) {
                                  // The menu is looked up again because the player may answer
                                  // after this screen has gone.
                                  if (_QNMenuScreen* menu = GetMenuScreen())
                                      menu->OnContinueGameAnswer(button);
                              });
    }
    else if (code & kIntentFriendChat)
    {
        // Only a friend's conversation opens; the intent is done either way.
        intent->Consume();
        const _QNMyPlayer* player = g_QNNetworkClient ? g_QNNetworkClient->_session : nullptr;
        if (player && player->IsFriend(static_cast<int>(payload(0))) && g_QNGUIManager)
        {
            // Leaves the sign-in state before opening the chat, because SetState hides the chat
            // and would close it again in the other order.
            if (_state == kSignIn)
                SetState(kMenu);
            g_QNGUIManager->ShowChat(intent);
        }
    }
    else if (code & kIntentInvitation)
    {
        if (code & kIntentAskFirst)
            return;  // the invitation alert comes with the friends
        intent->Consume();
        if (g_QNNetworkClient)
        {
            auto* packet = new _QNNetworkPacket(64);
            packet->WriteInt(static_cast<std::int32_t>(payload(0)));
            packet->WriteBool(true);
            g_QNNetworkClient->Send(kPacketInvitationAnswer, packet);
        }
    }
}

void _QNMenuScreen::OnContinueGameAnswer(int button)
{
    // Only 1 loads the match. Other values delete it, including the 0 that stands for the left
    // button.
    if (button == 1)
        LoadSavedMatch(SavedMatchKind());
    else
        DeleteSavedMatch(SavedMatchKind());
}

void _QNMenuScreen::OnServerRequest(void* argument)
{
    auto* request = dynamic_cast<_QNRequestSignal*>(static_cast<_QNBaseSignal*>(argument));
    // Skips requests that are inactive or already on screen, since the same signal can be notified
    // repeatedly, for instance each time OnShown runs.
    if (!request || !request->IsActive() || request->IsShown())
        return;
    // A request without data reads as zeros and empty names.
    _QNPacket empty(nullptr, 0);
    _QNPacket& data = request->GetData() ? *request->GetData() : empty;
    // Confirms whichever button is pressed, and finds the request anew instead of capturing it.
    auto answer = [](int) { ConfirmServerRequest(); };
    auto reward = [&](const std::string& text) {
        s_alerts->ShowMessage(screens::Text("AlertCongrats"), text.c_str(), screens::Text("Get"), "", kRewardFlags,
                              answer);
        screens::PlaySound("magic_wind");
    };
    switch (request->GetRequestKind())
    {
    case _QNRequestSignal::kRegistrationBonus: {
        const int32_t amount = data.ReadInt();
        reward(screens::FormatCount("RegistrationBonus", amount, {amount}));
        break;
    }
    case _QNRequestSignal::kInvitationBonus:
    case _QNRequestSignal::kReferrerBonus: {
        const int32_t amount = data.ReadInt();
        // ReadString hands over a new array, which the unique_ptr frees. The fields must be read
        // in packet order, here the amount and then the name.
        const std::unique_ptr<char[]> name(data.ReadString());
        reward(screens::FormatCount(request->GetRequestKind() == _QNRequestSignal::kInvitationBonus
                                        ? "InvitationBonus"
                                        : "RegistrationReferrerBonus",
                                    amount, {name.get(), amount}));
        break;
    }
    case _QNRequestSignal::kChallengeResult: {
        const std::unique_ptr<char[]> name(data.ReadString());
        // The value is unused, but reading it moves the packet on to the next field. A packet with
        // a name, 7, 20 and 40 gives won 20 and pot 40, the winning alert; a pot of 0 gives the
        // losing one.
        data.ReadInt();
        const int32_t won = data.ReadInt();
        const int32_t pot = data.ReadInt();
        const char* who = name.get();
        if (pot == 0)
            s_alerts->ShowMessage(screens::Text("AlertChallenge"), screens::Format("ChallengeResultLose", {who}).c_str(),
                                  screens::Text("OK"), "", kChallengeLostFlags, answer);
        else
            s_alerts->ShowMessage(screens::Text("AlertChallenge"),
                                  screens::FormatCount("ChallengeResultWin", pot, {who, won, pot}).c_str(),
                                  screens::Text("Get"), "", kChallengeWonFlags, answer);
        break;
    }
    case _QNRequestSignal::kGift: {
        const std::unique_ptr<char[]> image(data.ReadString());
        std::vector<_QNPresenterPage> pages(1);
        pages[0].image = image ? image.get() : "";
        pages[0].hasButton = true;
        pages[0].caption = screens::Text("GetGift");
        pages[0].action = std::make_unique<PlainCallback>(&_QNMenuScreen::ConfirmServerRequest);
        // Leaving before SetShown keeps the request unshown, so the next notification tries the
        // gift page again.
        if (!g_QNGUIManager || !g_QNGUIManager->ShowPresenter(std::move(pages)))
            return;
        break;
    }
    default:
        return;
    }
    request->SetShown();
}

void _QNMenuScreen::ConfirmServerRequest()
{
    if (!g_QNServerManager)
        return;
    // Searches by signal kind at the time of the answer, so a request that has meanwhile gone is
    // passed over. Being static lets the gift page use this as a plain function.
    if (auto* request = dynamic_cast<_QNRequestSignal*>(g_QNServerManager->FindSignal(_QNBaseSignal::kSignalRequest)))
        request->Confirm();
}

bool _QNMenuScreen::OnPlayButton(_QNGUIComponent* sender)
{
    // Calls without a sender make no sound, so code can open the lobby this way silently.
    if (sender)
        screens::PlaySound("button_sound");
    SetState(kLobby);
    return true;
}

bool _QNMenuScreen::OnChatButton(_QNGUIComponent*)
{
    if (IsSignedIn())
    {
        _chatButton->SetHighlight(false);
        screens::PlaySound("button_sound");
        if (g_QNGUIManager)
            g_QNGUIManager->ShowChat(nullptr);
        return true;
    }
    AskForSignIn("ChatNeedsAccount");
    return true;
}

void _QNMenuScreen::AskForSignIn(const char* reasonKey)
{
    // Set before the intent is posted, because the intent may be carried out at once and
    // HandleIntent reads the reason there. Only the pointer is kept, so pass a string literal or
    // other lasting text; null shows no line.
    _signInReason = reasonKey;
    if (g_QNGUIManager)
        g_QNGUIManager->PostIntent(new _QNIntent(kIntentSignInPage | kIntentForMenu));
}

void _QNMenuScreen::SetWindowClosedState(int state)
{
    SetAwaitingMatchCallback(new StateAction(state));
}

void _QNMenuScreen::OnOptionsShown(void*)
{
    SetState(kOptionsShown);
    // Closing the options leads back to the plain menu even if the lobby was open before.
    SetWindowClosedState(kMenu);
}

void _QNMenuScreen::OnAwaitingMatchShown(void*)
{
    SetState(kAwaitingMatch);
    // Read after SetState has already told the lobby to leave, so the lobby is chosen only while
    // it is still attached.
    SetWindowClosedState(_lobby->GetParent() ? kLobby : kMenu);
}

void _QNMenuScreen::OnStatisticsShown(void*)
{
    SetState(kStatisticsShown);
    SetWindowClosedState(_lobby->GetParent() ? kLobby : kMenu);
}

void _QNMenuScreen::PostContinueIfSaved()
{
    // The question goes out as an intent, not directly as an alert, so it takes its turn with
    // other navigation.
    if (SavedMatchExists(SavedMatchKind()) && g_QNGUIManager)
        g_QNGUIManager->PostIntent(new _QNIntent(kIntentContinueGame));
}

void _QNMenuScreen::OnSignedIn(void*)
{
    // Leaving the sign-in state also hides the panel and undoes the zoom. In other states, such as
    // the open lobby, the player stays where he is.
    if (_state == kSignIn)
        SetState(kMenu);
    _buttonSet->SetSignedIn(true);
    _chatButton->SetActive(true);
    PostContinueIfSaved();
}

void _QNMenuScreen::OnDisconnected(void*)
{
    if (g_QNCommunicationManager)
        g_QNCommunicationManager->CheckNews();
    // A connection lost while the panel is up belongs to the sign-in attempt, so the buttons and
    // the state are left alone.
    if (s_authorization && s_authorization->IsShown())
        return;
    _buttonSet->SetSignedIn(false);
    _chatButton->SetActive(false);
    // An open lobby stays open after a disconnect; otherwise the menu returns to its plain state.
    if (!_lobby->GetParent())
        SetState(kMenu);
}

void _QNMenuScreen::OnOfflineChosen(void*)
{
    // What waited for the declined sign-in goes: left queued, it would bring the panel back at
    // the next intent or screen switch.
    if (g_QNGUIManager)
        g_QNGUIManager->DropIntents(kIntentNeedsSignIn);
    SetState(kMenu);
    PostContinueIfSaved();
}

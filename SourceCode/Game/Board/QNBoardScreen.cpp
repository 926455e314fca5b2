/*
 * Lays out and runs the in-game screen. BuildUI creates the board, both side panels, the pip bar,
 * the buttons, the in-game menu and the shade once, and the arrangement held in _mode decides
 * where each of them stands. After that the screen is driven by bus events subscribed in the
 * constructor: a round start or a move refreshes the pip race, and a match end brings up the
 * result or, in a replay, the toolbar. Update advances the pip animation and frees components
 * retired by their own callbacks. On the way out, HandleIntent records whether the player chose to
 * leave, and OnLeave uses that to save or close the match.
 */
#include "QNBoardScreen.h"

#include "QNAdvertisement.h"
#include "QNBoard.h"
#include "QNBoardGeometry.h"
#include "QNBoardLeftPanel.h"
#include "QNBoardRightPanel.h"
#include "QNBoardSound.h"
#include "QNBoardStyle.h"
#include "QNCallback.h"
#include "QNChatButton.h"
#include "QNConfig.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFinishNotification.h"
#include "QNFormat.h"
#include "QNGUIBackgroundTextBox.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNCommunicationManager.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNIngameMenu.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNMatch.h"
#include "QNNetworkClient.h"
#include "QNPreviewToolBar.h"
#include "QNSoundManager.h"
#include "QNStartNotification.h"
#include "QNStretchedImageDescription.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Must list the same events as the constructor subscribes to: the destructor walks this array, and
// an event left out would keep a callback to a deleted screen.
constexpr int kScreenEvents[] = {kBusRoundStarted, kBusCheckersMoved, kBusMatchEnded, kBusUserJoined,
                                 kBusUserLeft,     kEventLoggedIn,    kEventDisconnected, kEventStatisticsOpening};
constexpr float kPipFade = 0.15f;
// A move of the bar from 0.5 to 0.56 therefore takes 0.2 seconds before ScaleAnimationTime is
// applied.
constexpr float kPipSpeed = 0.3f;  // share per second

// Makes one pip number that hugs the screen edge given by the flags: its text runs to the right
// when the bar stands on the right, otherwise to the left.
_QNGUITextBox* PipCount(int flags, float x, float r, float g, float b)
{
    auto* count = new _QNGUITextBox;
    count->SetFont("2", TabletOrPhone(18, 11));
    count->SetOutline(true);
    count->SetOutlineColor(r, g, b, 200);
    count->SetSize(TabletOrPhone(50.0f, 30.0f), TabletOrPhone(18.0f, 12.0f));
    count->SetHorizontalAlignment((flags & kLayoutRight) ? 2 : 0);
    // The text box is wider than the bar that holds it (50 against 19 on a tablet, 30 against 10
    // on a phone), so culling by the parent has to be off.
    count->_cullOutsideParent = false;
    count->SetAlignment(flags, x, 2.0f);
    return count;
}

// The pictures are drawn for a bar on the left; the caller passes flipped when the bar stands on
// the right.
_QNGUIImage* PipImage(const char* name, float width, float height, int flags, bool flipped)
{
    auto* image = new _QNGUIImage;
    image->SetImage(name);
    image->SetSize(width, height);
    image->SetFlipX(flipped);
    image->SetAlignment(flags, 0.0f, 0.0f);
    return image;
}

bool SignedIn()
{
    return GameServices().GetSignedInPlayer() != nullptr;
}

void ShowMenuProfileWhenSignedIn()
{
    if (g_QNGUIManager != nullptr && g_QNNetworkClient != nullptr && g_QNNetworkClient->_session != nullptr)
        g_QNGUIManager->ShowMenuProfile(true);
}

// The statistics window, when it closes, brings back what the board screen showed before it.
class ReopenMenu : public _QNCallback
{
public:
    // The flag is taken when the statistics window opens, so the way back is settled then and not
    // when the window closes.
    explicit ReopenMenu(bool finished) : _finished(finished) {}
    void Invoke(void*) override
    {
        // The screen is looked up at the time of the call instead of being stored, because another
        // screen may have taken its place while the window was open.
        _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
        if (screen == nullptr)
            return;
        // A finished match has no in-game menu to come back to: only the profile panel returns.
        if (_finished)
            ShowMenuProfileWhenSignedIn();
        else
            screen->ShowIngameMenu();
    }
    void* GetTarget() const override { return nullptr; }

private:
    bool _finished;
};

}  // namespace

bool HasRoomForSidePanels(float screenWidth, bool tablet)
{
    // A phone screen 640 wide leaves 640 - 482 = 158, which is enough for 140; one 600 wide leaves
    // 118, which is not. A tablet screen 1280 wide leaves 252 and misses the 270.
    return screenWidth - (tablet ? 1028.0f : 482.0f) >= (tablet ? 270.0f : 140.0f);
}

bool HasRoomForSidePanels()
{
    return HasRoomForSidePanels(_QNGUIComponent::ScreenWidth(), IsBoardTablet());
}

int DefaultGameUIMode(float screenWidth, bool tablet)
{
    return HasRoomForSidePanels(screenWidth, tablet) ? 1 : 0;
}

int EffectiveGameUIMode()
{
    // Without a configuration the first-run default stands in for the stored value.
    const int stored = g_QNConfig != nullptr ? g_QNConfig->_uiMode : DefaultGameUIMode(_QNGUIComponent::ScreenWidth(), IsBoardTablet());
    // A stored number outside 0 to 2 falls back to 0 as well, so callers can rely on one of the
    // three arrangements.
    if (stored < 0 || stored > 2 || !HasRoomForSidePanels())
        return 0;
    return stored;
}

_QNBoardScreen::_QNBoardScreen()
{
    // The size is set here because BuildUI reads it back to place everything.
    SetSize(ScreenWidth(), ScreenHeight());
    if (g_QNEventBus == nullptr)
        return;
    using Callback = _QNDefaultCallback<_QNBoardScreen>;
    // The handlers use the pip bar and the in-game menu without null checks, so BuildUI has to run
    // before the first of these events arrives.
    g_QNEventBus->Subscribe(kBusRoundStarted, new Callback(this, &_QNBoardScreen::OnRoundStarted));
    g_QNEventBus->Subscribe(kBusCheckersMoved, new Callback(this, &_QNBoardScreen::OnCheckersMoved));
    g_QNEventBus->Subscribe(kBusMatchEnded, new Callback(this, &_QNBoardScreen::OnMatchEnded));
    g_QNEventBus->Subscribe(kBusUserJoined, new Callback(this, &_QNBoardScreen::OnUsersChanged));
    g_QNEventBus->Subscribe(kBusUserLeft, new Callback(this, &_QNBoardScreen::OnUsersChanged));
    g_QNEventBus->Subscribe(kEventLoggedIn, new Callback(this, &_QNBoardScreen::OnSignedIn));
    g_QNEventBus->Subscribe(kEventDisconnected, new Callback(this, &_QNBoardScreen::OnDisconnected));
    g_QNEventBus->Subscribe(kEventStatisticsOpening, new Callback(this, &_QNBoardScreen::OnStatisticsOpening));
}

_QNBoardScreen::~_QNBoardScreen()
{
    if (g_QNEventBus != nullptr)
        for (int event : kScreenEvents)
            g_QNEventBus->Unsubscribe(event, this);
    // The menu is owned by _ingameMenu, not by the component tree. It has to leave the child list
    // before that pointer frees it, which happens before the base class is destroyed.
    if (_ingameMenu != nullptr)
        _ingameMenu->RemoveFromParent();
    // Counts the pip bar does not show are no component's children.
    if (!_countsShown)
    {
        delete _blueCount;
        delete _redCount;
    }
}

_QNBoardScreen* _QNBoardScreen::GetCurrent()
{
    // The manager's screen kind is checked before the cast, so a board screen that is not the
    // current kind is not returned.
    if (g_QNGUIManager == nullptr || g_QNGUIManager->_currentKind != kScreenBoard)
        return nullptr;
    return dynamic_cast<_QNBoardScreen*>(g_QNGUIManager->GetScreen());
}

// Builds the screen from back to front. The order matters: the board's width gives _spare and
// _home, and the pip bar, the side buttons and the shade are then placed from these.
void _QNBoardScreen::BuildUI()
{
    const bool tablet = IsBoardTablet();
    const float width = GetWidth();
    const float height = GetHeight();
    const float left = tablet ? 270.0f : 140.0f;
    const float right = tablet ? 270.0f : 200.0f;
    _mode = EffectiveGameUIMode();

    _board = new _QNBoard();
    const float board = _board->GetWidth();
    // In modes 1 and 2 the left panel is permanently on screen, so its width is taken off too. A
    // phone screen 700 wide with a board of 482 has 218 to spare in mode 0 and 78 in the others.
    _spare = _mode == 0 ? width - board : width - board - left;
    _room = _spare > 0.0f;

    _container = new _QNGUIComponent;
    _container->_enabled = true;
    // The container is wider than the screen and its home position decides which part shows. With
    // 700 wide, board 482, left 140 and right 200: mode 1 starts at 0 and the right panel runs off
    // the right edge; mode 2 starts at 78 - 200 = -122 and ends exactly at 700; mode 0 starts at
    // 109 - 140 = -31, which centres the board at 109.
    if (_mode == 1)
        _home[0] = 0.0f;
    else if (_mode == 2)
        _home[0] = _spare - right;
    else
        _home[0] = std::trunc(_spare * 0.5f) - left;
    _container->SetSize(left + board + right, height);
    _container->SetPosition(_home[0], _home[1]);
    AddSubview(_container);

    _leftPanel = new _QNBoardLeftPanel;
    _leftPanel->_mirrored = _mode == 2;
    _leftPanel->SetSize(left, height);
    _leftPanel->BuildUI();
    // In mode 0 the panel exists but its content stays hidden until it is opened; without any
    // spare width the whole panel is invisible as well.
    _leftPanel->_visible = _room || _mode != 0;
    _leftPanel->ShowContent(_mode != 0, false);
    _leftPanel->SetAlignment(_mode == 2 ? kLayoutRight | kLayoutTop : kLayoutLeft | kLayoutTop, 0.0f, 0.0f);
    _container->AddSubview(_leftPanel);

    _rightPanel = new _QNBoardRightPanel;
    // In mode 2 the panels swap sides, so "left" and "right" in the member names mean the role of
    // a panel and not its place on the screen.
    _rightPanel->_mirrored = _mode == 2;
    _rightPanel->SetSize(right, height);
    _rightPanel->BuildUI();
    _rightPanel->SetAlignment(_mode == 2 ? kLayoutLeft | kLayoutTop : kLayoutRight | kLayoutTop, 0.0f, 0.0f);
    _rightPanel->_visible = _room;
    _rightPanel->ShowContent(false, false);
    _container->AddSubview(_rightPanel);

    // The board starts where the panel on its left ends, and in mode 2 that is the right panel.
    _board->SetPosition(_mode == 2 ? right : left, 0.0f);
    _container->AddSubview(_board);
    // Beside a shown left panel the board shows the players on its plates instead of its badges.
    _QNBoardStandard* const plates[2] = {_leftPanel->GetFirstPlate(), _leftPanel->GetSecondPlate()};
    _board->SetPlates(plates, _mode != 0);
    _board->SetPlatesShown(_mode != 0, false);

    BuildPipBar(height);
    BuildSideButtons(width, height);
    _pipTarget = _pipStart = _pipShare = 0.5f;

    // Created now but attached only by ShowIngameMenu. The other methods test GetParent to see
    // whether it is open and never expect a null pointer.
    _ingameMenu = std::make_unique<_QNIngameMenu>();
    if (g_QNGUIManager != nullptr)
    {
        g_QNGUIManager->CreateMenuProfile();
        g_QNGUIManager->ShowMenuProfile(false);
    }

    const _QNMatch* match = GetCurrentMatch();
    if (match != nullptr && match->_replay)
    {
        ShowSpectatorBadge(-2);
        _toolBar = new _QNPreviewToolBar;
        _toolBar->_visible = false;
        // Parked one full height below the bottom edge, from where SlideToolBar brings it in.
        _toolBar->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, -_toolBar->GetHeight());
        AddSubview(_toolBar);
    }
    else if (match != nullptr && match->_viewOnly)
        ShowSpectatorBadge(-1);

    _shade = new _QNGUIComponent;
    // The shade leaves kShadeGap units of the screen width uncovered, and a tap on it goes to
    // OnShadeTapped.
    _shade->SetSize(width - kShadeGap, height);
    _shade->_visible = false;
    _shade->_touchable = true;
    _shade->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBoardScreen>(this, &_QNBoardScreen::OnShadeTapped));
    LayOutShade(kRightSide);
    // Laid out for the right side as a start, but tagged as belonging to no side.
    _shade->_tag = kNoSide;
    _shade->SetAlpha(0.0f);
    AddSubview(_shade);

    // Comes last because it may start the match at once, and by then every widget the event
    // handlers touch has to exist.
    BuildStart();
}

void _QNBoardScreen::BuildPipBar(float height)
{
    // Mode 1 has its free strip on the right, so the bar goes there if the strip is wider than 20.
    // Mode 2 has the strip on the left, and mode 0 keeps the bar on the left too.
    _pipOnRight = _mode == 1 && _spare > 20.0f;
    const int flags = (_pipOnRight ? kLayoutRight : kLayoutLeft) | kLayoutTop;
    _pipBar = new _QNGUIComponent;
    _pipBar->_visible = false;
    _pipBar->SetSize(TabletOrPhone(19.0f, 10.0f), height);
    _pipBar->SetAlignment(flags, 0.0f, 0.0f);
    AddSubview(_pipBar);
    const float barWidth = TabletOrPhone(16.0f, 8.0f);
    const float barHeight = TabletOrPhone(50.0f, 25.0f);
    _blueBar = PipImage("progress_pips_blue.png", barWidth, barHeight, flags, _pipOnRight);
    _redBar = PipImage("progress_pips_red.png", barWidth, barHeight, flags, _pipOnRight);
    _pipArrow = PipImage("progress_pips_arrow.png", TabletOrPhone(19.0f, 10.0f), TabletOrPhone(14.0f, 7.0f), flags,
                         _pipOnRight);
    _pipBar->AddSubview(_blueBar);
    _pipBar->AddSubview(_redBar);
    _pipBar->AddSubview(_pipArrow);
    const int side = _pipOnRight ? kLayoutRight : kLayoutLeft;
    const float x = _pipOnRight ? 7.0f : TabletOrPhone(5.0f, 1.0f);
    // Blue is side 0 and fills the bar from the bottom, red fills it from the top, so each number
    // sits at the outer end of its own colour.
    _blueCount = PipCount(side | kLayoutBottom, x, 14, 33, 56);
    _redCount = PipCount(side | kLayoutTop, x, 85, 6, 23);
    // Unshown counts are still the screen's and still kept up to date.
    _countsShown = IsBoardTablet() || _spare > 20.0f || _mode != 0;
    // Only a phone in mode 0 with 20 units or less to spare goes without the numbers. The
    // destructor reads the same flag to know whether it has to delete them.
    if (_countsShown)
    {
        _pipBar->AddSubview(_blueCount);
        _pipBar->AddSubview(_redCount);
    }
    SetPipRatio(0.5f);
}

// The menu, chat and panel buttons share these three handlers, which tell them apart by the
// sender.
void _QNBoardScreen::SetButtonCallbacks(_QNGUIComponent* button)
{
    using Touch = _QNDefaultTouchCallback<_QNBoardScreen>;
    button->SetTouchDownCallback(new Touch(this, &_QNBoardScreen::OnSideButtonDown));
    button->SetTouchUpOutsideCallback(new Touch(this, &_QNBoardScreen::OnSideButtonUpOutside));
    button->SetTouchUpInsideCallback(new Touch(this, &_QNBoardScreen::OnSideButtonTapped));
}

// Makes the button that opens a side panel. It starts invisible and just outside its screen edge,
// at half height: 87 high on a screen of 768 gives trunc(340.5) = 340.
_QNGUIButton* _QNBoardScreen::MakePanelButton(bool right, float height)
{
    auto* button = new _QNGUIButton;
    button->SetSize(TabletOrPhone(49.0f, 25.0f), TabletOrPhone(87.0f, 45.0f));
    button->SetTapThrottle(true);
    _QNButtonStateDescription look;
    look.SetName("button_panel.png", 0);
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    button->AddImageState(look)->SetFlipX(right);
    auto* frame = new _QNGUIImage;
    frame->SetImage("button_panel_frame.png");
    frame->SetFlipX(right);
    button->AddSubview(frame);
    frame->FillParent();
    button->SetAlignment((right ? kLayoutRight : kLayoutLeft) | kLayoutTop, -button->GetWidth(),
                         std::trunc((height - button->GetHeight()) * 0.5f));
    button->_visible = false;
    SetButtonCallbacks(button);
    AddSubview(button);
    return button;
}

void _QNBoardScreen::BuildSideButtons(float width, float height)
{
    _menuButton = new _QNGUIButton;
    _menuButton->SetTapThrottle(true);
    _QNButtonStateDescription look;
    look.SetName("button_menu.png", 0);
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    _menuButton->AddImageState(look);
    _menuButton->SetSize(TabletOrPhone(100.0f, 51.0f), TabletOrPhone(75.0f, 39.0f));
    const float buttonWidth = _menuButton->GetWidth();
    const float board = _board->GetWidth();
    const float boardX = _board->GetMarginX();
    // The width left between the board's right edge and the screen edge with the container at
    // home.
    const float free = width - (boardX + board + _home[0]);
    float x = width - 2.0f - buttonWidth;
    // When the strip beside the board is narrower than the button (51 on a phone, 100 on a
    // tablet), the button has to lie over the board.
    if (free < buttonWidth)
    {
        // Over the strip of board picture between side 0's badge and its tray.
        const _QNBoardStyleBlock& style = _board->GetStyle().Block(IsBoardTablet());
        const float tray = style.side0TrayX;
        const float badge = style.side0BadgeRefX;
        // The strip starts at the tray offset and is board - badge - tray wide, the badge offset
        // being counted from the right edge. Half the difference in width centres the button on
        // it: a button of 51 over a strip of 41 starts 5 units further left.
        x = boardX + _home[0] + tray - std::trunc((buttonWidth - (board - badge - tray)) * 0.5f);
    }
    _menuButton->_visible = false;
    // Starts one full height above the top edge, so that it can slide in.
    _menuButton->SetAlignment(kLayoutLeft | kLayoutTop, x, -_menuButton->GetHeight());
    auto* frame = new _QNGUIImage;
    frame->SetImage("button_game_green_frame.png");
    frame->SetFlipY(true);
    _menuButton->AddSubview(frame);
    frame->FillParent();
    SetButtonCallbacks(_menuButton);
    AddSubview(_menuButton);

    const _QNMatch* match = GetCurrentMatch();
    // Replays and players who are not signed in get no chat button, so each use of _chatButton has
    // to allow for null.
    if (match != nullptr && !match->_replay && SignedIn())
    {
        _chatButton = new _QNChatButton;
        SetButtonCallbacks(_chatButton);
        // Shares the menu button's x, which puts the two in one column at opposite ends of the
        // screen.
        _chatButton->SetAlignment(kLayoutLeft | kLayoutBottom, x, 0.0f);
        AddSubview(_chatButton);
        _chatButton->SetActive(true);
        // Pinned during the start countdown; OnRoundStarted takes the pin off again.
        _chatButton->_tag = kButtonPinned;
    }

    // The side where the left panel is permanently shown needs no button to open it: that is the
    // left in mode 1 and the right in mode 2. The pointer for that side stays null.
    if (_mode != 1)
        _leftButton = MakePanelButton(false, height);
    if (_mode != 2)
        _rightButton = MakePanelButton(true, height);
}

void _QNBoardScreen::BuildStart()
{
    _QNMatch* match = GetCurrentMatch();
    if (match == nullptr)
        return;
    // A match built while the game time is paused starts directly, without the start notification.
    if (!match->_replay && g_QNGameTime != nullptr && g_QNGameTime->paused)
    {
        match->Start();
        return;
    }
    // With less than a second of the online countdown left there is nothing worth showing, so the
    // match starts directly.
    if (match->IsOnline() && match->GetStartCountdown() < 1.0f)
    {
        match->Start();
        return;
    }
    _start = new _QNStartGameNotification;
    // In the remaining case the match waits for this callback. The notification itself is shown
    // later, in OnShown.
    _start->SetReadyCallback(new _QNDefaultCallback<_QNBoardScreen>(this, &_QNBoardScreen::OnStartFinished));
    _start->BuildUI();
    AddSubview(_start);
    // The notification was added after the chat button and would otherwise cover it.
    if (_chatButton != nullptr)
        _chatButton->BringToFront();
}

void _QNBoardScreen::OnStartFinished(void*)
{
    if (_start != nullptr)
    {
        // Called from the notification's own fade or bus handler: it is freed at the next update.
        _start->RemoveFromParent();
        // Once it is out of the child list the notification has no other owner, so _retired takes
        // it over.
        _retired.emplace_back(_start);
        _start = nullptr;
    }
    // The match can be gone or already over when the notification ends; then there is neither a
    // sound nor a start.
    _QNMatch* match = GetCurrentMatch();
    if (match == nullptr || match->_finished)
        return;
    _QNBoardSound::Play("start_game", 1.0f, 1.0f);
    // Only an offline match is started from here.
    if (!match->IsOnline())
        match->Start();
}

void _QNBoardScreen::Update(float seconds)
{
    // Cleared before the base update, not after it: whatever is retired by a callback during that
    // update stays alive until the next frame, when the callback has returned.
    _retired.clear();
    _QNBaseScreen::Update(seconds);
    if (_pipTimeLeft <= 0.0f)
        return;
    const float step = ScaleAnimationTime(seconds);
    _pipTimeLeft -= step;
    // A scaled step of zero means animations take no time, so the bar jumps to its target instead
    // of hanging halfway.
    if (step == 0.0f || _pipTimeLeft < 0.0f)
    {
        _pipTimeLeft = 0.0f;
        _pipDuration = 0.0f;
        SetPipRatio(_pipTarget);
        return;
    }
    // The remaining distance shrinks with the square of the remaining time, so the bar starts fast
    // and settles gently. From 0.5 to 0.6 with half the time left, f is 0.25 and the share is 0.6
    // - 0.025 = 0.575.
    const float f = _pipDuration > 0.0f ? (_pipTimeLeft / _pipDuration) * (_pipTimeLeft / _pipDuration) : 1.0f;
    SetPipRatio(_pipTarget + f * (_pipStart - _pipTarget));
}

void _QNBoardScreen::OnShown()
{
    _QNBaseScreen::OnShown();
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->StopMusic(1.0f);
    if (_start != nullptr)
        _start->Show();
    if (g_QNAdvertisement != nullptr)
    {
        g_QNAdvertisement->OnGameScreenShown();
        g_QNAdvertisement->Refresh();
    }
}

void _QNBoardScreen::OnLeave()
{
    _QNBaseScreen::OnLeave();
    if (g_QNGame == nullptr)
        return;
    // The mode decides together with the match: only the three modes without a network opponent
    // can have their match saved here.
    const _QNMatch* match = g_QNGame->GetMatch();
    const int mode = g_QNGame->GetMode();
    const bool offline = mode == _QNGameMode::Computer || mode == _QNGameMode::Hotseat ||
                         mode == _QNGameMode::ComputerOnly;
    // Closing deletes the interrupted-match file: a switch the player did not ask for keeps it.
    if (_unchosenSwitch && offline && match != nullptr && !match->_finished && !match->_replay)
        g_QNGame->SaveMatch();
    else
        g_QNGame->Close();
}

void _QNBoardScreen::OnReplace(int nextKind)
{
    _QNBaseScreen::OnReplace(nextKind);
    // The game goes first, then the windows that the GUI manager holds for the board, since they
    // are not children of this screen and would outlive it.
    DestroyGame();
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->DestroyStatistics();
    // The chat leaves emotes mode with the board.
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->SetChatMode(_QNCommunicationManager::kModeBack);
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->DestroyChat();
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->DestroyMenuProfile();
}

void _QNBoardScreen::HandleIntent(_QNIntent* intent)
{
    const std::uint64_t code = intent->GetCode();
    // An intent with none of these four bits is of no use on the board and is consumed without
    // reaching the base class.
    if (!(code & (kIntentForMenu | kIntentLobby | kIntentStartGame | kIntentReplay)))
    {
        intent->Consume();
        return;
    }
    // An intent that still asks the player first leaves the flag alone, as nothing has been
    // decided yet. Each one that does not ask overwrites it, so the last one before OnLeave
    // counts.
    if ((code & kIntentForMenu) && !(code & kIntentAskFirst))
    {
        // Leaving through the in-game menu or the result, or for a new game or replay, is chosen.
        const bool chosen = code == _QNIngameMenu::ExitIntentCode() || (code & (kIntentStartGame | kIntentReplay));
        _unchosenSwitch = !chosen;
    }
    _QNBaseScreen::HandleIntent(intent);
}

bool _QNBoardScreen::OnKeyPress(int keyCode)
{
    // A shake pauses or resumes a running replay and brings the toolbar up. Without a toolbar, or
    // with the match not running, it is reported as not handled.
    if (keyCode == kKeyShake)
    {
        const _QNMatch* match = GetCurrentMatch();
        if (_toolBar == nullptr || match == nullptr || !match->_running || match->_finished)
            return false;
        SlideToolBar(true);
        _toolBar->TogglePause();
        return true;
    }
    if (keyCode == kKeyClose)
    {
        // An open alert comes before the in-game menu, so the key is left unhandled here.
        if (g_QNGUIManager != nullptr && g_QNGUIManager->GetAlert() != nullptr)
            return false;
        ShowIngameMenu();
        return true;
    }
    return false;
}

// ---- pip race bar ----

void _QNBoardScreen::UpdatePipsFromRound()
{
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr || match->GetRound() == nullptr)
        return;
    // The perspective is set on a local copy. With it at 0, "my" pips are side 0's whoever is to
    // move, which is what the blue bar shows.
    _QNBoardPosition position = match->GetRound()->GetPosition();
    position.SetPerspective(0);
    UpdatePips(position.GetMyPips(), position.GetOpponentPips());
}

void _QNBoardScreen::UpdatePips(int my, int opponent)
{
    // If the last animation is still running, the new one starts from the share now on screen, so
    // moves in quick succession do not make the bar jump.
    const float current = _pipTimeLeft > 0.0f ? _pipShare : _pipTarget;
    _pipStart = current;
    SetPipRatio(current);
    char text[16];
    std::snprintf(text, sizeof text, "%i", my);
    _blueCount->SetText(text);
    std::snprintf(text, sizeof text, "%i", opponent);
    _redCount->SetText(text);
    // Fewer pips left means a larger share: 100 against 150 gives 1 - 0.4 = 0.6. With both counts
    // at zero the old target stays, which avoids a division by zero.
    if (my + opponent != 0)
        _pipTarget = 1.0f - static_cast<float>(my) / static_cast<float>(my + opponent);
    // The speed is constant, so the duration grows with the distance: 0.5 to 0.6 takes a third of
    // a second before scaling.
    _pipDuration = ScaleAnimationTime(std::fabs(_pipTarget - _pipStart) / kPipSpeed);
    _pipTimeLeft = _pipDuration;
    // Without time to move (seeking) the bar stands at its target at once.
    if (_pipDuration <= 0.0f)
        SetPipRatio(_pipTarget);
}

void _QNBoardScreen::SetPipRatio(float share)
{
    // Written as a negated range test so that NaN is turned away too, not just shares outside 0 to
    // 1.
    if (!(share >= 0.0f && share <= 1.0f))
        return;
    _pipShare = share;
    const float height = _pipBar->GetHeight();
    // Blue gets what red leaves, so the two heights add up to the bar whatever the rounding. At
    // height 320 and share 0.75, red is 80 - 1 = 79 and blue is 241.
    const float red = std::trunc((1.0f - share) * height) - 1.0f;
    const float blue = height - red;
    _redBar->SetSize(_redBar->GetWidth(), red);
    _redBar->SetPosition(0.0f, 0.0f);
    _blueBar->SetSize(_blueBar->GetWidth(), blue);
    _blueBar->SetPosition(0.0f, height - blue);
    // Centres the arrow on the line between the colours. In the same example a phone arrow 7 high
    // goes to 320 - 241 - 3 = 76.
    _pipArrow->SetPosition(0.0f, std::trunc(height - blue - std::trunc(_pipArrow->GetHeight() * 0.5f)));
}

void _QNBoardScreen::ShowPipBars(bool show)
{
    // A bar already in the wanted state is left alone, so a new round does not fade it in again.
    // The fade-out hides the bar only when it has finished.
    if (show)
    {
        if (_pipBar->_visible)
            return;
        _pipBar->_visible = true;
        _pipBar->FadeIn(nullptr, true, kPipFade);
    }
    else if (_pipBar->_visible)
        _pipBar->FadeOut(nullptr, false, kPipFade)->_hideTargetAtEnd = true;
}

void _QNBoardScreen::PulsePips(int side)
{
    // Flashes the colour of the side that moved together with the arrow. The casts give the list a
    // single element type.
    for (_QNGUIComponent* target : {static_cast<_QNGUIComponent*>(side == 0 ? _blueBar : _redBar),
                                    static_cast<_QNGUIComponent*>(_pipArrow)})
    {
        _QNGUIPulseAnimation* pulse = target->Pulse();
        pulse->_pulseBrightness = true;
        pulse->_brightnessAmplitude = 0.7f;
        pulse->_period = 0.8f;
        // One pulse as long as the whole animation, so there is a single flash and no repeat.
        pulse->_pulsesPerGroup = 1;
        pulse->SetDuration(0.8f);
    }
}

// ---- spectators, menu, finish ----

void _QNBoardScreen::ShowSpectatorBadge(int n)
{
    if (n == 0)
    {
        if (_spectatorBadge != nullptr)
            _spectatorBadge->_visible = false;
        return;
    }
    // Built on first use, and that first n fixes the look: a red badge for -1, a fainter black one
    // for the rest, with a text for negative values and an eye for a count.
    if (_spectatorBadge == nullptr)
    {
        _spectatorBadge = new _QNGUIBackgroundTextBox;
        _spectatorBadge->SetOutline(true);
        _spectatorBadge->SetOutlineColor(0, 0, 0, 127);
        _spectatorBadge->SetMargins(TabletOrPhone(28.0f, 12.0f), TabletOrPhone(22.0f, 9.0f),
                                    TabletOrPhone(28.0f, 12.0f), TabletOrPhone(22.0f, 9.0f));
        _QNStretchedImageDescription frame;
        frame.kind = _QNStretchedImageDescription::kNinePiece;
        frame.SetImage("frame_anim_cloud.png");
        const float part = TabletOrPhone(33.0f, 17.0f);
        frame.leftWidth = frame.middleWidth = frame.rightWidth = part;
        frame.topHeight = frame.middleHeight = frame.bottomHeight = part;
        const float red = n == -1 ? 255.0f : 0.0f;
        frame.color[0] = red;
        frame.color[1] = 0.0f;
        frame.color[2] = 0.0f;
        frame.color[3] = n == -1 ? 170.0f : 100.0f;
        _spectatorBadge->SetBackground(frame);
        _spectatorBadge->SetHorizontalAlignment(1);
        _spectatorBadge->SetVerticalAlignment(1);
        _spectatorBadge->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f, 0.0f);
        // Goes into the child list ahead of the menu button, so BuildSideButtons must have run
        // before this.
        InsertSubviewBefore(_spectatorBadge, _menuButton);
        if (n < 1)
        {
            _spectatorBadge->SetFont("2", TabletOrPhone(18, 16));
            _spectatorBadge->SetSize(TabletOrPhone(75.0f, 60.0f), TabletOrPhone(20.0f, 18.0f));
            _spectatorBadge->SetText(LookupText(n == -2 ? "PreviewIcon" : "LiveIcon"));
        }
        else
        {
            auto* eye = new _QNGUIImage;
            eye->SetImage("icon_eye.png");
            eye->SetInheritColor(false);
            eye->SetSize(TabletOrPhone(22.0f, 19.0f), TabletOrPhone(22.0f, 19.0f));
            eye->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f, -2.0f);
            _spectatorBadge->AddSubview(eye);
            _spectatorBadge->SetFont("2", TabletOrPhone(12, 10));
            _spectatorBadge->SetSize(TabletOrPhone(25.0f, 24.0f), TabletOrPhone(27.0f, 24.0f));
        }
    }
    // Only the number changes later; the negative kinds got their text when they were built. This
    // also brings back a badge hidden by a count of 0.
    if (n >= 1)
    {
        _spectatorBadge->_visible = true;
        char text[16];
        std::snprintf(text, sizeof text, "%i", n);
        _spectatorBadge->SetText(text);
    }
}

void _QNBoardScreen::ShowIngameMenu()
{
    if (g_QNGame == nullptr || g_QNGame->GetMatch() == nullptr)
        return;
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->DestroyToasts();
    // Done even when the menu is already open, so no checker stays picked up behind it.
    _board->CancelPicks();
    if (_ingameMenu->GetParent() != nullptr)
        return;
    // Attached by raw pointer while _ingameMenu keeps the ownership.
    AddSubview(_ingameMenu.get());
    _ingameMenu->FillParent();
    // The middle of the menu button's bounds is handed over as the point the menu opens from.
    const float* bounds = _menuButton->GetBounds();
    _ingameMenu->Open((bounds[0] + bounds[2]) * 0.5f, (bounds[1] + bounds[3]) * 0.5f);
    ShowMenuProfileWhenSignedIn();
}

void _QNBoardScreen::ShowFinish()
{
    _QNBoardSound::Play("finish_game", 1.0f, 1.0f);
    // The match can end while the start notification is still up, for instance before the first
    // round.
    if (_start != nullptr)
        _start->Finish();
    // A second call replays the sound and tidies up again but does not stack another notification.
    if (_finish == nullptr)
    {
        _finish = new _QNFinishGameNotification;
        _finish->BuildUI();
        AddSubview(_finish);
        _finish->Show();
    }
    if (_chatButton != nullptr)
    {
        // Pinned and slid back to the bottom edge, then raised above the finish notification that
        // was just added.
        _chatButton->_tag = kButtonPinned;
        _chatButton->_visible = true;
        _chatButton->MoveTo(nullptr, _chatButton->GetMarginX(), 0.0f, kButtonSlide);
        _chatButton->BringToFront();
    }
    // Either panel button may be null, depending on the mode.
    for (_QNGUIComponent* button : {_menuButton, _leftButton, _rightButton})
        if (button != nullptr)
            button->_visible = false;
    if (_ingameMenu->GetParent() != nullptr)
        _ingameMenu->Close();
    CloseSidePanels();
    ShowMenuProfileWhenSignedIn();
}

// ---- bus events ----

void _QNBoardScreen::OnRoundStarted(void*)
{
    // Without a configuration the bar is shown.
    ShowPipBars(g_QNConfig == nullptr || g_QNConfig->_pips);
    UpdatePipsFromRound();
    // Takes off the pin that the chat button had during the start, before the side buttons are
    // sent away.
    if (_chatButton != nullptr)
        _chatButton->_tag = kButtonOut;
    HideSideButtons();
}

void _QNBoardScreen::OnCheckersMoved(void*)
{
    // The numbers follow even while fast-forwarding; only the flash below is skipped then.
    UpdatePipsFromRound();
    if (IsFastForwarding())
        return;
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr || match->GetRound() == nullptr)
        return;
    const _QNGameRound& round = *match->GetRound();
    const int side = round.GetSideToMove();
    // No flash when the round has no moves made or when the side to move is neither 0 nor 1.
    if (!round.GetMovesMade().empty() && (side == 0 || side == 1))
        PulsePips(side);
}

void _QNBoardScreen::OnMatchEnded(void*)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->DestroyToasts();
    // Only a replay has a toolbar. Its end brings the toolbar up in place of the finish
    // notification.
    if (_toolBar != nullptr)
        SlideToolBar(true);
    else
        ShowFinish();
}

void _QNBoardScreen::OnUsersChanged(void*)
{
    const _QNMatch* match = GetCurrentMatch();
    // A view-only match keeps its live badge. For a player the count decides, and a count of 0
    // hides the badge.
    if (match != nullptr && match->IsOnline() && !match->_viewOnly)
        ShowSpectatorBadge(match->CountSpectators());
}

void _QNBoardScreen::OnSignedIn(void*)
{
    if (_chatButton != nullptr)
        _chatButton->SetActive(true);
}

void _QNBoardScreen::OnDisconnected(void*)
{
    const _QNMatch* match = GetCurrentMatch();
    // During an online match nothing is touched here: chat, windows and the wish to be online stay
    // as they are.
    if (match != nullptr && match->IsOnline())
        return;
    if (_chatButton != nullptr)
        _chatButton->SetActive(false);
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->CloseWindow(-1);
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->_onlineWanted = false;
}

void _QNBoardScreen::OnStatisticsOpening(void*)
{
    if (_ingameMenu->GetParent() != nullptr)
        _ingameMenu->Close();
    // A finish notification on screen tells the callback that the match is over and that there is
    // no in-game menu to reopen.
    SetAwaitingMatchCallback(new ReopenMenu(_finish != nullptr));
}

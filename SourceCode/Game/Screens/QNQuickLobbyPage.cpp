/*
 * Runs the quick game page: choosing a stake, checking the balance and sending the search packet,
 * with a weekly challenge that can take over the page. Build makes the lasting parts hidden, and
 * OnLobbyState shows them once the server's packet is read. Layout then rebuilds the scroll box
 * for one of two views, chosen by whether a challenge exists and is not collapsed. Bus events
 * refresh the caption, tiles and standings, end the busy state of a search, and hide the page
 * again on a disconnect.
 */
#include "QNQuickLobbyPage.h"

#include "QNBaseWindow.h"
#include "QNCallback.h"
#include "QNChallenge.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGame.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNQuestionMark.h"
#include "QNQuickBets.h"
#include "QNScreensCommon.h"
#include "QNSpinner.h"
#include "QNTimerManager.h"
#include "QNWeeklyMatchPanel.h"

#include <algorithm>
#include <cmath>
#include <memory>

using screens::ByDevice;

namespace {

constexpr float kFade = 0.15f;
constexpr int kVariantCount = 7;
constexpr float kCaptionColour[4] = {87, 193, 79, 255};

// Rounds down to a whole unit: a width of 100 inside 305 gives 102, not 102.5.
float CentreX(float width, float inside)
{
    return std::floor((inside - width) / 2.0f);
}

// Null when nobody is signed in; the callers then skip their balance checks.
const _QNMyPlayer* SignedInPlayer()
{
    return screens::IsSignedIn() ? g_QNNetworkClient->_session : nullptr;
}

}  // namespace

// Static, so the wish to see the weekly view outlives a page. OnWeeklyChanged sets it while the
// challenge is expanded, OnLobbyState applies it to a fresh record, and ReturnToMoneyGame clears
// it.
bool _QNQuickLobbyPage::WeeklyViewWanted = false;

_QNQuickLobbyPage::_QNQuickLobbyPage()
{
    // Every event subscribed below has to be in the destructor's list too, or the bus would keep a
    // callback to a deleted page.
    if (!g_QNEventBus)
        return;
    using Callback = _QNDefaultCallback<_QNQuickLobbyPage>;
    g_QNEventBus->Subscribe(kEventQuickGameChoicesChanged, new Callback(this, &_QNQuickLobbyPage::UpdateSettingsCaption));
    g_QNEventBus->Subscribe(kEventDisconnected, new Callback(this, &_QNQuickLobbyPage::OnDisconnected));
    g_QNEventBus->Subscribe(kEventWoodenBoardToggled, new Callback(this, &_QNQuickLobbyPage::RebuildBetTiles));
    g_QNEventBus->Subscribe(kEventWeeklyMatchChanged, new Callback(this, &_QNQuickLobbyPage::OnWeeklyChanged));
    g_QNEventBus->Subscribe(kEventAwaitingMatchOpened, new Callback(this, &_QNQuickLobbyPage::OnSearchAnswered));
}

_QNQuickLobbyPage::~_QNQuickLobbyPage()
{
    _returnTimer.Cancel();
    // LayoutContent takes these four out of the scroll box and may leave some out, so the page
    // deletes them itself. They leave their parent first, so that the box does not hold a deleted
    // child. Before Build they are null.
    for (_QNGUIComponent* owned :
         {static_cast<_QNGUIComponent*>(_startButton), static_cast<_QNGUIComponent*>(_betSpinner),
          static_cast<_QNGUIComponent*>(_settingsButton), static_cast<_QNGUIComponent*>(_weeklyPanel)})
        if (owned)
        {
            owned->RemoveFromParent();
            delete owned;
        }
    if (g_QNEventBus)
        for (int event : {kEventQuickGameChoicesChanged, kEventDisconnected, kEventWoodenBoardToggled,
                          kEventAwaitingMatchOpened, kEventWeeklyMatchChanged})
            g_QNEventBus->Unsubscribe(event, this);
}

void _QNQuickLobbyPage::Build()
{
    _scroll = new _QNGUIVBox();
    _scroll->_enabled = true;
    _scroll->_touchable = true;
    _scroll->ShowScrollbar(true);
    _scroll->SetScrollbarStyle(1);
    AddContent(_scroll);
    _scroll->FillParent();
    // Hidden and fully transparent until OnLobbyState fades it in; OnShow reads the same visible
    // flag to decide whether the loading overlay is needed.
    _scroll->SetAlpha(0);
    _scroll->_visible = false;

    _betSpinner = new _QNSpinner();
    _betSpinner->_swallowTouches = false;
    _betSpinner->SetSize(_scroll->GetUsableWidth(), ByDevice(93.0f, 204.0f));
    RebuildBetTiles();

    _startButton = new _QNGreenButton(kGreenNewGame);
    _startButton->_swallowTouches = false;
    _startButton->SetText(screens::Text("StartGame"), 1, 1);
    _startButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNQuickLobbyPage>(this, &_QNQuickLobbyPage::OnStartGame));

    _settingsButton = new _QNGUIButton();
    _settingsButton->_swallowTouches = false;
    _QNButtonStateDescription icon;
    icon.SetName("icon_settings.png", _QNGUIButton::kNormal);
    icon.width = icon.height = ByDevice(15.0f, 21.0f);
    icon.layoutFlags = kLayoutLeft | kLayoutCenterY;
    icon.colorMode = _QNButtonStateDescription::kStateBrightness;
    icon.brightness[_QNGUIButton::kPressed] = 0.3f;
    _settingsButton->AddImageState(icon);
    _QNButtonStateDescription caption;
    caption.SetName("2", _QNGUIButton::kNormal);
    caption.SetName("2", _QNGUIButton::kPressed);
    caption.fontSizes[0] = caption.fontSizes[1] = ByDevice(13, 18);
    caption.SetColor(_QNGUIButton::kNormal, kCaptionColour[0], kCaptionColour[1], kCaptionColour[2], kCaptionColour[3]);
    caption.SetColor(_QNGUIButton::kPressed, 255, 255, 255, 255);
    caption.SetMargins(ByDevice(17.0f, 23.0f), -2.0f, 0.0f, 2.0f);
    _QNGUITextBox* text = _settingsButton->AddCaptionState(caption);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetHorizontalAlignment(0);
    _settingsButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNQuickLobbyPage>(this, &_QNQuickLobbyPage::OnSettings));
    // The height has to be set before the caption is updated: UpdateSettingsCaption works out the
    // width and keeps the height it finds.
    _settingsButton->SetSize(0.0f, icon.height);
    UpdateSettingsCaption();

    _weeklyPanel = new _QNWeeklyMatchPanel();
    _weeklyPanel->SetSize(_scroll->GetUsableWidth(), 0.0f);
    _weeklyPanel->Build();
    // The panel joins the layout of the money game only once OnLobbyState has a challenge to show.
    _weeklyPanel->_visible = false;
}

void _QNQuickLobbyPage::OnShow()
{
    // Without a callback no time-out is armed: the overlay stays until the state comes.
    if (_scroll && !_scroll->_visible)
        ShowLoading(nullptr, nullptr, 60.0f);
    if (_weeklyPanel)
        _weeklyPanel->RefreshStandings();
}

// ---- the lobby state ----

std::vector<int> _QNQuickLobbyPage::ReadVariants(_QNNetworkPacket& packet)
{
    const int count = packet.ReadByte();
    std::vector<int> variants;
    // The count is not relied on alone: a packet that ends early ends the loop.
    for (int i = 0; i < count && packet.GetRemaining() > 0; ++i)
    {
        const int variant = packet.ReadByte();
        // Unknown and repeated variants are dropped but their bytes are still consumed, so the
        // fields after the list stay in step. A count of 5 with 3, 9, 3, 0, 6 gives 3, 0, 6 in
        // that order.
        if (variant >= 0 && variant < kVariantCount &&
            std::find(variants.begin(), variants.end(), variant) == variants.end())
            variants.push_back(variant);
    }
    return variants;
}

void _QNQuickLobbyPage::OnLobbyState(_QNNetworkPacket* packet)
{
    // The overlay goes first, so that even an empty answer does not leave the page blocked.
    HideBusy();
    if (!packet || !_scroll)
        return;
    const std::vector<int> offered = ReadVariants(*packet);
    // An empty list leaves the stored choice as it is and posts nothing. Otherwise the list is
    // stored before the event, so a listener that reads the config finds the new one.
    if (!offered.empty())
    {
        if (g_QNConfig)
            g_QNConfig->_quickGameVariants = offered;
        if (g_QNEventBus)
            g_QNEventBus->Post(kEventQuickGameChoicesChanged, nullptr);
    }
    const bool weekly = packet->ReadBool();
    _scroll->_visible = true;
    _scroll->FadeIn(nullptr, true, kFade);
    if (weekly)
    {
        // A record that cannot be taken out leaves nothing after it readable.
        std::unique_ptr<_QNPacket> record(packet->ReadPacket());
        if (!record)
            _QNLog::Instance().Write(_QNLog::Warning, "The lobby state's weekly challenge is unreadable: the rest is skipped");
        else
        {
            if (!_challenge)
            {
                // The record is created once and later packets are read into the same object, so
                // the raw pointer given to the panel stays valid until a reset. Both places that
                // reset it call Clear on the panel next.
                _challenge = std::make_unique<_QNChallenge>();
                _weeklyPanel->SetChallenge(_challenge.get());
            }
            _challenge->Read(*record);
            // Reopens the weekly view the player had last, provided the challenge still has the
            // player registered and is open.
            if (WeeklyViewWanted && _challenge->IsRegistered() && _challenge->IsOpen())
                _challenge->_collapsed = false;
            // The weekly variants follow the record in the packet, so they can be read only after
            // it has been taken out.
            _weeklyPanel->SetOfferedVariants(ReadVariants(*packet));
        }
    }
    else if (_challenge)
    {
        // The challenge is over for the server: no record stays behind it.
        _challenge.reset();
        _weeklyPanel->Clear();
    }
    // With an unreadable record an earlier challenge stays on show; if there was none, the panel
    // stays hidden although the server announced one.
    _weeklyPanel->_visible = weekly && _challenge;
    _weeklyPanel->UpdateState();
    _weeklyPanel->RefreshStandings();
    Layout();
}

// ---- layout ----

float _QNQuickLobbyPage::ContentHeight()
{
    // Runs the layout first, so that subviews added a moment ago count in the height. The layout
    // methods rely on this to stack each part below the last.
    _scroll->OnLayoutChanged();
    return _scroll->GetContentHeight();
}

bool _QNQuickLobbyPage::IsWeeklyView() const
{
    return _challenge && !_challenge->_collapsed;
}

void _QNQuickLobbyPage::Layout()
{
    // A refresh of the view shown keeps the player's place in it; another view starts at the top.
    const int view = IsWeeklyView() ? 1 : 0;
    // The offset is read before LayoutContent, which scrolls back to the top. After a disconnect
    // _laidOutView is -1 and matches neither view, so the next layout starts at the top.
    const float kept = view == _laidOutView ? _scroll->GetOffsetY() : 0.0f;
    _laidOutView = view;
    LayoutContent();
    if (kept > 0.0f)
    {
        // The rebuilt content needs its new height before the old offset is put back.
        _scroll->OnLayoutChanged();
        _scroll->SetContentOffset(0.0f, kept);
    }
}

void _QNQuickLobbyPage::LayoutContent()
{
    // The four lasting parts come out before RemoveAllSubviews(true), which deletes whatever is
    // left in the box. A part forgotten here would be deleted while its member still points to it.
    _betSpinner->RemoveFromParent();
    _startButton->RemoveFromParent();
    _settingsButton->RemoveFromParent();
    _weeklyPanel->RemoveFromParent();
    _scroll->RemoveAllSubviews(true);
    // Both were deleted with the other subviews; the view laid out next makes the one it needs.
    _questionMark = nullptr;
    _returnButton = nullptr;
    _scroll->SetContentOffset(0.0f, 0.0f);
    const float width = _scroll->GetUsableWidth();
    if (IsWeeklyView())
    {
        LayoutWeeklyView();
        UpdateStartLook();
        return;
    }

    AddTitle(screens::Text("MoneyGame"), _scroll);
    _questionMark = new _QNQuestionMark(2);
    _questionMark->SetHelpText(screens::Text("QuickGameDescriptionMark"));
    _scroll->AddSubview(_questionMark);
    _questionMark->SetAlignment(kLayoutRight | kLayoutTop, ByDevice(8.0f, 16.0f), ByDevice(5.0f, 10.0f));

    // Each part is placed by the content height at that moment, so the order of the additions is
    // the order on the page.
    _betSpinner->SetPosition(0.0f, ContentHeight() + ByDevice(5.0f, 0.0f));
    _scroll->AddSubview(_betSpinner);
    // Moved up by 30 or 70 units by device, so the button overlaps the foot of the spinner.
    _startButton->SetPosition(CentreX(_startButton->GetWidth(), width), ContentHeight() - ByDevice(30.0f, 70.0f));
    _scroll->AddSubview(_startButton);
    _settingsButton->SetPosition(CentreX(_settingsButton->GetWidth(), width), ContentHeight());
    _scroll->AddSubview(_settingsButton);
    if (_weeklyPanel->_visible)
    {
        _weeklyPanel->SetPosition(0.0f, ContentHeight() + ByDevice(10.0f, 30.0f));
        _scroll->AddSubview(_weeklyPanel);
    }
    UpdateStartLook();
}

void _QNQuickLobbyPage::LayoutWeeklyView()
{
    const float width = _scroll->GetUsableWidth();
    _returnButton = new _QNGUIButton();
    _returnButton->_swallowTouches = false;
    _QNButtonStateDescription caption;
    caption.SetName("2", _QNGUIButton::kNormal);
    caption.SetName("2", _QNGUIButton::kPressed);
    caption.fontSizes[0] = caption.fontSizes[1] = ByDevice(16, 18);
    caption.SetColor(_QNGUIButton::kNormal, kCaptionColour[0], kCaptionColour[1], kCaptionColour[2], kCaptionColour[3]);
    caption.SetColor(_QNGUIButton::kPressed, 255, 255, 255, 255);
    _QNGUITextBox* text = _returnButton->AddCaptionState(caption);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetHorizontalAlignment(0);
    _returnButton->SetText(screens::Text("ReturnBack"), 0, 1);
    _returnButton->SetSize(200.0f, ByDevice(16.0f, 20.0f));
    _returnButton->SetPosition(10.0f, 5.0f);
    _returnButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNQuickLobbyPage>(this, &_QNQuickLobbyPage::OnReturnBack));
    _scroll->AddSubview(_returnButton);

    const float panelY = ContentHeight() + ByDevice(5.0f, 10.0f);
    _weeklyPanel->SetPosition(0.0f, panelY);
    _scroll->AddSubview(_weeklyPanel);
    // Zero or less means that the panel keeps no room for play. The spinner and the start button
    // then stay out of the tree, and OnKeyPress ignores the return key because the button has no
    // parent.
    const int32_t offset = _weeklyPanel->GetPlayAreaOffset();
    if (offset <= 0)
        return;
    // The stakes and the start button fill the room the panel keeps for them.
    _betSpinner->SetPosition(0.0f, panelY + static_cast<float>(offset));
    _scroll->AddSubview(_betSpinner);
    // The same overlap as in the money game: a spinner at 100 with a height of 93 puts the button
    // at 100 + 93 - 30 = 163.
    _startButton->SetPosition(CentreX(_startButton->GetWidth(), width),
                              _betSpinner->GetMarginY() + _betSpinner->GetHeight() - ByDevice(30.0f, 70.0f));
    _scroll->AddSubview(_startButton);
}

void _QNQuickLobbyPage::RebuildBetTiles(void*)
{
    if (!_betSpinner)
        return;
    // All tiles are made anew because MakeBetTile reads the wooden board option when it builds
    // one. The selection comes back from the stored stake.
    _betSpinner->Clear();
    for (int i = 0; i < kQuickBetCount; ++i)
        _betSpinner->AddItem(MakeBetTile(i, true));
    // A stored stake outside 0 to 4 selects no tile.
    _betSpinner->Start(g_QNConfig ? g_QNConfig->_stake : 0,
                       new _QNDefaultCallback<_QNQuickLobbyPage>(this, &_QNQuickLobbyPage::OnBetChanged));
}

void _QNQuickLobbyPage::OnBetChanged(void* argument)
{
    auto* spinner = static_cast<_QNSpinner*>(argument);
    // An index without a stake must not overwrite the stored one, which the next rebuild selects
    // again.
    if (!spinner || !IsQuickBet(spinner->GetSelectedIndex()))
        return;
    if (g_QNConfig)
        g_QNConfig->_stake = spinner->GetSelectedIndex();
    UpdateStartLook();
}

void _QNQuickLobbyPage::UpdateStartLook()
{
    const _QNMyPlayer* me = SignedInPlayer();
    const int bet = _betSpinner ? _betSpinner->GetSelectedIndex() : -1;
    if (!me || !_startButton || !IsQuickBet(bet))
        return;
    // The weekly view plays from its own balance, server counter 0, and the money game from the
    // player's money; OnStartGame makes the same choice.
    const int balance = IsWeeklyView() ? me->GetServerCounter(0) : me->GetMoney();
    // A balance equal to the stake is enough: 100 covers bet index 2 (100), while 99 does not.
    const int lacking = balance < QuickBets[bet] ? 1 : 0;
    // The look is set only when it changes. Setting _lackingLook to -1 forces the next call to
    // apply it.
    if (lacking == _lackingLook)
        return;
    _lackingLook = lacking;
    // Only the look: a tap still checks and offers coins.
    _startButton->SetLook(lacking ? kGreenLookDisabled : kGreenLookEnabled);
}

void _QNQuickLobbyPage::UpdateSettingsCaption(void*)
{
    if (!_settingsButton)
        return;
    const std::string names = GetEnabledVariantNames();
    _settingsButton->SetText(names.c_str(), 0, 1);
    _QNGUITextBox* caption = _settingsButton->GetCaptionLayer();
    _QNTextMetrics metrics;
    // Measured in a box of 9999 by 9999, so the names do not wrap and the button can take their
    // full width.
    _QNGUITextBox::MeasureText(metrics, names.c_str(), caption->GetFont(), caption->GetFontSize(), kLineBreakWord, false,
                               9999.0f, 9999.0f, 0.0f, 0.0f);
    // Text 120.3 wide gives a button of 121 + 40 = 161. The button is then centred again, since
    // its width has changed.
    _settingsButton->SetSize(std::ceil(metrics.width) + 40.0f, _settingsButton->GetHeight());
    if (_scroll)
        _settingsButton->SetPosition(CentreX(_settingsButton->GetWidth(), _scroll->GetUsableWidth()),
                                     _settingsButton->GetMarginY());
}

// ---- starting ----

bool _QNQuickLobbyPage::OnKeyPress(int keyCode)
{
    // Build makes the scroll box before the start button, so a non-null button means that _scroll
    // can be read. The key is left to others while the button is out of the layout or the page is
    // hidden.
    if (keyCode != kKeyReturn || !_startButton || !_startButton->GetParent() || !_scroll->_visible)
        return false;
    SimulateClick(_startButton);
    return true;
}

bool _QNQuickLobbyPage::OnStartGame(_QNGUIComponent* sender)
{
    const int bet = _betSpinner ? _betSpinner->GetSelectedIndex() : -1;
    if (!IsQuickBet(bet))
        return true;
    const bool weekly = IsWeeklyView();
    // In the weekly view a lack of funds brings just a toast, in the money game an alert. With
    // nobody signed in neither check applies.
    if (const _QNMyPlayer* me = SignedInPlayer(); me && weekly && me->GetServerCounter(0) < QuickBets[bet])
    {
        screens::PlaySound("chip_denied");
        if (g_QNGUIManager)
        {
            // The toast is centred on the button and 30 above its middle: bounds of 100, 400, 300,
            // 460 put it at 200, 400.
            const float* b = _startButton->GetBounds();
            g_QNGUIManager->ShowToast(screens::Text("AlertDeficitMoney"), true, (b[0] + b[2]) / 2.0f,
                                      (b[1] + b[3]) / 2.0f - 30.0f, 5.0f, 255, 255, 255, 255);
        }
        return true;
    }
    else if (me && !weekly && me->GetMoney() < QuickBets[bet])
    {
        screens::PlaySound("chip_denied");
        if (g_QNGUIManager)
            g_QNGUIManager->ShowNotEnoughMoneyAlert(screens::Text("NoMoneyException"), kScreenNone);
        return true;
    }
    // The blitz stake asks about the time limit first and the search waits for OnTimeLimitAnswer.
    // That handler calls back with a null sender, which skips the question the second time. If no
    // alert is shown, the search goes out at once.
    if (sender && bet == kBlitzBet && g_QNGUIManager &&
        g_QNGUIManager->ShowTimeLimitAlert(
            new _QNDefaultCallback<_QNQuickLobbyPage>(this, &_QNQuickLobbyPage::OnTimeLimitAnswer)))
        return true;

    // Order of the fields: bet index, number of variants, the variants, bet lock, weekly flag. Bet
    // 2 with variants 0 and 3, no lock, in the money game is 2, 2, 0, 3, false, false.
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteByte(bet);
    const std::vector<int> variants = GetEnabledVariants();
    packet->WriteByte(static_cast<int>(variants.size()));
    for (int variant : variants)
        packet->WriteByte(variant);
    packet->WriteBool(g_QNConfig && g_QNConfig->_betLock);
    packet->WriteBool(weekly);
    // Send takes the packet over; without a client it has to be deleted here.
    if (g_QNNetworkClient)
        g_QNNetworkClient->Send(kPacketSearch, packet);
    else
        delete packet;
    // The busy look and kEventAwaitingMatchOpened share one handler, so the button is restored the
    // same way in either case.
    _startButton->ShowBusy(new _QNDefaultCallback<_QNQuickLobbyPage>(this, &_QNQuickLobbyPage::OnSearchAnswered),
                           kBusySeconds);
    return true;
}

void _QNQuickLobbyPage::OnTimeLimitAnswer(void* button)
{
    // Button tag 1 goes on with the search; a null argument or another button leaves it unsent.
    if (button && static_cast<_QNGUIComponent*>(button)->_tag == 1)
        OnStartGame(nullptr);
}

void _QNQuickLobbyPage::OnSearchAnswered(void*)
{
    if (!_startButton)
        return;
    _startButton->HideBusy();
    // HideBusy brings the normal look back: the stake may still be out of reach.
    _lackingLook = -1;
    UpdateStartLook();
}

bool _QNQuickLobbyPage::OnSettings(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->OpenWindow(kWindowInternetPrefs, nullptr);
    return true;
}

bool _QNQuickLobbyPage::OnReturnBack(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    // A second tap before the tick replaces the waiting timer, so the view is rebuilt once.
    _returnTimer.Cancel();
    // The view is rebuilt on the next tick, not inside the tap of a button it deletes.
    if (g_QNTimerManager)
        _returnTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNQuickLobbyPage>(this, &_QNQuickLobbyPage::ReturnToMoneyGame), nullptr, false, 0.001f);
    return true;
}

void _QNQuickLobbyPage::ReturnToMoneyGame(void*)
{
    _returnTimer.Reset();
    // Cleared along with collapsing the record; otherwise the next lobby state would open the
    // weekly view again.
    WeeklyViewWanted = false;
    if (_challenge)
        _challenge->_collapsed = true;
    _weeklyPanel->UpdateState();
    Layout();
}

void _QNQuickLobbyPage::OnWeeklyChanged(void*)
{
    if (_challenge)
    {
        // A collapsed challenge gives up the wish once its end is reached, the end second
        // included. While it still runs, the flag keeps its value.
        if (_challenge->_collapsed && _challenge->GetChallengeEnd() <= CurrentTime())
            WeeklyViewWanted = false;
        else if (!_challenge->_collapsed)
            WeeklyViewWanted = true;
    }
    if (!_scroll || !_weeklyPanel)
        return;
    _weeklyPanel->RefreshStandings();
    // A hidden page is not laid out here; OnLobbyState does that when it shows the page.
    if (_scroll->_visible)
        Layout();
}

void _QNQuickLobbyPage::OnDisconnected(void*)
{
    _challenge.reset();
    if (_weeklyPanel)
        _weeklyPanel->Clear();
    if (!_scroll)
        return;
    _laidOutView = -1;
    // Hiding the box makes the next OnShow put the loading overlay up again until a new lobby
    // state arrives.
    _scroll->_visible = false;
    _scroll->SetAlpha(0);
}

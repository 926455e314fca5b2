/*
 * Runs the sliding profile panel at the left edge of the menu: it builds the widget tree once,
 * then moves between collapsed, expanded and hidden while showing the account's name, photo and
 * coins. Four bus events lead to Refresh, which compares the account with what the coin counter
 * holds and may open the panel for a while, launch a coin flight or count down. A gain passes
 * through AddCoinFlight, OnCoinsArrived and OnCoinsDone, linked by timers. The panel state lives
 * in the tab button's tag, and the coin counter's tag tells whether a balance has been shown yet.
 */
#include "QNMenuProfile.h"

#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNBlinkEffect.h"
#include "QNButtonStateDescription.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUINumberTextBox.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNGreenButton.h"
#include "QNIntent.h"
#include "QNMoneyEffect.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPhoto.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kChestFlag = 0x10;
constexpr int kProfileRequest = 21;
constexpr int kGalleryRequest = 180;
constexpr std::uint32_t kShopGoldIntent = kIntentGold | kIntentShop | kIntentNeedsSignIn;
constexpr float kPulsePeriod = 0.3f;
constexpr float kPulseBrightness = 0.5f;
constexpr float kPulseScale = 0.2f;

// One hook for all panels; while it is null the gallery icon still pulses, but the chest is not
// given a target point.
_QNMenuProfile::ChestTarget s_chestTarget = nullptr;

// Null means there is no network client or nobody is signed in; the result is fetched anew for
// each use, since a disconnect can end it between two timer callbacks.
_QNMyPlayer* Account()
{
    return g_QNNetworkClient ? g_QNNetworkClient->_session : nullptr;
}

void PlaySound(const char* name)
{
    GameServices().PlaySound(name);
}

const char* Text(const char* key)
{
    const char* text = LookupText(key);
    return text && *text ? text : key;
}

// The shown alert when it is attached and is a chest.
_QNBaseAlert* ShownChest()
{
    _QNBaseAlert* alert = g_QNGUIManager ? g_QNGUIManager->GetAlert() : nullptr;
    if (!alert || !alert->GetParent() || !alert->GetModel() || !alert->GetModel()->HasFlag(kChestFlag))
        return nullptr;
    return alert;
}

void PulseOf(_QNGUIComponent* component, float seconds)
{
    _QNGUIPulseAnimation* pulse = component->Pulse();
    pulse->_period = kPulsePeriod;
    pulse->_pulseBrightness = true;
    pulse->_brightnessAmplitude = kPulseBrightness;
    pulse->_pulseScale = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = kPulseScale;
    // Zero sets no duration here: the gold bag's pulse is ended by StopPulse, the gallery icon's
    // by its time.
    if (seconds > 0.0f)
        pulse->SetDuration(seconds);
}

// Ends the gallery request's busy overlay when no answer came: without it the overlay would cover
// every screen for good.
class GalleryTimeout final : public _QNCallback
{
public:
    // Reads only globals and names no target, so it does not depend on the panel still existing
    // when the time runs out.
    void Invoke(void*) override
    {
        if (!g_QNGUIManager)
            return;
        g_QNGUIManager->HideBusyOverlay();
        g_QNGUIManager->ShowToast(Text("ErrorWebText"), true, _QNGUIComponent::ScreenWidth() / 2.0f,
                                  _QNGUIComponent::ScreenHeight() / 2.0f, _QNMenuProfile::kToastSeconds, 255, 255,
                                  255, 255);
    }
    void* GetTarget() const override { return nullptr; }
};

}  // namespace

void _QNMenuProfile::SetChestTarget(ChestTarget target)
{
    s_chestTarget = target;
}

_QNMenuProfilePanel* _QNMenuProfile::Create()
{
    return new _QNMenuProfile();
}

_QNMenuProfile::_QNMenuProfile()
{
    // The order matters: Show writes the state into the tab's tag and Refresh fills the widgets,
    // so both need the finished tree.
    Build();
    // The destructor walks the same four events; one added here has to be added there too.
    if (g_QNEventBus)
        for (int event : {kEventLoggedIn, kEventDisconnected, kEventPlayerValueChanged, kEventPlayerDataChanged})
            g_QNEventBus->Subscribe(event, new _QNDefaultCallback<_QNMenuProfile>(this, &_QNMenuProfile::Refresh));
    Show(false);
    Refresh();
}

_QNMenuProfile::~_QNMenuProfile()
{
    if (g_QNEventBus)
        for (int event : {kEventLoggedIn, kEventDisconnected, kEventPlayerValueChanged, kEventPlayerDataChanged})
            g_QNEventBus->Unsubscribe(event, this);
    // The timer callbacks hold this panel's raw pointer, so none may outlive it.
    _chestPulseTimer.Cancel();
    _autoCollapseTimer.Cancel();
    _retryTimer.Cancel();
    // Each effect is taken out of the tree before it is deleted, so its parent keeps no pointer to
    // it.
    for (auto& [effect, timer] : _coinFlights)
    {
        timer.Cancel();
        effect->RemoveFromParent();
        delete effect;
    }
    _coinFlights.clear();
}

// ---- the tree ----

void _QNMenuProfile::Build()
{
    SetSize(TabletOrPhone(345.0f, 217.0f), TabletOrPhone(434.0f, 249.0f));
    // Collapsed, the panel leaves a strip on screen that holds the tab: 345 - 278 = 67 on a
    // tablet, 217 - 185 = 32 on a phone.
    _collapsedX = TabletOrPhone(-278.0f, -185.0f);
    // Only the touch area takes taps: around it, a collapsed panel lets them through.
    _enabled = true;

    _background = new _QNGUIImage();
    _background->SetImage("background_menu_profile.png");
    AddSubview(_background);
    _background->FillParent();

    // Taps on the open panel stay on it.
    auto* touchArea = new _QNGUIComponent();
    touchArea->_enabled = true;
    touchArea->_touchable = true;
    touchArea->SetPosition(0.0f, TabletOrPhone(45.0f, 23.0f));
    touchArea->SetSize(TabletOrPhone(274.0f, 184.0f), TabletOrPhone(356.0f, 204.0f));
    AddSubview(touchArea);

    _tabFrame = new _QNGreenButton(kGreenTall);
    _tabFrame->_touchable = false;
    _tabFrame->SetPosition(TabletOrPhone(277.0f, 185.0f), TabletOrPhone(142.0f, 68.0f));
    AddSubview(_tabFrame);

    _tab = new _QNGUIButton();
    _tab->_touchable = true;
    _QNButtonStateDescription picture;
    picture.SetName("button_profile_hide.png", _QNGUIButton::kNormal);
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    _tab->AddImageState(picture);
    _tab->SetSize(TabletOrPhone(50.0f, 40.0f), TabletOrPhone(180.0f, 120.0f));
    _tab->SetPosition(TabletOrPhone(277.0f, 182.0f), TabletOrPhone(142.0f, 68.0f));
    _tab->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuProfile>(this, &_QNMenuProfile::Toggle));
    AddSubview(_tab);

    _nameButton = new _QNGreenButton(kGreenStandard | kGreenLookPlain);
    _nameButton->SetPosition(TabletOrPhone(70.0f, 21.0f), TabletOrPhone(51.0f, 26.0f));
    _nameButton->SetText("", 1, 1);
    // On a phone the photo spans x 2 to 32 while this button starts at 21, so the caption is moved
    // in by 15 to clear it; on a tablet the photo ends at 64.5, before the button's 70.
    if (_QNGUITextBox* caption = _nameButton->GetCaptionLayer(); caption && !TabletOrPhone(true, false))
        caption->SetMargins(15.0f, 0.0f, 0.0f, 0.0f);
    _nameButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnNameTapped));
    AddSubview(_nameButton);

    _photo = new _QNPhoto();
    _photo->_spinnerEnabled = false;
    _photo->SetLinearFiltering(true);
    _photo->SetBackgroundColor(127, 0, 0, 127);
    _photo->_enabled = true;
    _photo->_touchable = true;
    _photo->SetSize(TabletOrPhone(60.0f, 30.0f), TabletOrPhone(60.0f, 30.0f));
    _photo->SetPosition(TabletOrPhone(4.5f, 2.0f), TabletOrPhone(35.5f, 22.0f));
    _photo->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnNameTapped));
    AddSubview(_photo);

    _galleryButton = AddMenuButton(kGreenStandard | kGreenLookPlain, "Gallery", TabletOrPhone(118.0f, 63.0f),
                                   &_QNMenuProfile::OnGallery);
    // It has the disabled look but still takes taps, which OnQuests answers with a toast.
    _questsButton = AddMenuButton(kGreenStandard | kGreenLookDisabled, "Quests", TabletOrPhone(177.0f, 96.0f),
                                  &_QNMenuProfile::OnQuests);
    _statisticsButton = AddMenuButton(kGreenStandard | kGreenLookPlain, "Statistics", TabletOrPhone(236.0f, 129.0f),
                                      &_QNMenuProfile::OnStatistics);

    _levelBar = new _QNGUIButton();
    _levelBar->_touchable = true;
    _QNButtonStateDescription bar;
    bar.SetName("button_purple.png", _QNGUIButton::kNormal);
    _levelBar->AddImageState(bar)->SetSaturation(-1.0f);
    _levelBar->SetSize(TabletOrPhone(184.0f, 153.0f), TabletOrPhone(32.0f, 23.0f));
    _levelBar->SetPosition(TabletOrPhone(74.0f, 21.0f), TabletOrPhone(298.0f, 162.0f));
    _levelBar->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnLevelBar));
    AddSubview(_levelBar);
    _levelText = new _QNGUINumberTextBox();
    _levelText->SetFont("2", TabletOrPhone(22, 16));
    _levelText->SetColor(255, 255, 255, 255);
    _levelText->SetOutline(true);
    _levelText->SetOutlineColor(0, 0, 0, 127);
    _levelText->SetHorizontalAlignment(1);
    _levelText->SetVerticalAlignment(1);
    _levelBar->AddSubview(_levelText);
    _levelText->FillParent();
    _levelText->SetText("100/100");

    _plusButton = new _QNGUIButton();
    _plusButton->_touchable = true;
    _QNButtonStateDescription plus;
    plus.SetName("plus_button.png", _QNGUIButton::kNormal);
    plus.colorMode = _QNButtonStateDescription::kStateBrightness;
    _plusButton->AddImageState(plus);
    _plusButton->SetSize(TabletOrPhone(36.0f, 26.0f), TabletOrPhone(34.0f, 23.0f));
    _plusButton->SetPosition(TabletOrPhone(222.0f, 148.0f), TabletOrPhone(354.0f, 195.5f));
    _plusButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnPlus));
    AddSubview(_plusButton);

    _coins = new _QNGUINumberTextBox();
    _coins->SetFont("2", TabletOrPhone(22, 16));
    _coins->SetColor(255, 255, 255, 255);
    _coins->SetOutline(true);
    _coins->SetOutlineColor(0, 0, 0, 127);
    _coins->SetVerticalAlignment(1);
    _coins->SetFormat("⟲%d");
    _coins->SetSize(TabletOrPhone(184.0f, 153.0f), TabletOrPhone(22.0f, 16.0f));
    _coins->SetPosition(TabletOrPhone(73.0f, 21.0f), TabletOrPhone(360.0f, 198.0f));
    // The counter's tag is still 0 here, so the first balance replaces this 0 without counting as
    // a gain.
    _coins->SetValue(0, false);
    AddSubview(_coins);

    _galleryIcon = AddIcon("art_menu_gallery.png", TabletOrPhone(107.0f, 59.0f));
    _questsIcon = AddIcon("art_menu_achievement.png", TabletOrPhone(167.0f, 92.0f));
    _questsIcon->SetSaturation(-1.0f);
    _statisticsIcon = AddIcon("art_menu_statistics.png", TabletOrPhone(227.0f, 125.0f));
    _levelIcon = AddIcon("art_menu_lvl.png", TabletOrPhone(287.0f, 158.0f));
    _levelIcon->SetSaturation(-1.0f);
    _goldBag = AddIcon("art_menu_gold_bag.png", TabletOrPhone(347.0f, 192.0f));
    _goldBag->SetPosition(TabletOrPhone(10.0f, 2.0f), TabletOrPhone(347.0f, 192.0f));

    _levelNumber = new _QNGUITextBox();
    _levelNumber->SetFont("2", TabletOrPhone(26, 20));
    _levelNumber->SetColor(255, 255, 255, 255);
    _levelNumber->SetOutline(true);
    _levelNumber->SetOutlineColor(0, 0, 0, 200);
    _levelNumber->SetHorizontalAlignment(1);
    _levelNumber->SetVerticalAlignment(1);
    // Size and place are copied from the level icon so that the number is centred on it, which
    // needs the icon to be made first.
    _levelNumber->SetSize(_levelIcon->GetWidth(), _levelIcon->GetHeight());
    _levelNumber->SetPosition(_levelIcon->GetMarginX(), _levelIcon->GetMarginY());
    _levelNumber->SetText("1");
    AddSubview(_levelNumber);
}

_QNGUIImage* _QNMenuProfile::AddIcon(const char* picture, float y)
{
    auto* icon = new _QNGUIImage();
    icon->SetImage(picture);
    icon->SetSize(TabletOrPhone(52.0f, 31.0f), TabletOrPhone(49.0f, 29.0f));
    icon->SetPosition(TabletOrPhone(10.0f, 6.0f), y);
    AddSubview(icon);
    return icon;
}

_QNGreenButton* _QNMenuProfile::AddMenuButton(int style, const char* key, float y,
                                              bool (_QNMenuProfile::*tap)(_QNGUIComponent*))
{
    auto* button = new _QNGreenButton(style);
    button->SetText(Text(key), 1, 1);
    button->SetPosition(TabletOrPhone(73.0f, 21.0f), y);
    button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuProfile>(this, tap));
    AddSubview(button);
    return button;
}

// ---- states ----

int _QNMenuProfile::GetState() const
{
    // There is no separate state field: SetStateTag writes this tag, and it is readable only once
    // Build has made the tab.
    return _tab->_tag;
}

void _QNMenuProfile::SetStateTag(int state)
{
    _tab->_tag = state;
}

float _QNMenuProfile::CentredY() const
{
    // Rounded down to a whole unit: a height of 249 on a 320 high screen gives 35.5, so 35.
    return std::floor((ScreenHeight() - GetHeight()) / 2.0f);
}

// Brings the panel to its collapsed place, whether it was hidden, expanded or just built; it does
// not open it. Toggle and some of the tap handlers use it to close the panel.
void _QNMenuProfile::Show(bool animated)
{
    _visible = true;
    _autoCollapseTimer.Cancel();
    SetStateTag(kCollapsed);
    UpdateSparkle();
    // A slide begun by Hide would make the panel invisible at its end, so it has to be stopped
    // before the panel is placed again.
    StopAllAnimations();
    const float x = _collapsedX, y = CentredY();
    if (GetMarginX() == x && GetMarginY() == y)
        return;
    if (animated)
        MoveTo(nullptr, x, y, kMoveSeconds);
    else
        SetPosition(x, y);
    // Flights still in the air fade out with the closing panel but stay in the list: their timers
    // still bring the counter up to date and delete them.
    for (auto& flight : _coinFlights)
    {
        flight.first->SetEmitting(false);
        flight.first->FadeOut(nullptr, false, 0.15f)->_hideTargetAtEnd = true;
    }
}

void _QNMenuProfile::Hide()
{
    SetStateTag(kHidden);
    _autoCollapseTimer.Cancel();
    // Moved left by its full width, so that the tab leaves the screen as well.
    MoveTo(nullptr, -GetWidth(), GetMarginY(), kMoveSeconds)->_hideTargetAtEnd = true;
}

void _QNMenuProfile::Expand()
{
    _autoCollapseTimer.Cancel();
    SetStateTag(kExpanded);
    UpdateSparkle();
    MoveTo(nullptr, 0.0f, GetMarginY(), kMoveSeconds);
}

// A null sender marks a call from the program itself: it skips the sign-in page and the sound,
// which are meant for taps, and lets Refresh close the panel after a sign-out.
bool _QNMenuProfile::Toggle(_QNGUIComponent* sender)
{
    if (GetState() == kHidden)
        return false;
    if (sender)
    {
        if (!Account())
        {
            if (g_QNGUIManager)
                g_QNGUIManager->PostIntent(new _QNIntent(kIntentSignInPage | kIntentForMenu));
            return true;
        }
        PlaySound("mech_movement");
    }
    if (GetState() == kExpanded)
        Show(true);
    else if (GetState() == kCollapsed)
        Expand();
    return true;
}

void _QNMenuProfile::SetSignedIn(bool signedIn)
{
    if (!signedIn)
    {
        // With the tag at 0 the next account's balance is set outright; otherwise going from 0 to
        // 500 would look like a win of 500.
        _coins->_tag = 0;
        _coins->SetValue(0, true);
    }
    for (int i = 0; i < _tabFrame->GetSubviewCount(); ++i)
        _tabFrame->GetSubview(i)->_visible = signedIn;
    if (_QNGUIImage* picture = _tab->GetImageLayer())
        picture->SetSaturation(signedIn ? 0.0f : -1.0f);
}

void _QNMenuProfile::UpdateSparkle()
{
    const bool expanded = GetState() == kExpanded;
    // The sparkle marks the gallery button on an open panel and the tab frame otherwise, so the
    // other one loses it first.
    _QNBlinkEffect::DetachFrom(expanded ? static_cast<_QNGUIComponent*>(_tabFrame) : _galleryButton);
    if (!g_QNConfig || !g_QNConfig->_unseenItemsWaiting)
        return;
    _QNGUIComponent* target = expanded ? static_cast<_QNGUIComponent*>(_galleryButton) : _tabFrame;
    _QNBlinkEffect::AttachTo(target, 1, 0.0f, 0.0f, target->GetWidth(), target->GetHeight());
}

void _QNMenuProfile::Refresh(void*)
{
    _QNMyPlayer* account = Account();
    SetSignedIn(account != nullptr);
    if (!account)
    {
        if (GetState() == kExpanded)
            Toggle(nullptr);
        return;
    }
    const int money = account->GetMoney();
    // Compared with the counter's target, not its shown value, so a count under way is not taken
    // for a new change: target 650 and money 650 is no change even while 580 is showing.
    const bool changed = _coins->_tag == 1 && _coins->GetTarget() != money;
    const bool chestUp = ShownChest() != nullptr;
    if ((changed || chestUp) && (GetState() == kCollapsed || GetState() == kHidden))
    {
        _retryTimer.Cancel();
        // Out of sight the news would be missed, so the rest is put off; the counter keeps its old
        // target and the retry finds the same difference again.
        if (!_visible || !GetParent())
        {
            if (g_QNTimerManager)
                _retryTimer = g_QNTimerManager->Schedule(
                    new _QNDefaultCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnRetry), nullptr, false, kRetrySeconds);
            return;
        }
        Toggle(nullptr);
        _autoCollapseTimer.Cancel();
        // The panel was opened by itself and closes by itself; Show, Hide and Expand cancel this
        // timer, so a tap on the tab takes over.
        if (g_QNTimerManager)
            _autoCollapseTimer = g_QNTimerManager->Schedule(
                new _QNDefaultCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnAutoCollapse), nullptr, false,
                kAutoCollapseSeconds);
    }
    _goldBag->StopPulse();
    _galleryIcon->StopPulse();
    const std::string photo = account->GetPhotoFileName(false, true);
    _photo->SetPhoto(photo.empty() ? nullptr : photo.c_str(), _QNPhoto::kServerPhoto);
    _nameButton->SetText(account->GetName() ? account->GetName() : "", 1, 1);
    UpdateSparkle();

    // A gain leaves the counter alone until the coins land: 500 shown and 650 owned starts a
    // flight, while 400 owned counts down at once.
    if (changed && _coins->GetShownValue() < money)
        AddCoinFlight();
    else if (changed)
    {
        // The toast is worked out from the value still shown, so it has to come before SetValue.
        ShowCoinDelta();
        _coins->SetValue(money, true);
        _coins->_tag = 1;
    }
    else
    {
        _coins->SetValue(money, false);
        _coins->_tag = 1;
    }

    if (chestUp)
    {
        _chestPulseTimer.Cancel();
        if (g_QNTimerManager)
            _chestPulseTimer = g_QNTimerManager->Schedule(
                new _QNDefaultCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnChestPulse), nullptr, false,
                kChestPulseDelay);
    }
}

void _QNMenuProfile::OnRetry(void*)
{
    // The timer has fired, so its handle is dropped before Refresh may store a new one.
    _retryTimer.Reset();
    Refresh();
}

void _QNMenuProfile::OnAutoCollapse(void*)
{
    _autoCollapseTimer.Reset();
    Toggle(nullptr);
}

void _QNMenuProfile::OnChestPulse(void*)
{
    _chestPulseTimer.Reset();
    PulseOf(_galleryIcon, kCountSeconds);
    if (_QNBaseAlert* chest = ShownChest(); chest && s_chestTarget)
    {
        const float* b = _galleryIcon->GetBounds();
        // Bounds hold left, top, right and bottom; the point is the icon's centre, so edges at 10
        // and 62 give x = 36.
        s_chestTarget(chest, (b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f);
    }
}

// ---- money ----

void _QNMenuProfile::ShowCoinDelta()
{
    _QNMyPlayer* account = Account();
    if (!account || !g_QNGUIManager)
        return;
    char delta[24];
    // Rounded because the shown value can be fractional while counting: 650 owned against 499.6
    // shown gives +150; the format also puts a plus before gains.
    std::snprintf(delta, sizeof delta, "%+d",
                  account->GetMoney() - static_cast<int>(std::lround(_coins->GetShownValue())));
    const float* b = _coins->GetBounds();
    g_QNGUIManager->ShowToast(delta, true, (b[0] + b[2]) / 2.0f, b[1] - TabletOrPhone(10.0f, 5.0f), kToastSeconds, 255,
                              255, 255, 255);
}

void _QNMenuProfile::AddCoinFlight()
{
    auto* effect = new _QNMoneyEffect();
    _QNGUIComponent* parent = _goldBag->GetParent();
    parent->AddSubview(effect);
    effect->SetSize(parent->GetWidth(), parent->GetHeight());
    // From just above the screen's top at its middle into the bag, in the parent's own units.
    const float* box = parent->GetBounds();
    // Subtracting the parent's screen corner turns screen units into its own: with the panel at x
    // = 0, y = 167 on a tablet 1024 wide the start is (512, -187).
    const float startX = ScreenWidth() / 2.0f - box[0];
    const float startY = -box[1] - TabletOrPhone(20.0f, 10.0f);
    const float endX = _goldBag->GetMarginX() + _goldBag->GetWidth() / 2.0f;
    const float endY = _goldBag->GetMarginY() + _goldBag->GetHeight() / 2.0f;
    effect->SetFlight(startX, startY, endX, endY, (startX + endX) / 2.0f, (startY + endY) / 2.0f);
    _QNTimer timer;
    if (g_QNTimerManager)
        timer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnCoinsArrived),
                                           effect, false, kCoinFlightSeconds);
    _coinFlights.emplace_back(effect, timer);
}

void _QNMenuProfile::OnCoinsArrived(void* effect)
{
    const auto flight = std::find_if(_coinFlights.begin(), _coinFlights.end(),
                                     [effect](const auto& pair) { return pair.first == effect; });
    if (flight == _coinFlights.end())
        return;
    PlaySound("coins_counter");
    ShowCoinDelta();
    if (_QNMyPlayer* account = Account())
        _coins->SetValue(account->GetMoney(), true);
    PulseOf(_goldBag, 0.0f);
    // The second stage reuses the flight's timer slot, so the destructor can cancel whichever
    // stage is pending.
    if (g_QNTimerManager)
        flight->second = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNMenuProfile>(this, &_QNMenuProfile::OnCoinsDone), nullptr, false, kCountSeconds);
}

void _QNMenuProfile::OnCoinsDone(void*)
{
    if (_coinFlights.empty())
        return;
    // Flights all take the same time, so they finish in the order they were added and the front
    // one is the one that is done.
    _QNMoneyEffect* effect = _coinFlights.front().first;
    _coinFlights.erase(_coinFlights.begin());
    effect->RemoveFromParent();
    delete effect;
    // The bag's pulse has no duration of its own; with overlapping flights the last one to finish
    // ends it.
    if (_coinFlights.empty())
        _goldBag->StopPulse();
}

// ---- taps ----

bool _QNMenuProfile::OnNameTapped(_QNGUIComponent*)
{
    Show(true);
    if (_QNMyPlayer* account = Account())
    {
        auto* packet = new _QNNetworkPacket(64);
        packet->WriteInt(static_cast<int32_t>(account->GetId()));
        // The client needs no test of its own: Account returns null without one.
        g_QNNetworkClient->Send(kProfileRequest, packet);
    }
    PlaySound("button_sound");
    return true;
}

void _QNMenuProfile::RefuseWithToast(_QNGUIComponent* button, const char* key)
{
    PlaySound("chip_denied");
    if (!g_QNGUIManager)
        return;
    const float* b = button->GetBounds();
    g_QNGUIManager->ShowToast(Text(key), true, (b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f, kToastSeconds, 255, 255, 255,
                              255);
}

bool _QNMenuProfile::OnGallery(_QNGUIComponent* sender)
{
    // The gallery stays closed while a game object exists; a call without a sender shows the toast
    // on the gallery button.
    if (g_QNGame)
    {
        RefuseWithToast(sender ? sender : _galleryButton, "UnavailableInGame");
        return true;
    }
    PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBusyOverlay(nullptr, new GalleryTimeout(), kGalleryRequestSeconds);
    if (g_QNNetworkClient)
        g_QNNetworkClient->Send(kGalleryRequest, new _QNNetworkPacket(16));
    return true;
}

bool _QNMenuProfile::OnQuests(_QNGUIComponent* sender)
{
    RefuseWithToast(sender ? sender : _questsButton, "ComingSoon");
    return true;
}

bool _QNMenuProfile::OnStatistics(_QNGUIComponent*)
{
    // Hidden, not just collapsed, so that the tab is off the screen as well once the statistics
    // are open.
    Hide();
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventStatisticsOpening, nullptr);
    PlaySound("mech_movement");
    if (g_QNGUIManager)
        g_QNGUIManager->ShowStatistics(3, 0);
    return true;
}

bool _QNMenuProfile::OnPlus(_QNGUIComponent*)
{
    PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->PostIntent(new _QNIntent(kShopGoldIntent));
    if (GetState() == kExpanded)
    {
        SetStateTag(kCollapsed);
        Show(true);
    }
    return true;
}

bool _QNMenuProfile::OnLevelBar(_QNGUIComponent*)
{
    return true;
}

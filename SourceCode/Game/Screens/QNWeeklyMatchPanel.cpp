/*
 * Shows one weekly challenge record as a header plus a vertical stack whose contents depend on
 * registration, balance and three deadlines. Build makes the parts once, and UpdateState takes
 * them all out of the stack and puts back those the current state needs, so any change to the
 * record must be followed by a call to it. Taps lead to a confirmation alert, its answer sends a
 * packet, and the server's reply changes the record, lays the panel out again and posts an event
 * so that the page can follow. The boundary timer and the countdown bring about the same redraw
 * when a deadline passes. A balance change is held back for a moment, then rolled into the counter
 * by a chain of one-shot timers.
 */
#include "QNWeeklyMatchPanel.h"

#include "QNCallback.h"
#include "QNChallenge.h"
#include "QNComboBox.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUINumberTextBox.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGame.h"
#include "QNGreenButton.h"
#include "QNLiveCallback.h"
#include "QNLoading.h"
#include "QNMoneyEffect.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "QNQuestionMark.h"
#include "QNScreensCommon.h"
#include "QNStretchedImageDescription.h"
#include "QNTimerBox.h"
#include "QNTimerManager.h"
#include "QNWeeklyParts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Red, green, blue and alpha, each on a scale up to 255, in the order MakeOutlinedText takes them.
constexpr float kInfoColour[4] = {252, 230, 163, 255};
// A balance above this plays; at or below it the player must refill.
constexpr int kPlayableBalance = 9;
// Seconds the old balance stays on show before the counter starts to move.
constexpr float kBalanceDelay = 1.0f;
// Seconds from the start of the counter's roll to the removal of the money effect. As the effect
// is made before kBalanceDelay runs, it exists for about 1.0 + 3.3 = 4.3 seconds.
constexpr float kEffectLife = 3.3f;
// How often the last second before a deadline is looked at: a frame.
constexpr float kBoundaryWatch = 1.0f / 60.0f;

int64_t Now()
{
    return CurrentTime();
}

_QNGUITextBox* MakeOutlinedText(int size, float r, float g, float b, float a, float outlineAlpha)
{
    auto* text = new _QNGUITextBox();
    text->SetFont("2", size);
    text->SetColor(r, g, b, a);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, outlineAlpha);
    return text;
}

}  // namespace

// The token is a shared pointer to a pointer to this panel. Alert callbacks hold a copy of it, so
// they can find out that the panel has gone, which a plain pointer could not tell them.
_QNWeeklyMatchPanel::_QNWeeklyMatchPanel() : _token(std::make_shared<_QNWeeklyMatchPanel*>(this))
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
}

// The token is cleared first, so an alert still open when the panel dies no longer reaches it
// through the token. Timers and packet handlers hold the plain pointer and must be withdrawn one
// by one.
_QNWeeklyMatchPanel::~_QNWeeklyMatchPanel()
{
    *_token = nullptr;
    for (_QNTimer* timer : {&_balanceTimer, &_winsTimer, &_boundaryTimer, &_rewardTimer, &_effectTimer})
        timer->Cancel();
    // UpdateState keeps only some of these in the stack at a time, so a part may have no parent
    // that would delete it. Each is detached before the delete, which leaves no dangling child in
    // the stack. The null check covers a panel that was never built or never had a challenge.
    for (_QNGUIComponent* part :
         {_variantRow, static_cast<_QNGUIComponent*>(_infoText), static_cast<_QNGUIComponent*>(_variantChooser),
          static_cast<_QNGUIComponent*>(_mainButton), static_cast<_QNGUIComponent*>(_countdown), _standingsPart})
        if (part)
        {
            part->RemoveFromParent();
            delete part;
        }
    // The network client outlives the panel, and its handlers were given the plain pointer. A
    // packet arriving later would otherwise call into freed memory.
    if (g_QNNetworkClient)
        for (int type : {kPacketRegistered, kPacketClaimed, kPacketStandings, kPacketRoom, kPacketRefilled})
            if (g_QNNetworkClient->FindDescriptor(type))
                g_QNNetworkClient->RemoveHandler(type, this);
}

_QNMyPlayer* _QNWeeklyMatchPanel::Me()
{
    return screens::IsSignedIn() ? g_QNNetworkClient->_session : nullptr;
}

// The number lives with the signed-in player, so it survives this panel; _ownBalance stands in
// when nobody is signed in. That fallback starts at -1, which UpdateState reads as "nothing shown
// yet".
int _QNWeeklyMatchPanel::LastShownBalance() const
{
    const _QNMyPlayer* me = Me();
    return me ? me->GetServerCounter(0) : _ownBalance;
}

// Writes to the same place LastShownBalance reads from: counter 0 of the player, or the panel's
// own field. Counter 1 holds the wins in the same way.
void _QNWeeklyMatchPanel::SetLastShownBalance(int value)
{
    if (_QNMyPlayer* me = Me())
        me->SetServerCounter(0, value);
    else
        _ownBalance = value;
}

int _QNWeeklyMatchPanel::LastShownWins() const
{
    const _QNMyPlayer* me = Me();
    return me ? me->GetServerCounter(1) : _ownWins;
}

void _QNWeeklyMatchPanel::SetLastShownWins(int value)
{
    if (_QNMyPlayer* me = Me())
        me->SetServerCounter(1, value);
    else
        _ownWins = value;
}

// ---- building ----

void _QNWeeklyMatchPanel::Build()
{
    auto* bottom = new _QNGUIComponent();
    _bottomBar = bottom;
    AddSubview(bottom);
    bottom->SetLayout(kLayoutFill, 0.0f, 30.0f, 0.0f, 0.0f);
    auto* white = new _QNGUIComponent();
    white->SetBackgroundColor(255, 255, 255, 15);
    bottom->AddSubview(white);
    white->SetLayout(kLayoutFill, 0.0f, 0.0f, 0.0f, 13.0f);
    auto* edge = new _QNGUIImage();
    edge->SetImage("frame_week_event_bottom.png");
    edge->SetSize(GetWidth(), 16.0f);
    bottom->AddSubview(edge);
    edge->SetLayout(kLayoutLeft | kLayoutRight | kLayoutBottom, 0.0f, 0.0f, 0.0f, 0.0f);
    edge->SetSize(GetWidth(), 16.0f);

    // The header comes before the stack because the stack's position is worked out from the
    // header's height.
    BuildHeader();
    _stack = new _QNGUIVBox();
    _stack->_enabled = true;
    _stack->_touchable = true;
    _stack->_swallowTouches = false;
    _stack->SetVerticalScroll(false);
    // The height of 1 is a placeholder; UpdateState sets the real one from the content.
    _stack->SetSize(GetWidth(), 1.0f);
    // The stack overlaps the lower edge of the header a little: on a phone it starts at 46 - 5 =
    // 41.
    _stack->SetPosition(0.0f, _header->GetHeight() - TabletOrPhone(8.0f, 5.0f));
    AddSubview(_stack);
    BuildStackParts();
    BuildStandingsPart();
}

void _QNWeeklyMatchPanel::BuildHeader()
{
    _header = screens::MakeContainer();
    _header->SetSize(GetWidth(), TabletOrPhone(100.0f, 46.0f));
    AddSubview(_header);

    _eventPicture = new _QNGUIImage();
    _eventPicture->SetSize(GetWidth(), TabletOrPhone(100.5f, 46.0f));
    _header->AddSubview(_eventPicture);

    _icon = new _QNGUIImage();
    _icon->SetImage("icon_rate_week_challenge.png");
    _icon->SetSize(22.0f, 22.0f);
    _header->AddSubview(_icon);
    _icon->SetAlignment(kLayoutLeft | kLayoutCenterY, TabletOrPhone(20.0f, 5.0f), 0.0f);

    _questionMark = new _QNQuestionMark(2);
    _questionMark->SetHelpText(screens::Text("ChallengeQuestionMark"));
    _header->AddSubview(_questionMark);
    _questionMark->SetAlignment(kLayoutRight | kLayoutCenterY, TabletOrPhone(10.0f, 2.0f), 0.0f);

    _balanceFrame = MakeAlertField();
    _balanceFrame->SetSize(TabletOrPhone(100.0f, 80.0f), TabletOrPhone(28.0f, 22.0f));
    _balanceFrame->_visible = false;
    _header->AddSubview(_balanceFrame);

    _balanceCounter = new _QNGUINumberTextBox();
    _balanceCounter->SetFont("2", TabletOrPhone(22, 16));
    _balanceCounter->SetColor(255, 255, 255, 255);
    _balanceCounter->SetHorizontalAlignment(1);
    _balanceCounter->SetVerticalAlignment(1);
    _balanceCounter->SetFormat("⟲%d");
    _balanceFrame->AddSubview(_balanceCounter);
    _balanceCounter->FillParent();

    _title = MakeOutlinedText(TabletOrPhone(25, 16), 255, 255, 255, 255, 170);
    _title->SetVerticalAlignment(1);
    _title->_autoShrink = true;
    _title->_minFontSize = TabletOrPhone(15, 8);
    _header->AddSubview(_title);
    // Has to come last, since it reads the widths of the question mark and the balance frame and
    // places the title.
    PlaceBalanceParts();
}

// Lays the header out from the right: question mark, balance frame, then the title in what
// remains. On a phone with a panel 320 wide and a question mark 20 wide, frameRight is 2 + 20 + 3
// = 25, right is 25 + 80 + 5 = 110, left is 32, and the title gets 320 - 32 - 110 = 178.
void _QNWeeklyMatchPanel::PlaceBalanceParts()
{
    const float markRight = TabletOrPhone(10.0f, 2.0f);
    const float frameRight = markRight + _questionMark->GetWidth() + TabletOrPhone(10.0f, 3.0f);
    _balanceFrame->SetAlignment(kLayoutRight | kLayoutCenterY, frameRight, 0.0f);
    // The title runs from the icon to the balance, whether the balance shows or not.
    const float left = TabletOrPhone(20.0f, 5.0f) + 22.0f + 5.0f;
    const float right = frameRight + _balanceFrame->GetWidth() + 5.0f;
    _title->SetSize(std::max(1.0f, GetWidth() - left - right), _header->GetHeight());
    _title->SetPosition(left, 0.0f);
}

// The row, text, chooser and countdown are made here without a parent. UpdateState appends them
// when the state calls for them, and the destructor deletes them.
void _QNWeeklyMatchPanel::BuildStackParts()
{
    const float width = _stack->GetWidth();
    _variantRow = new _QNGUIComponent();
    _variantRow->SetSize(width, TabletOrPhone(25.0f, 18.0f));
    _variantText = MakeOutlinedText(TabletOrPhone(16, 12), 255, 255, 255, 200, 100);
    _variantText->SetHorizontalAlignment(1);
    _variantText->SetVerticalAlignment(1);
    _variantRow->AddSubview(_variantText);
    _variantText->FillParent();
    auto* limiter = new _QNGUIImage();
    limiter->SetImage("menu_limiter_top.png");
    limiter->SetAlpha(170);
    limiter->SetSize(TabletOrPhone(189.0f, 126.0f), TabletOrPhone(9.0f, 6.0f));
    _variantRow->AddSubview(limiter);
    limiter->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 0.0f);

    _infoText = MakeOutlinedText(TabletOrPhone(19, 16), kInfoColour[0], kInfoColour[1], kInfoColour[2], kInfoColour[3], 100);
    _infoText->SetMultiline(true);
    _infoText->SetHorizontalAlignment(1);
    _infoText->SetSize(width, 1.0f);

    _variantChooser = new _QNComboBox();
    _variantChooser->_swallowTouches = false;
    _variantChooser->SetChangeCallback(
        new _QNDefaultCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnVariantChosen));

    _countdown = new _QNTimerBox();
    _countdown->SetFont("2", TabletOrPhone(16, 12));
    _countdown->SetColor(255, 255, 255, 230);
    _countdown->SetOutline(true);
    _countdown->SetOutlineColor(0, 0, 0, 100);
    _countdown->SetHorizontalAlignment(1);
    _countdown->SetVerticalAlignment(1);
    _countdown->SetSize(200.0f, static_cast<float>(TabletOrPhone(20, 15)));
    // Two units of a long week ("5 days 23 hours") fill the box in some languages.
    _countdown->_autoShrink = true;
    _countdown->_minFontSize = TabletOrPhone(11, 8);
    _countdown->SetFinishCallback(new _QNDefaultCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnCountdownEnd));
}

// ---- the state ----

void _QNWeeklyMatchPanel::AppendCentred(_QNGUIComponent* part, float gap)
{
    // Rounded down to a whole unit so the part does not sit on a half: a part 201 wide in a stack
    // of 320 goes to 59, not 59.5.
    part->SetPosition(std::floor((_stack->GetWidth() - part->GetWidth()) / 2.0f), 0.0f);
    _stack->AppendWithGap(part, gap);
}

void _QNWeeklyMatchPanel::ShowInfo(const char* text, float gap)
{
    // The text is fitted first to learn its height at the stack's width. The box then gets the
    // full width back, so the centred lines stay centred across the stack.
    _infoText->SetText(text);
    _infoText->FitToBox(_stack->GetWidth(), 9999.0f);
    _infoText->SetSize(_stack->GetWidth(), _infoText->GetHeight());
    AppendCentred(_infoText, gap);
}

void _QNWeeklyMatchPanel::MakeMainButton()
{
    // Made with the first challenge, not with the page: its sparkles draw from the random sequence,
    // which a page without a challenge leaves as it was.
    if (_mainButton)
        return;
    _mainButton = new _QNGreenButton(kGreenMenu);
    _mainButton->_swallowTouches = false;
    _mainButton->SetText(screens::Text("Continue"), 1, 1);
    // Long captions reach the button's light edge: an outline keeps them readable.
    if (_QNGUITextBox* caption = _mainButton->GetCaptionLayer())
    {
        caption->SetOutline(true);
        caption->SetOutlineColor(0, 0, 0, 120);
    }
    _mainButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnMainButton));
}

// Sets the caption and look and appends the button. The look follows the clock at the time of the
// last layout, so OnMainButton compares the deadlines again at the tap.
void _QNWeeklyMatchPanel::SetMainButton(const char* key, bool enabled, float gap)
{
    _mainButton->SetText(screens::Text(key), 1, 1);
    _mainButton->SetLook(enabled ? kGreenLookEnabled : kGreenLookDisabled);
    AppendCentred(_mainButton, gap);
}

void _QNWeeklyMatchPanel::AppendCountdown(float gap)
{
    AppendCentred(_countdown, gap);
}

// Rebuilds the whole layout from the record and may be called at any time after Build. It compares
// the clock with the deadlines once at the top, so all branches below agree on the same moment.
void _QNWeeklyMatchPanel::UpdateState()
{
    if (!_challenge)
        return;
    _QNChallenge& record = *_challenge;
    const int64_t now = Now();

    _title->SetText(record.GetName().c_str());
    char picture[48];
    std::snprintf(picture, sizeof picture, "art_week_event_%d.png", record.GetPicture());
    _eventPicture->SetImage(picture);
    _variantText->SetText(screens::Text(GetVariantName(record.GetVariant())));

    const int64_t left = record.GetChallengeEnd() - now;
    // A deadline already past is clamped to zero, so the countdown never starts from a negative
    // time.
    _countdown->StartCountdown(static_cast<float>(std::max<int64_t>(left, 0)), 2, screens::Text("LeftTime"));
    if (left <= 0)
        _countdown->ShowTime(0);

    // The old number must be read before the new one is stored, or there would be nothing to
    // animate from. With 50 last shown and a balance of 60, the counter goes from 50 to 60. A
    // stored -1 means no earlier number, so the balance appears at once.
    const int shown = LastShownBalance();
    SetLastShownBalance(record.GetBalance());
    AnimateBalance(shown >= 0 ? shown : record.GetBalance(), record.GetBalance());
    _balanceFrame->_visible = record.IsRegistered();

    // Filled only while empty, so later layouts keep the player's choice. The preselected variant
    // is the first enabled one that is also offered, else the first offered: with {2, 3} offered
    // and {5, 3} enabled, 3 is chosen.
    if (_variantChooser->GetItemCount() == 0 && !_offeredVariants.empty())
    {
        for (int variant : _offeredVariants)
            _variantChooser->AddItem(screens::Text(GetVariantName(variant)), variant);
        int chosen = _offeredVariants.front();
        for (int enabled : GetEnabledVariants())
            if (std::find(_offeredVariants.begin(), _offeredVariants.end(), enabled) != _offeredVariants.end())
            {
                chosen = enabled;
                break;
            }
        _variantChooser->SelectById(chosen);
    }

    // Needed before the loop below, which calls every part without a null check.
    MakeMainButton();
    // Taken out one by one, so that each part knows it is out of the stack.
    for (_QNGUIComponent* part : {_variantRow, static_cast<_QNGUIComponent*>(_infoText),
                                  static_cast<_QNGUIComponent*>(_variantChooser), static_cast<_QNGUIComponent*>(_mainButton),
                                  static_cast<_QNGUIComponent*>(_countdown), _standingsPart})
        part->RemoveFromParent();
    _stack->SetContentOffset(0.0f, 0.0f);
    // Zero means there is no play area; only the playable state below sets another value.
    _playAreaOffset = 0;
    const bool beforeRegistrationEnd = now < record.GetRegistrationEnd();
    const bool beforeChallengeEnd = now < record.GetChallengeEnd();
    const bool beforePlayingEnd = now < record.GetPlayingEnd();

    // Collapsed, the panel shows just the button and, until the challenge ends, the countdown. The
    // standings stay out of the stack.
    if (record._collapsed)
    {
        // Continue looks enabled when there is something to do inside: register while registration
        // lasts, play, or refill. For an open, registered challenge after registration has ended,
        // a balance of 10 enables it and 9 does not.
        bool enabled;
        if (!record.IsRegistered())
            enabled = beforeRegistrationEnd;
        else if (!record.IsOpen())
            enabled = false;
        else
            enabled = record.GetBalance() > kPlayableBalance || beforeRegistrationEnd;
        SetMainButton("Continue", enabled, 10.0f);
        if (beforeChallengeEnd)
            AppendCountdown(0.0f);
    }
    else
    {
        // UpdateState runs after every change, so a pending boundary timer is left alone instead
        // of adding a second one.
        if (beforeChallengeEnd && !_boundaryTimer.IsActive())
            ScheduleBoundary();
        if (record.IsRegistered())
        {
            AppendCentred(_variantRow, 0.0f);
            if (!beforeChallengeEnd)
            {
                ShowInfo(screens::Text("ChallengeChallengeOver"), 20.0f);
                AppendCountdown(10.0f);
            }
            else if (beforePlayingEnd && record.GetBalance() > kPlayableBalance)
            {
                // The stack is laid out now, while it holds only the variant row, so the content
                // height marks where the play area begins. With the stack at 41 and content 18
                // high, the offset is 59. The large gap before the countdown keeps the space free
                // for the page's own controls.
                _stack->OnLayoutChanged();
                _playAreaOffset = static_cast<int32_t>(_stack->GetY() + _stack->GetContentHeight());
                AppendCountdown(TabletOrPhone(222.0f, 109.0f));
            }
            else if (beforePlayingEnd)
            {
                ShowInfo(screens::Text("ChallengeNotEnoughMoney"), 20.0f);
                // A refill is possible only until registration ends, even though play goes on
                // until the later of the checks above fails.
                SetMainButton("Refill", beforeRegistrationEnd, 10.0f);
                AppendCountdown(0.0f);
            }
            else
            {
                ShowInfo(screens::Text("ChallengeGameOut"), 20.0f);
                AppendCountdown(10.0f);
            }
        }
        else if (beforeChallengeEnd)
        {
            ShowInfo(screens::Format("Fee", {record.GetFee()}).c_str(), 20.0f);
            AppendCentred(_variantChooser, 3.0f);
            SetMainButton("TakePart", beforeRegistrationEnd, 5.0f);
            AppendCountdown(0.0f);
        }
        else
            ShowInfo(screens::Text("ChallengeChallengeOver"), 10.0f);
        AppendCentred(_standingsPart, TabletOrPhone(30.0f, 15.0f));
        // The part keeps its place in the stack but stays hidden until an answer has come. The
        // fade runs only on the change from hidden to visible, so ordinary redraws do not flash.
        if (!_standingsLoaded)
            _standingsPart->_visible = false;
        else if (!_standingsPart->_visible)
        {
            _standingsPart->_visible = true;
            _standingsPart->FadeIn(nullptr, true, kFade);
        }
    }
    // The layout must be brought up to date before the content height is read. The panel's own
    // height follows from it: a stack at 41 with 200 of content gives 41 + 200 + 25 = 266.
    _stack->OnLayoutChanged();
    _stack->SetSize(GetWidth(), std::max(1.0f, _stack->GetContentHeight()));
    SetSize(GetWidth(), _stack->GetY() + _stack->GetHeight() + 25.0f);
    PlaceSpinner();
}

// The spinner is found among the panel's children, while the standings part sits inside the stack,
// so the two positions are added. It has to be repeated after each layout because the standings
// move.
void _QNWeeklyMatchPanel::PlaceSpinner()
{
    _QNGUIComponent* spinner = FindSubviewByTag(kSpinnerTag);
    if (!spinner)
        return;
    if (!_standingsPart->GetParent())
        spinner->_visible = false;
    spinner->SetSize(_standingsPart->GetWidth(), _standingsPart->GetHeight());
    spinner->SetPosition(_stack->GetX() + _standingsPart->GetX(), _stack->GetY() + _standingsPart->GetY());
    BringSubviewToFront(spinner);
}

// Waits for the next of two deadlines: the end of registration, then the end of play. The end of
// the challenge is left to the countdown's finish callback. A boundary of 0 means neither lies
// ahead.
void _QNWeeklyMatchPanel::ScheduleBoundary()
{
    if (!_challenge || !g_QNTimerManager)
        return;
    const int64_t now = Now();
    int64_t boundary = 0;
    if (now < _challenge->GetRegistrationEnd())
        boundary = _challenge->GetRegistrationEnd();
    else if (now < _challenge->GetPlayingEnd())
        boundary = _challenge->GetPlayingEnd();
    if (boundary == 0)
        return;
    // Kept for OnBoundary, which may wake before the moment itself. With a boundary at 1000 and
    // the clock at 990, the timer runs 9 seconds, and the clock is then looked at every frame
    // until it reads 1000.
    _boundary = boundary;
    // The wall clock reads whole seconds, so up to one of them has already gone: wake a second
    // early and watch for the boundary itself.
    _boundaryTimer = g_QNTimerManager->Schedule(
        new _QNDefaultCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnBoundary), nullptr, false,
        static_cast<float>(std::max<int64_t>(boundary - now - 1, 0)));
}

void _QNWeeklyMatchPanel::OnBoundary(void*)
{
    // The one-shot timer has fired; releasing it lets UpdateState see no active timer and schedule
    // the next deadline.
    _boundaryTimer.Reset();
    if (Now() < _boundary && g_QNTimerManager)
    {
        _boundaryTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnBoundary), nullptr, false,
            kBoundaryWatch);
        return;
    }
    // The clock has now reached the deadline, so the layout takes the new state, and an expanded
    // panel sets a timer for the following boundary if there is one.
    UpdateState();
    PostChanged();
}

void _QNWeeklyMatchPanel::PostChanged()
{
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventWeeklyMatchChanged, nullptr);
}

// ---- taps ----

void _QNWeeklyMatchPanel::Refuse(const char* key)
{
    screens::PlaySound("chip_denied");
    if (!g_QNGUIManager)
        return;
    if (!_mainButton)
        return;
    // The bounds are left, top, right and bottom. The toast is centred 30 above the middle of the
    // button: for 100, 200, 220, 240 it appears at 160, 190.
    const float* b = _mainButton->GetBounds();
    g_QNGUIManager->ShowToast(screens::Text(key), false, (b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f - 30.0f, 5.0f, 255,
                              255, 255, 255);
}

// One button serves three purposes, told apart by the record: expand a collapsed panel, refill
// when registered, or register. The last two only open a confirmation; the sending happens in the
// answer methods.
bool _QNWeeklyMatchPanel::OnMainButton(_QNGUIComponent*)
{
    if (!_challenge)
        return true;
    _QNChallenge& record = *_challenge;
    const bool beforeRegistrationEnd = Now() < record.GetRegistrationEnd();
    if (record._collapsed)
    {
        screens::PlaySound("button_sound");
        record._collapsed = false;
        UpdateState();
        PostChanged();
        return true;
    }
    if (record.IsRegistered())
    {
        // With a playable balance the expanded layout does not include this button, so there is
        // nothing to do.
        if (record.GetBalance() > kPlayableBalance)
            return true;
        if (!beforeRegistrationEnd)
        {
            Refuse("ChallengeRefillOut");
            return true;
        }
        screens::PlaySound("request");
        // The alert can still be open when the panel is destroyed, so its callback goes through
        // the token and not through the plain pointer.
        if (g_QNGUIManager)
            g_QNGUIManager->ShowMessageAlert(
                screens::Text("AlertConfirmation"), screens::FormatCount("ChallengeRefillBalance", record.GetFee(), {record.GetFee()}).c_str(),
                screens::Text("Cancel"), screens::Text("Yes"),
                new _QNLiveCallback<_QNWeeklyMatchPanel>(_token, &_QNWeeklyMatchPanel::OnRefillAnswer), 0);
        return true;
    }
    if (!beforeRegistrationEnd)
    {
        Refuse("ChallengeRegistrationOut");
        return true;
    }
    screens::PlaySound("request");
    // A negative id means nothing is selected. The question then leaves the name empty, and
    // OnRegistrationAnswer sends nothing.
    const int variant = _variantChooser->GetSelectedId();
    const char* variantName = variant >= 0 ? screens::Text(GetVariantName(variant)) : "";
    if (g_QNGUIManager)
        g_QNGUIManager->ShowMessageAlert(
            screens::Text("AlertConfirmation"),
            screens::FormatCount("ChallengeRegistration", record.GetFee(), {record.GetFee(), variantName}).c_str(), screens::Text("Cancel"),
            screens::Text("Yes"), new _QNLiveCallback<_QNWeeklyMatchPanel>(_token, &_QNWeeklyMatchPanel::OnRegistrationAnswer),
            0);
    return true;
}

// Only the button tagged 1 goes ahead; a null button counts as a refusal. The record and the
// client are checked again because either may have gone while the alert was open.
void _QNWeeklyMatchPanel::OnRegistrationAnswer(void* button)
{
    if (!button || static_cast<_QNGUIComponent*>(button)->_tag != 1 || !_challenge || !g_QNNetworkClient)
        return;
    const int variant = _variantChooser->GetSelectedId();
    if (variant < 0)
        return;
    // The handler is in place before the request leaves, so the reply cannot arrive without one.
    g_QNNetworkClient->AddHandler(kPacketRegistered,
                                  new _QNPacketCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnRegistered));
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteByte(variant);
    g_QNNetworkClient->Send(kPacketRegister, packet);
}

void _QNWeeklyMatchPanel::OnRefillAnswer(void* button)
{
    if (!button || static_cast<_QNGUIComponent*>(button)->_tag != 1 || !_challenge || !g_QNNetworkClient)
        return;
    g_QNNetworkClient->AddHandler(kPacketRefilled,
                                  new _QNPacketCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnRefilled));
    g_QNNetworkClient->Send(kPacketRefill, new _QNNetworkPacket(64));
}

bool _QNWeeklyMatchPanel::OnRegistered(_QNNetworkPacket* packet)
{
    // The variant byte comes before the balance, and both must be read before the packet is
    // deleted. The handler frees the packet itself, also when the reply is then ignored.
    const int variant = packet->ReadByte();
    const int32_t balance = packet->ReadInt();
    delete packet;
    // A repeated reply, or one for a record since forgotten, changes nothing.
    if (!_challenge || _challenge->IsRegistered())
        return true;
    // The record is completed before RequestStandings, because the standings' variant comes from
    // the record once it is registered. Clearing the loaded flag hides the old standings until the
    // new ones arrive.
    _challenge->SetVariant(variant);
    _challenge->SetBalance(balance);
    _challenge->SetRegistered(true);
    _challenge->_collapsed = false;
    _standingsLoaded = false;
    RequestStandings();
    UpdateState();
    PostChanged();
    return true;
}

bool _QNWeeklyMatchPanel::OnRefilled(_QNNetworkPacket* packet)
{
    const int32_t balance = packet->ReadInt();
    delete packet;
    if (!_challenge || !_challenge->IsRegistered())
        return true;
    // The packet carries the new total, not the amount added, so it replaces the balance.
    // UpdateState finds the old number as last shown and animates the difference.
    _challenge->SetBalance(balance);
    UpdateState();
    PostChanged();
    return true;
}

// Setting the end to 0 makes the record count as over whatever the whole-second clock still reads;
// otherwise the layout could find the challenge running for a moment more. The panel also folds
// back to its collapsed form.
void _QNWeeklyMatchPanel::OnCountdownEnd(void*)
{
    if (!_challenge)
        return;
    _challenge->SetChallengeEnd(0);
    _challenge->_collapsed = true;
    UpdateState();
    PostChanged();
}

void _QNWeeklyMatchPanel::OnVariantChosen(void*)
{
    // The standings part's tag holds the variant shown or asked for, so choosing the same one
    // again sends no second request. Once registered, the record decides the variant and the
    // chooser has no say.
    if (!_challenge || _challenge->IsRegistered() || _standingsPart->_tag == _variantChooser->GetSelectedId())
        return;
    _standingsLoaded = false;
    RequestStandings();
}

// ---- the balance ----

void _QNWeeklyMatchPanel::AnimateBalance(int from, int to)
{
    // A change is already waiting. OnBalanceShown reads the latest balance when it fires, so
    // nothing is lost: if 10 to 20 is pending and 30 arrives, the counter later goes from 10 to
    // 30. Without this return, a redraw during the delay would find 20 already stored as shown and
    // jump straight to it.
    if (_balanceTimer.IsActive())
        return;
    if (from == to)
    {
        _balanceCounter->SetValue(to, false);
        return;
    }
    // The counter is put at the starting number without a roll, unless it already rests there.
    if (_balanceCounter->GetTarget() != from || _balanceCounter->GetShownValue() != from)
        _balanceCounter->SetValue(from, false);
    // Coins fly only for a gain, and an effect still running from an earlier gain is kept and not
    // doubled.
    if (to > from && !_moneyEffect)
    {
        _moneyEffect = new _QNMoneyEffect();
        _balanceFrame->AddSubview(_moneyEffect);
        const float x = std::floor(_balanceFrame->GetWidth() / 2.0f), y = std::floor(_balanceFrame->GetHeight() / 2.0f);
        _moneyEffect->SetPosition(x, y);
        // From above the top of the screen down into the counter.
        const float above = -(_balanceFrame->GetBounds()[1] + y + TabletOrPhone(60.0f, 30.0f));
        // Distances count from the centre of the frame, where the effect sits. On a phone, with
        // the frame's top at 12 and y at 11, above is -(12 + 11 + 30) = -53, which is 30 past the
        // top of the screen.
        _moneyEffect->SetFlight(0.0f, above, 0.0f, 0.0f, 0.0f, above / 2.0f);
    }
    if (g_QNTimerManager)
        _balanceTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnBalanceShown), nullptr, false,
            kBalanceDelay);
}

void _QNWeeklyMatchPanel::OnBalanceShown(void*)
{
    _balanceTimer.Reset();
    // Taken at this moment, not when the timer was set, so changes made during the delay are
    // included.
    const int target = LastShownBalance();
    if (_moneyEffect)
        screens::PlaySound("coins_counter");
    if (g_QNGUIManager)
    {
        char change[24];
        // The sign is always printed: a counter at 50 and a target of 60 give "+10", and a target
        // of 45 gives "-5". It must be worked out before SetValue below starts to move the
        // counter.
        std::snprintf(change, sizeof change, "%+d", target - static_cast<int>(std::lround(_balanceCounter->GetShownValue())));
        const float* b = _balanceCounter->GetBounds();
        g_QNGUIManager->ShowToast(change, false, (b[0] + b[2]) / 2.0f, b[1] - TabletOrPhone(10.0f, 5.0f), 5.0f, 255, 255,
                                  255, 255);
    }
    _balanceCounter->SetValue(target, true);
    if (_moneyEffect && g_QNTimerManager)
    {
        // A second change may come while the effect from the first still lives. The old timer is
        // dropped so that it does not remove the effect early, and the lifetime starts afresh.
        _effectTimer.Cancel();
        _effectTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNWeeklyMatchPanel>(this, &_QNWeeklyMatchPanel::OnEffectDone), nullptr, false,
            kEffectLife);
    }
}

// Detached from the balance frame before the delete, so the frame keeps no pointer to it, and then
// set to null, which lets AnimateBalance make a new one for the next gain.
void _QNWeeklyMatchPanel::OnEffectDone(void*)
{
    _effectTimer.Reset();
    if (!_moneyEffect)
        return;
    _moneyEffect->RemoveFromParent();
    delete _moneyEffect;
    _moneyEffect = nullptr;
}

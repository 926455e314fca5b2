/*
 * Shows the wait for an opponent: rows with times and stake, tips to read, and a spyglass that
 * looks around one large picture. BuildUI makes the widgets that the other methods write to, so it
 * has to run first. SetData starts the search and sets its limit, a tick each second counts up to
 * it, and OnOpponentFound stops the count and locks the back button under a watchdog. Update moves
 * the spyglass between two states, wandering inside a view and panning to the next. Closing stops
 * the tick and, for a quick search, tells the server.
 */
#include "QNAwaitingMatchWindow.h"

#include "QNAlertPressedFrame.h"
#include "QNBackButton.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFriendlyMatchWindow.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNQuickBets.h"
#include "QNRandom.h"
#include "QNScreensCommon.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

using screens::ByDevice;

namespace {

constexpr float kWhite[4] = {255, 255, 255, 255};
constexpr float kRed[4] = {242, 75, 75, 240};
constexpr float kToastSeconds = 5.0f;
constexpr float kStakeToastSeconds = 3.0f;
constexpr int kNarde = 0;
constexpr int kNardegammon = 5;

// Shared by all windows of this class, so a new search does not open with the tip shown last. Tips
// start at 1, so the initial 0 excludes none of them.
int s_lastTip = 0;

// "mm:ss" of a count of seconds, with the prefix; minutes grow past two digits when they must.
std::string Clock(const char* prefix, int seconds)
{
    seconds = std::max(seconds, 0);
    const int minutes = seconds / 60;
    char text[32];
    // For example, 75 gives "01:15", 45 gives "00:45" and 6000 gives "100:00".
    std::snprintf(text, sizeof text, "%s%.2d:%.2d", prefix, minutes, minutes < 1 ? seconds : seconds - 60 * minutes);
    return text;
}

std::string StakeText(int stake, const char* suffix)
{
    return "\u27F2" + std::to_string(stake) + suffix;
}

_QNGUITextBox* MakeText(const char* font, int size, float r, float g, float b, float a, bool outlined)
{
    auto* text = new _QNGUITextBox();
    text->SetFont(font, size);
    text->SetColor(r, g, b, a);
    if (outlined)
    {
        text->SetOutline(true);
        text->SetOutlineColor(0, 0, 0, 100);
    }
    text->SetHorizontalAlignment(1);
    text->SetVerticalAlignment(1);
    return text;
}

_QNGUIImage* MakeImage(const char* name, float width, float height)
{
    auto* image = new _QNGUIImage();
    image->SetImage(name);
    image->SetSize(width, height);
    return image;
}

// Takes over the packet in both cases: without a client it is deleted here, so callers can pass a
// new one and forget it.
void Send(int type, _QNNetworkPacket* packet)
{
    if (g_QNNetworkClient)
        g_QNNetworkClient->Send(type, packet);
    else
        delete packet;
}

void Append(std::vector<int>& list, int first, int last)
{
    // Both ends belong to the range: 8 to 22 adds 15 tips.
    for (int tip = first; tip <= last; ++tip)
        list.push_back(tip);
}

}  // namespace

// A mode other than kFriendly falls back to kQuick, so later tests need to tell just these two
// apart.
_QNAwaitingMatchWindow::_QNAwaitingMatchWindow(int mode) : _mode(mode == kFriendly ? kFriendly : kQuick)
{
    _style = kAlertNotification;
}

_QNAwaitingMatchWindow::~_QNAwaitingMatchWindow()
{
    // Both timers and the subscription hold this window's address and have to go before it does.
    _tick.Cancel();
    _watchdog.Cancel();
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventServerAttention, this);
}

_QNAwaitingMatchPanel* _QNAwaitingMatchWindow::Make(int mode)
{
    if (mode == kFriendly)
        return new _QNFriendlyMatchWindow();
    return new _QNAwaitingMatchWindow(kQuick);
}

void _QNAwaitingMatchWindow::Register()
{
    _QNGUIManager::SetAwaitingMatchFactory(&_QNAwaitingMatchWindow::Make);
}

int _QNAwaitingMatchWindow::GetLastTip()
{
    return s_lastTip;
}

// ---- building ----

void _QNAwaitingMatchWindow::BuildUI()
{
    _QNAwaitingMatchPanel::BuildUI();
    SetTitle(screens::Text("AwaitingMatch"));
    SetCloseButtonTouchable(false);
    _embedded = true;
    // A quick search animates the spyglass from the start; a friendly one waits until StartSearch
    // sets the flag.
    _searching = _mode == kQuick;
    // Zero also tells SetData that no search has begun, which makes its first packet call
    // StartSearch.
    _timeLimit = 0;
    _elapsed = 0;

    _waiting = screens::MakeContainer();
    AddContent(_waiting);
    _waiting->SetLayout(kLayoutFill, 0.0f, ByDevice(14.0f, 25.0f), 0.0f, 0.0f);
    // Read after the container has been added and laid out, since its width comes from that
    // layout.
    const float width = _waiting->GetWidth();

    _subtitle = MakeText("2", ByDevice(12, 16), 255, 255, 255, 200, true);
    _subtitle->_autoShrink = true;
    _subtitle->SetSize(width, static_cast<float>(ByDevice(16, 21)));
    _waiting->AddSubview(_subtitle);
    _subtitle->SetPosition(0.0f, 2.0f);
    _QNGUIImage* limiter = MakeImage("menu_limiter_top.png", ByDevice(126.0f, 189.0f), ByDevice(6.0f, 9.0f));
    limiter->SetAlpha(170);
    limiter->SetFlipX(true);
    _waiting->AddSubview(limiter);
    limiter->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, _subtitle->GetMarginY() + _subtitle->GetHeight());

    // The spyglass: the tavern seen through its round lens, the blur of a pan over it, its frame.
    const float viewSize = ByDevice(130.0f, 252.0f);
    const float viewX = ByDevice(45.0f, 141.0f), viewY = ByDevice(31.0f, 60.0f);
    _view = MakeImage("taverna_frames.jpg", viewSize, viewSize);
    _view->SetMaskImage("mask_spyglass.png");
    _view->_smooth = true;
    _waiting->AddSubview(_view);
    _view->SetPosition(viewX, viewY);
    float textureWidth = 0.0f, textureHeight = 0.0f;
    _view->GetNaturalSize(textureWidth, textureHeight);
    // Without the picture the view spans a whole cell.
    if (textureWidth > 0.0f && textureHeight > 0.0f)
    {
        // The share of the picture that the view covers at its natural scale: a view 130 wide on a
        // picture 1040 wide covers 0.125 of it. SetView uses these shares as texture coordinates.
        _extent[0] = viewSize / textureWidth;
        _extent[1] = viewSize / textureHeight;
    }
    // The blur has the same place, size and mask as the view, so it covers it exactly while
    // StartPan keeps it visible. The frame is added last and lies over both.
    _blur = MakeImage("taverna_blurring.png", viewSize, viewSize);
    _blur->SetMaskImage("mask_spyglass.png");
    _blur->_visible = false;
    _waiting->AddSubview(_blur);
    _blur->SetPosition(viewX, viewY);
    _QNGUIImage* frame = MakeImage("art_spyglass.png", ByDevice(140.0f, 272.0f), ByDevice(136.0f, 263.0f));
    _waiting->AddSubview(frame);
    frame->SetPosition(viewX - ByDevice(4.0f, 9.0f), viewY - ByDevice(2.0f, 5.0f));

    // The middle line of the right-hand column; the corners, rows, delimiter and status are placed
    // from it.
    const float centre = frame->GetMarginX() + frame->GetWidth() + ByDevice(90.0f, 152.0f);
    const float top = frame->GetMarginY();
    const float cornerWidth = ByDevice(59.0f, 89.0f);
    _QNGUIImage* leftCorner = MakeImage("deco_corner.png", cornerWidth, ByDevice(56.0f, 85.0f));
    _waiting->AddSubview(leftCorner);
    leftCorner->SetPosition(centre - ByDevice(75.0f, 119.0f), top);
    _QNGUIImage* rightCorner = MakeImage("deco_corner.png", cornerWidth, ByDevice(56.0f, 85.0f));
    rightCorner->SetFlipX(true);
    _waiting->AddSubview(rightCorner);
    // Mirrors the left corner around the centre. With the smaller values the left one covers 75 to
    // 16 before the centre and the right one 16 to 75 after it; the larger values give 119 and 30.
    rightCorner->SetPosition(centre + ByDevice(16.0f, 30.0f), top);

    BuildRows(centre, top);

    auto* delimiter = new _QNGUIImage();
    delimiter->SetImage("deco_delimeter.png");
    delimiter->SizeToImage();
    _waiting->AddSubview(delimiter);
    // BuildRows has run by now and makes at least two frames, so there is a last one.
    const _QNAlertPressedFrame* last = _rowFrames.back();
    delimiter->SetPosition(std::floor(centre - delimiter->GetWidth() / 2.0f),
                           last->GetMarginY() + last->GetHeight() + ByDevice(2.0f, 10.0f));

    const float statusLeft = leftCorner->GetMarginX();
    // From the outer edge of one corner to that of the other, 150 with the smaller values.
    const float statusWidth = rightCorner->GetMarginX() + rightCorner->GetWidth() - statusLeft;
    _status = MakeText("2", ByDevice(13, 16), 150, 230, 130, 255, true);
    _status->SetMultiline(true);
    _status->SetSize(statusWidth, 64.0f);
    _status->SetVerticalAlignment(0);
    _status->_visible = false;
    _waiting->AddSubview(_status);
    _status->SetPosition(std::floor(centre - statusWidth / 2.0f),
                         delimiter->GetMarginY() + delimiter->GetHeight() + ByDevice(0.0f, 10.0f));

    BuildTipBox();

    auto* back = new _QNBackButton();
    back->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNAwaitingMatchWindow>(this, &_QNAwaitingMatchWindow::OnBackTapped));
    AddSubview(back);
    _backButton = back;

    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventServerAttention,
                                new _QNDefaultCallback<_QNAwaitingMatchWindow>(this, &_QNAwaitingMatchWindow::OnCloseRequest));
}

void _QNAwaitingMatchWindow::BuildRows(float centre, float top)
{
    // The quick search has one row more than the friendly one, because it also shows a stake.
    const int count = _mode == kQuick ? 3 : 2;
    for (int i = 0; i < count; ++i)
    {
        _QNGUITextBox* text = MakeText("2", ByDevice(16, 22), 255, 255, 255, 255, false);
        text->_autoShrink = true;
        text->SetSize(ByDevice(100.0f, 150.0f), ByDevice(16.0f, 22.0f));
        _QNAlertPressedFrame* frame = _QNAlertPressedFrame::Wrap(text, 0, 0, 0, 0);
        _waiting->AddSubview(frame);
        // With frames 20 high and the smaller values, the rows start 27, 56 and 85 below the top.
        const float y = top + (frame->GetHeight() + ByDevice(9.0f, 15.0f)) * static_cast<float>(i) + ByDevice(27.0f, 45.0f);
        frame->SetPosition(std::floor(centre - frame->GetWidth() / 2.0f), y);

        _QNGUITextBox* caption = MakeText("2", ByDevice(11, 16), 252, 230, 163, 255, true);
        caption->_autoShrink = true;
        caption->SetText(screens::Text(("AwaitingWindowTitle" + std::to_string(i + 1)).c_str()));
        caption->SetSize(frame->GetWidth(), 16.0f);
        _waiting->AddSubview(caption);
        // The caption is 16 high and reaches 7 or 3 into the frame, so it sits across the frame's
        // upper edge.
        caption->SetPosition(frame->GetMarginX(), y - 16.0f + ByDevice(7.0f, 3.0f));
        _rows.push_back(text);
        _rowFrames.push_back(frame);
    }
    if (_mode != kQuick)
        return;
    const bool locked = g_QNConfig && g_QNConfig->_betLock;
    _betLockButton = new _QNGUIButton();
    _betLockButton->SetSize(32.0f, 32.0f);
    _betLockButton->SetTapThrottle(true);
    _QNButtonStateDescription picture;
    picture.SetName(locked ? "button_bet_lock.png" : "button_bet_unlock.png", _QNGUIButton::kNormal);
    // The pressed state uses the same picture with another brightness, so a change of the lock has
    // one name to replace.
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    picture.brightness[_QNGUIButton::kPressed] = 0.3f;
    _betLockButton->AddImageState(picture);
    _betLockButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNAwaitingMatchWindow>(this, &_QNAwaitingMatchWindow::OnBetLockTapped));
    _QNAlertPressedFrame* stakeFrame = _rowFrames[kStakeRow];
    stakeFrame->_enabled = true;
    stakeFrame->AddSubview(_betLockButton);
    _betLockButton->SetAlignment(kLayoutRight | kLayoutCenterY, ByDevice(3.0f, 10.0f), 0.0f);
}

void _QNAwaitingMatchWindow::BuildTipBox()
{
    _tip = MakeText("1", ByDevice(16, 20), 255, 255, 255, 230, false);
    _tip->SetMultiline(true);
    _tip->_lineSpacing = -5.0f;
    const float h = ByDevice(13.0f, 25.0f), v = ByDevice(8.0f, 20.0f);
    _tipFrame = _QNAlertPressedFrame::Wrap(_tip, h, v, h, v);
    _tipFrame->_enabled = true;
    _tipFrame->_touchable = true;
    _tipFrame->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNAwaitingMatchWindow>(this, &_QNAwaitingMatchWindow::OnTipTapped));
    _waiting->AddSubview(_tipFrame);
    _tipFrame->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, ByDevice(14.0f, 22.0f));

    // The caption gets no position here: it stands above the tip's frame, whose height is known
    // once ShowNextTip has measured a text.
    _tipCaption = MakeText("2", ByDevice(14, 22), 252, 230, 163, 255, true);
    _tipCaption->SetText(screens::Text("GameTips"));
    _tipCaption->FitToWidth(9999.0f);
    _waiting->AddSubview(_tipCaption);
}

_QNGUITextBox* _QNAwaitingMatchWindow::GetRowText(int row) const
{
    // A row that this mode lacks gives null, and SetRow then does nothing.
    return row >= 0 && row < static_cast<int>(_rows.size()) ? _rows[row] : nullptr;
}

void _QNAwaitingMatchWindow::SetRow(int row, const std::string& text)
{
    if (_QNGUITextBox* box = GetRowText(row))
        box->SetText(text.c_str());
}

void _QNAwaitingMatchWindow::SetStatus(const char* text)
{
    _status->SetText(text);
    // Null or empty text hides the status line.
    _status->_visible = text && *text;
}

// ---- input and closing ----

bool _QNAwaitingMatchWindow::OnKeyPress(int keyCode)
{
    if (keyCode == kKeyClose)
    {
        OnCloseButton();
        return true;
    }
    // Return is reported as handled though it does nothing here; other keys are left to the
    // caller.
    return keyCode == kKeyReturn;
}

bool _QNAwaitingMatchWindow::OnBackTapped(_QNGUIComponent*)
{
    // Once an opponent was found the search cannot be left (see OnOpponentFound).
    if (!_backButton || !_backButton->_enabled)
        return true;
    return OnCloseTapped(_backButton);
}

void _QNAwaitingMatchWindow::OnCloseRequest(void*)
{
    OnCloseButton();
}

void _QNAwaitingMatchWindow::OnWillClose()
{
    OnClosing();
}

void _QNAwaitingMatchWindow::OnClosing()
{
    _tick.Cancel();
    // Only a quick search is cancelled with this packet; the friendly mode closes without sending
    // one from here.
    if (_mode == kQuick)
        Send(kPacketCancel, new _QNNetworkPacket(64));
    if (g_QNGUIManager)
        g_QNGUIManager->CloseAwaitingMatchWindow();
    RunAwaitingMatchCallback();
}

// ---- the search ----

void _QNAwaitingMatchWindow::SetData(void* data)
{
    std::unique_ptr<_QNNetworkPacket> packet(static_cast<_QNNetworkPacket*>(data));
    if (!packet)
        return;
    const std::int32_t resume = packet->ReadInt();
    const std::int32_t limit = packet->ReadInt();
    const std::int32_t expected = packet->ReadInt();
    const int bet = packet->ReadByte();
    const int count = packet->ReadByte();
    std::string names;
    // The count stops at the end of the record.
    for (int i = 0; i < count && packet->GetRemaining() > 0; ++i)
    {
        if (!names.empty())
            names += ", ";
        names += GetVariantName(packet->ReadByte());
    }
    packet.reset();
    _subtitle->SetText(names.c_str());
    // Has to come before SetExpectedTime, which restarts the clock only when the elapsed time is
    // 0. A nonzero resume keeps the running count.
    if (resume == 0)
        _elapsed = 0;
    // Tested before the new limit is stored below; afterwards the first packet could not be told
    // from a later one.
    if (_timeLimit == 0)
        StartSearch();
    // Milliseconds are rounded up to whole seconds: 12300 becomes 13, and a negative value becomes
    // 0.
    SetExpectedTime(static_cast<int>(std::ceil(std::max(expected, 0) / 1000.0)));
    _timeLimit = limit;
    if (_mode == kQuick)
        ShowStake(bet);
}

void _QNAwaitingMatchWindow::ShowStake(int bet)
{
    if (!IsQuickBet(bet))
    {
        // No stake of ours: the row keeps what it shows.
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "The search names the stake index %d, which has no stake", bet);
        return;
    }
    // A negative _shownBet means that no stake was shown yet; it is treated like index 0.
    const int previous = _shownBet < 0 ? 0 : _shownBet;
    _shownBet = bet;
    // The first stake, or one that did not change, is written plainly, without toast or pulse.
    if (previous == 0 || previous == bet)
    {
        SetRow(kStakeRow, StakeText(QuickBets[bet], ""));
        return;
    }
    // The server lowered the stake to find an opponent.
    _QNGUITextBox* row = GetRowText(kStakeRow);
    ShowToastAbove(row, screens::Format("DecreasingTheBet", {QuickBets[bet]}).c_str(), 20.0f, kStakeToastSeconds, kRed);
    SetRow(kStakeRow, StakeText(QuickBets[bet], "\u27F1"));
    // An earlier pulse is ended first, so that two changes in a row do not run their effects on
    // top of each other.
    row->StopPulse();
    _QNGUIPulseAnimation* pulse = row->Pulse();
    pulse->_pulseAlpha = true;
    pulse->_colorAmplitude = -0.5f;
    pulse->_period = 0.5f;
    // Six periods of half a second, as long as the toast above the row stays.
    pulse->SetDuration(3.0f);
}

void _QNAwaitingMatchWindow::StartSearch()
{
    ShowNextTip();
    // The remainder 0 to 4 gives a view from 2 to 6; view 1 is left out of the random choice.
    SetView(2 + static_cast<int>(RandomUInt() % 5), 0.0f, 0.0f);
    _searching = true;
    screens::PlaySound("start_matching");
    _spyglassState = kWander;
    _timeInView = 0.0f;
    _blur->_visible = false;
    _velocity[0] = _velocity[1] = 0.0f;
    // Starting at the full step makes the first update pass it and draw a velocity at once, where
    // the view would otherwise stand still for a step.
    _wanderTimer = kWanderStep;
}

void _QNAwaitingMatchWindow::SetExpectedTime(int seconds)
{
    SetRow(kExpectedRow, Clock("~", seconds));
    // With the count under way its tick is already running, so only the estimate changes.
    if (_elapsed != 0)
        return;
    SetRow(kElapsedRow, Clock("", 0));
    // Cancelled before a new one is scheduled; two ticks would count two seconds at a time.
    _tick.Cancel();
    if (g_QNTimerManager)
        _tick = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNAwaitingMatchWindow>(this, &_QNAwaitingMatchWindow::OnTick),
                                           nullptr, true, 1.0f);
}

void _QNAwaitingMatchWindow::OnTick(void*)
{
    ++_elapsed;
    SetRow(kElapsedRow, Clock("", _elapsed));
    // The limit itself is still allowed: with a limit of 60 the window closes at the tick that
    // makes 61.
    if (_elapsed <= _timeLimit)
        return;
    _tick.Cancel();
    // Closed before the notice is shown, so the alert or toast comes up after the closing steps
    // have run.
    OnCloseButton();
    if (_mode == kQuick)
    {
        if (g_QNGUIManager)
            g_QNGUIManager->ShowMessageAlert(screens::Text("AlertAttention"), screens::Text("TooLongAwaitingOpponent"),
                                             screens::Text("OK"), nullptr, nullptr, 0);
    }
    else if (g_QNGUIManager)
    {
        const float x = _QNGUIComponent::ScreenWidth() / 2.0f, y = _QNGUIComponent::ScreenHeight() / 2.0f;
        g_QNGUIManager->ShowToast(screens::Text("GameReadyCanceled"), true, x, y, kToastSeconds, kWhite[0], kWhite[1],
                                  kWhite[2], kWhite[3]);
    }
}

void _QNAwaitingMatchWindow::OnOpponentFound(std::int32_t stake)
{
    if (_mode == kQuick)
    {
        // Here the stake is the amount itself, unlike the index that ShowStake looks up in
        // QuickBets.
        SetRow(kStakeRow, "\u27F2" + std::to_string(stake));
        _QNGUITextBox* row = GetRowText(kStakeRow);
        row->StopPulse();
        _QNGUIPulseAnimation* pop = row->Pulse();
        pop->_pulseScale = true;
        pop->_scaleAmplitude[0] = pop->_scaleAmplitude[1] = 1.0f;
        pop->_period = 0.5f;
        // Duration and period are equal, so the row swells once and does not keep pulsing.
        pop->SetDuration(0.5f);
    }
    if (g_QNGUIManager)
    {
        // Messages about the search, such as the one on a lowered stake, are out of date now.
        g_QNGUIManager->DestroyToasts();
        g_QNGUIManager->ClearAlerts();
    }
    screens::PlaySound("finish_matching");
    // Leads to kFoundView, which UpdateSpyglass does not leave again by itself.
    StartPan(true);
    _found = true;
    // Without this the time limit could still close the window after an opponent was found.
    _tick.Cancel();
    if (_backButton)
        _backButton->SetEnabled(false);
    // A match that never comes must not keep the player here for good.
    _watchdog.Cancel();
    if (g_QNTimerManager)
        _watchdog = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNAwaitingMatchWindow>(this, &_QNAwaitingMatchWindow::OnFoundTooLong), nullptr, false,
            kFoundWatchdog);
}

void _QNAwaitingMatchWindow::OnFoundTooLong(void*)
{
    // The watchdog runs once. It gives the back button back and leaves the decision to the player;
    // the window stays open.
    _watchdog.Reset();
    _QNLog::Instance().Write(_QNLog::Warning, "An opponent was found but no match came: the search can be left");
    if (_backButton)
        _backButton->SetEnabled(true);
}

bool _QNAwaitingMatchWindow::OnBetLockTapped(_QNGUIComponent*)
{
    screens::PlaySound("tab_sound");
    if (!g_QNConfig || !_betLockButton)
        return true;
    g_QNConfig->_betLock = !g_QNConfig->_betLock;
    const bool locked = g_QNConfig->_betLock;
    // The name is changed in the button's existing description, and ApplyState then puts the new
    // picture on screen.
    _betLockButton->GetStateDescription(_QNButtonStateDescription::kImage).SetName(
        locked ? "button_bet_lock.png" : "button_bet_unlock.png", _QNGUIButton::kNormal);
    _betLockButton->ApplyState();
    if (locked)
        ShowToastAbove(_betLockButton, screens::Text("BetLock"), 20.0f, kToastSeconds, kWhite);
    auto* packet = new _QNNetworkPacket(64);
    // Sends the new state rather than a request to toggle, so the server does not depend on
    // knowing the old one.
    packet->WriteBool(locked);
    Send(kPacketBetLock, packet);
    return true;
}

void _QNAwaitingMatchWindow::ShowToastAbove(const _QNGUIComponent* component, const char* text, float rise,
                                            float seconds, const float colour[4]) const
{
    if (!g_QNGUIManager || !component)
        return;
    const float* b = component->GetBounds();
    // The toast is centred on the component and raised: bounds 100, 200, 140, 232 with a rise of
    // 20 give the point 120, 196.
    g_QNGUIManager->ShowToast(text, true, (b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f - rise, seconds, colour[0],
                              colour[1], colour[2], colour[3]);
}

// ---- tips ----

bool _QNAwaitingMatchWindow::OnTipTapped(_QNGUIComponent*)
{
    ShowNextTip();
    return true;
}

std::vector<int> _QNAwaitingMatchWindow::TipCandidates() const
{
    bool narde = false, other = false;
    for (int variant : GetEnabledVariants())
    {
        // The enabled variants are sorted into two groups; with both kinds enabled, both flags end
        // up set.
        const bool nardeLike = variant == kNarde || variant == kNardegammon;
        narde |= nardeLike;
        other |= !nardeLike;
    }
    return TipsFor(other, narde);
}

std::vector<int> _QNAwaitingMatchWindow::TipsFor(bool otherVariants, bool nardeVariants)
{
    std::vector<int> tips;
    if (otherVariants)
        Append(tips, 1, 7);
    if (nardeVariants)
        Append(tips, 8, 22);
    // The general tips are added in every case, so the list holds at least 37; with both groups it
    // holds 59.
    Append(tips, 23, 59);
    return tips;
}

void _QNAwaitingMatchWindow::ShowNextTip()
{
    const std::vector<int> tips = TipCandidates();
    int tip = s_lastTip;
    // Draws until the tip differs from the last one. This ends because TipCandidates returns more
    // than one tip.
    while (tip == s_lastTip)
        tip = tips[RandomUInt() % tips.size()];
    s_lastTip = tip;
    const std::string key = "game_tips_" + std::to_string(tip);
    const char* text = screens::Text(key.c_str());
    _tip->SetText(text);
    // The text fills its frame: the frame is fitted to the text's measure.
    _QNTextMetrics measure;
    // The measure uses the box's own font, size and line spacing with word wrapping, so the frame
    // fits what the box will draw.
    _QNGUITextBox::MeasureText(measure, text, _tip->GetFont(), _tip->GetFontSize(), kLineBreakWord, true,
                               ByDevice(360.0f, 500.0f), 9999.0f, _tip->_lineSpacing, 0.0f);
    // Rounded up, since a frame even slightly smaller than the measure could wrap or cut the text.
    _tipFrame->FitSize(std::ceil(measure.width), std::ceil(measure.height));
    _tipFrame->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, ByDevice(14.0f, 22.0f));
    // Uses the frame's new position, so it has to follow the fitting and alignment; the gap
    // between caption and frame is 2.
    _tipCaption->SetPosition(std::floor((_waiting->GetWidth() - _tipCaption->GetWidth()) / 2.0f),
                             _tipFrame->GetY() - 2.0f - _tipCaption->GetHeight());
}

// ---- the spyglass ----

void _QNAwaitingMatchWindow::SetView(int view, float dx, float dy)
{
    // A number outside the range changes neither the picture nor the stored view and offsets.
    if (view < 1 || view > kViewCount)
        return;
    _viewNumber = view;
    _dx = dx;
    _dy = dy;
    // The picture is a grid of two columns and three rows, numbered row by row from 1. View 4 lies
    // at 0.5 and 1/3, view 5 at 0 and 2/3.
    const float cellU = view % 2 == 1 ? 0.0f : 0.5f;
    const float cellV = static_cast<float>((view + 1) / 2 - 1) / 3.0f;
    // The margin leaves space for wandering. With a margin of 0.1 and an extent of 0.5 the window
    // runs from 0.05 to 0.5 within the cell at offset 0.
    const float u = cellU + dx + kViewMargin * _extent[0];
    const float v = cellV + dy + kViewMargin * _extent[1];
    _view->SetTextureCoords(u, v, u + (1.0f - kViewMargin) * _extent[0], v + (1.0f - kViewMargin) * _extent[1]);
}

int _QNAwaitingMatchWindow::RandomViewBut(int current) const
{
    int view = current;
    // Five views can be drawn, so one that differs from the current turns up and the loop ends.
    while (view == current)
        view = 2 + static_cast<int>(RandomUInt() % 5);
    return view;
}

void _QNAwaitingMatchWindow::StartPan(bool found)
{
    _spyglassState = kPan;
    _timeInView = 0.0f;
    _nextView = found ? kFoundView : RandomViewBut(_viewNumber);
    _panDirection = RandomBool() ? 1.0f : -1.0f;
    // The pan's length is measured from where wandering left the view, not from the cell's edge.
    _panStart = _dx;
    _panPhase = 1;
    // The blur shows a third of its strip and moves towards the other end: from 0 upwards, or from
    // 2/3 downwards, where its far edge is at 1.
    _blurOffset = _panDirection > 0.0f ? 0.0f : 2.0f / 3.0f;
    _blur->_visible = true;
}

void _QNAwaitingMatchWindow::Update(float seconds)
{
    if (_searching)
        UpdateSpyglass(seconds);
    _QNAwaitingMatchPanel::Update(seconds);
}

void _QNAwaitingMatchWindow::UpdateSpyglass(float dt)
{
    if (_spyglassState == kWander)
    {
        _timeInView += dt;
        _wanderTimer += dt;
        if (_wanderTimer > kWanderStep)
        {
            _wanderTimer = 0.0f;
            // The sideways speed is halved, to at most 0.04 against 0.08 vertically.
            _velocity[0] = 0.5f * RandomRange(-0.08f, 0.08f);
            _velocity[1] = RandomRange(-0.08f, 0.08f);
        }
        // The movement slows as the stay goes on: after a quarter of kViewSeconds the factor is
        // 0.5, and from 9/16 on it rests at its floor of 0.25.
        const float damping = std::max(0.25f, 1.0f - std::sqrt(_timeInView / kViewSeconds));
        const float dx = std::clamp(_dx + _velocity[0] * damping * dt, -kViewMargin, kViewMargin);
        const float dy = std::clamp(_dy + _velocity[1] * damping * dt, -kViewMargin, kViewMargin);
        SetView(_viewNumber, dx, dy);
        // The found view is exempt, so the spyglass stays on it.
        if (_timeInView >= kViewSeconds && _viewNumber != kFoundView)
            StartPan(false);
        return;
    }
    // Both halves of a pan together take about a third of a second, from 0.5 + 0.5 at a speed of
    // 3; at a speed of 2 the blur covers its 2/3 in the same time.
    _blurOffset += 2.0f * dt * _panDirection;
    _blur->SetTextureCoords(_blurOffset, 0.0f, _blurOffset + 1.0f / 3.0f, 1.0f);
    float x = _dx + 3.0f * dt * _panDirection;
    float y = _dy;
    if (_panPhase == 1)
    {
        // Half the picture's width is one column. After that distance, behind the blur, the view
        // is exchanged and starts half a width on the other side, so the motion seems to go on in
        // one direction.
        if (std::fabs(x - _panStart) >= 0.5f)
        {
            _panPhase = 2;
            _viewNumber = _nextView;
            x = -0.5f * _panDirection;
            y = 0.0f;
        }
    }
    else if (x * _panDirection >= 0.0f)
    {
        _spyglassState = kWander;
        _timeInView = 0.0f;
        _blur->_visible = false;
        _velocity[0] = _velocity[1] = 0.0f;
        _wanderTimer = kWanderStep;
        // Removes the overshoot of the last step, so wandering begins in the middle of its range.
        x = y = 0.0f;
    }
    // Also stores x and y as the new offsets, from which the next update goes on.
    SetView(_viewNumber, x, y);
}

/*
 * Shows the ban and counts it down. The constructor copies the notice, and BuildUI lays out the
 * ban text, the reason and the time text from top to bottom, each offset by the margin and height
 * of the one before. If time is left, BuildUI also starts a repeating one-second timer. OnTick
 * lowers the same _secondsLeft that the layout was built from, and at zero OnCountdownEnd swaps
 * the time text for a Continue button. A tap on it only posts a bus event; the window does not
 * close itself here.
 */
#include "QNBanWindow.h"

#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGreenButton.h"
#include "QNNetworkClient.h"
#include "QNSignInSupport.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <optional>

using namespace signin;

_QNBanWindow::_QNBanWindow(const _QNSuspensionNotice* notice)
{
    _style = kAlertNotification;
    // Without a notice the reason stays empty and the time zero, so BuildUI starts no countdown.
    if (notice)
    {
        _reason = notice->text;
        _secondsLeft = notice->seconds;
    }
}

_QNBanWindow::~_QNBanWindow()
{
    // The repeating callback holds a plain pointer to this window, so it must not fire once the
    // window is gone.
    _tick.Cancel();
}

// Picks the largest unit that fits and the next smaller one, and drops the rest: 90061 seconds are
// 1 day with 3661 left, which gives 1 hour, and the last 61 seconds are not shown.
std::string _QNBanWindow::FormatUnits(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    const int64_t days = seconds / 86400, rest = seconds % 86400;
    // Each unit's word in the form of its count ("1 hour", "2 hours").
    auto unit = [](int64_t count, const char* word) { return std::to_string(count) + " " + LookupCountText(word, count); };
    std::string units;
    // The bounds are inclusive and a zero second unit is still written: 3600 gives 1 hour and 0
    // minutes, 3599 gives 59 minutes and 59 seconds.
    if (seconds >= 86400)
        units = unit(days, "days") + " " + unit(rest / 3600, "hours");
    else if (seconds >= 3600)
        units = unit(seconds / 3600, "hours") + " " + unit(seconds % 3600 / 60, "minutes");
    else if (seconds >= 60)
        units = unit(seconds / 60, "minutes") + " " + unit(seconds % 60, "seconds");
    else
        units = unit(seconds, "seconds");
    return units;
}

std::string _QNBanWindow::FormatTimeLeft(int64_t seconds)
{
    const std::string units = FormatUnits(seconds);
    const std::optional<std::string> filled = _QNCheckedFormat::Fill(Text("LeftTime"), {units.c_str()});
    // If the localised text cannot be filled, the bare units are shown instead.
    return filled.value_or(units);
}

void _QNBanWindow::BuildUI()
{
    _QNBaseAlertWindow::BuildUI();
    SetTitle(Text("AccountBlocked"));
    // A content area without a width yet falls back to the background's width less 40.
    const float width = _content->GetWidth() > 0 ? _content->GetWidth() : _background->GetWidth() - 40;
    const float textWidth = width - PhoneTablet(60.0f, 120.0f);

    // "Ban" is filled with the time the ban lasts and its reason.
    auto* ban = new _QNGUIHyperTextBox();
    ban->SetFont("2", PhoneTablet(14, 19));
    ban->SetMultiline(true);
    ban->SetHorizontalAlignment(1);
    ban->SetColor(252, 230, 163, 255);
    ban->SetOutline(true);
    ban->SetOutlineColor(0, 0, 0, 100);
    ban->SetLinkColor(87, 193, 79, 255);
    const std::string duration = FormatUnits(_secondsLeft);
    const std::optional<std::string> text = _QNCheckedFormat::Fill(Text("Ban"), {duration.c_str(), _reason.c_str()});
    // A failed fill shows the "Ban" text unfilled rather than nothing.
    ban->SetText(text ? text->c_str() : Text("Ban"));
    ban->FitToWidth(textWidth);
    _content->AddSubview(ban);
    ban->SetAlignment(kLayoutTop | kLayoutCenterX, 0, PhoneTablet(24.0f, 45.0f));

    // The reason in a pressed frame.
    auto* frame = new _QNGUIComponent();
    frame->SetBackgroundColor(0, 0, 0, 90);
    frame->SetSize(textWidth, PhoneTablet(125.0f, 230.0f));
    _content->AddSubview(frame);
    // Needs the ban text already fitted and aligned, since its height depends on how the text
    // wraps.
    frame->SetAlignment(kLayoutTop | kLayoutCenterX, 0, ban->GetMarginY() + ban->GetHeight() + 5);
    auto* reason = new _QNGUITextBox();
    reason->SetFont("1", PhoneTablet(16, 18));
    reason->SetMultiline(true);
    reason->SetText(_reason.c_str());
    reason->FitToBox(textWidth - PhoneTablet(20.0f, 40.0f), frame->GetHeight());
    frame->AddSubview(reason);
    reason->SetPosition(PhoneTablet(10.0f, 20.0f), 0);

    if (IsTablet())
    {
        auto* panda = new _QNGUIImage();
        panda->SetImage("panda_3.png");
        panda->SetSize(198, 208);
        _background->AddSubview(panda);
        panda->SetAlignment(kLayoutLeft | kLayoutBottom, 60, 40);
    }

    _timerBox = new _QNGUITextBox();
    _timerBox->SetFont("2", PhoneTablet(12, 16));
    _timerBox->SetColor(255, 255, 255, 230);
    _timerBox->SetOutline(true);
    _timerBox->SetOutlineColor(0, 0, 0, 100);
    _timerBox->SetHorizontalAlignment(1);
    _timerBox->SetSize(textWidth, PhoneTablet(16.0f, 22.0f));
    _content->AddSubview(_timerBox);
    _timerBox->SetAlignment(kLayoutTop | kLayoutCenterX, 0, frame->GetMarginY() + frame->GetHeight() + 5);
    // A ban of no time starts no countdown: no time text and no Continue (the player can skip).
    if (_secondsLeft > 0 && g_QNTimerManager)
    {
        // Written here because OnTick lowers the count before it writes: from 10, the first tick
        // already shows 9.
        _timerBox->SetText(FormatTimeLeft(_secondsLeft).c_str());
        _tick = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNBanWindow>(this, &_QNBanWindow::OnTick), nullptr,
                                           true, 1.0f);
    }
    else
        _timerBox->_visible = false;
}

void _QNBanWindow::Show()
{
    _QNBaseAlertWindow::Show();
}

void _QNBanWindow::OnTick(void*)
{
    _secondsLeft = _secondsLeft > 0 ? _secondsLeft - 1 : 0;
    _timerBox->SetText(FormatTimeLeft(_secondsLeft).c_str());
    if (_secondsLeft == 0)
    {
        // Stops the repeat before the end is handled, so later ticks do not run it again.
        _tick.Cancel();
        OnCountdownEnd();
    }
}

void _QNBanWindow::OnCountdownEnd()
{
    _timerBox->_visible = false;
    // A repeated call keeps the existing button instead of stacking a second one.
    if (_continueButton)
        return;
    _continueButton = new _QNGreenButton(kGreenMenu);
    _continueButton->SetText(Text("Continue"), 1, 1);
    _continueButton->SetTapThrottle(true);
    _continueButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBanWindow>(this, &_QNBanWindow::OnContinueTapped));
    _content->AddSubview(_continueButton);
    // Takes the top margin of the hidden time text, so the button appears where the countdown
    // stood.
    _continueButton->SetAlignment(kLayoutTop | kLayoutCenterX, 0, _timerBox->GetMarginY());
}

bool _QNBanWindow::OnContinueTapped(_QNGUIComponent*)
{
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventAccountFlowContinues, nullptr);
    PlaySound("button_sound");
    return true;
}

/*
 * Asks the player to rate the app with a row of stars. A tap on a star stores the rating, lights
 * the stars and starts a timer; when it fires, a full rating leads to the store page and a lower
 * one to the feedback alert, and this alert closes. Cancelling takes another path, through the
 * model's callback, and only postpones the question.
 */
#include "QNVotingAlert.h"

#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNFormat.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNPlacement.h"
#include "QNScreensCommon.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace screens;

namespace {

_QNGUITextBox* MakeText(const char* font, int size, float r, float g, float b, const char* text)
{
    auto* box = new _QNGUITextBox();
    box->SetFont(font, size);
    box->SetColor(r, g, b, 230);
    box->SetOutline(true);
    box->SetOutlineColor(0, 0, 0, 100);
    box->SetHorizontalAlignment(1);
    box->SetMultiline(true);
    box->SetText(text);
    return box;
}

}  // namespace

_QNVotingAlert::_QNVotingAlert(_QNBaseAlertObject* model) : _QNMediaAlert(model) {}

_QNVotingAlert::~_QNVotingAlert()
{
    // The pending callback holds a plain pointer to this alert, so it must not fire after
    // destruction.
    _resultTimer.Cancel();
}

_QNBaseAlert* _QNVotingAlert::Make(_QNBaseAlertObject* model)
{
    return new _QNVotingAlert(model);
}

void _QNVotingAlert::Register()
{
    _QNGUIManager::SetAlertViewFactory(kAlertVoting, &_QNVotingAlert::Make);
}

_QNGUIImage* _QNVotingAlert::GetStar(int index) const
{
    return index >= 0 && index < kStars ? _stars[index] : nullptr;
}

void _QNVotingAlert::BuildUI()
{
    // The base creates the message and buttons that the code below measures and changes, so it has
    // to run first.
    _QNMediaAlert::BuildUI();
    if (_leftButton)
        _leftButton->SetLook(kGreenLookDisabled);
    if (_model)
        _model->SetCallback(new _QNDefaultCallback<_QNVotingAlert>(this, &_QNVotingAlert::OnCancel));
    // The message is hidden but not removed: its position and width still define the column for
    // the texts.
    _message->_visible = false;

    const bool tablet = IsTablet();
    const int size = ByDevice(16, 23);
    const float x = _message->GetMarginX(), width = _message->GetWidth();
    const std::string invitation = Format("VoteAppMessage1", {Text("AppName")});
    _invitation = MakeText("2", size, 255, 255, 255, invitation.c_str());
    // As wide as its column, its lines centred in it.
    const float column = tablet ? 270.0f : 180.0f;
    _invitation->FitToWidth(column);
    _invitation->SetSize(column, _invitation->GetHeight());
    AddContent(_invitation);
    // Just under the line that ends the title band of our alert art.
    _invitation->SetPosition(x, LargeAlertTitleLine() + ByDevice(6.0f, 10.0f));

    auto* delimiter = new _QNGUIImage();
    delimiter->SetImage("deco_delimeter.png");
    delimiter->SizeToImage();
    PlaceBelowCentered(delimiter, _invitation, 0, 7);

    // Centred under the delimiter, but never over the picture at the left.
    _QNGUITextBox* rate = MakeText("1", size, 255, 255, 255, Text("VoteAppMessage3"));
    rate->FitToWidth(width);
    AddContent(rate);
    const float centre = delimiter->GetMarginX() + delimiter->GetWidth() / 2;
    // With x 100, width 200 and a text 150 wide, the range is 100 to 150, so a wish for 185
    // becomes 150. The text must not be wider than the column, or the clamp's limits would cross;
    // fitting it above sees to that.
    const float rateX = std::clamp(std::trunc(centre - rate->GetWidth() / 2), x, x + width - rate->GetWidth());
    rate->SetPosition(rateX, delimiter->GetMarginY() + delimiter->GetHeight());

    const float starWidth = ByDevice(27.0f, 41.0f), starHeight = ByDevice(26.0f, 39.0f), gap = ByDevice(5.0f, 10.0f);
    // There is one gap fewer than there are stars, as none follows the last.
    const float row = kStars * starWidth + (kStars - 1) * gap;
    const float left = std::trunc(rate->GetMarginX() + rate->GetWidth() / 2 - row / 2);
    const float top = rate->GetMarginY() + rate->GetHeight() + 10;
    for (int i = 0; i < kStars; ++i)
    {
        auto* star = new _QNGUIImage();
        star->SetImage("star_not_active.png");
        star->SetSize(starWidth, starHeight);
        // Tags count from 0, and OnStar adds 1 to get the rating.
        star->_tag = i;
        star->_enabled = true;
        star->_touchable = true;
        star->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNVotingAlert>(this, &_QNVotingAlert::OnStar));
        AddContent(star);
        star->SetPosition(left + i * (starWidth + gap), top);
        _QNGUIPulseAnimation* pulse = star->Pulse();
        pulse->_period = 0.5f;
        pulse->_pause = 1.0f;
        pulse->_pulseScale = true;
        pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.5f;
        pulse->_pulseBrightness = true;
        pulse->_brightnessAmplitude = 0.25f;
        // Each star starts 0.15 seconds after the one before, at 0.5, 0.65, 0.8 and so on, so the
        // pulse runs along the row.
        pulse->SetDelay(0.5f + 0.15f * float(i));
        _stars[i] = star;
    }

    _QNGUITextBox* thanks = MakeText("1", size, 252, 230, 163, Text("VoteAppMessage2"));
    thanks->FitToWidth(width);
    AddContent(thanks);
    // The distance is counted from the text above the stars and has to clear them: they end 10 +
    // 26 = 36 or 10 + 39 = 49 below it, against 40 or 60 here.
    thanks->SetPosition(rate->GetMarginX(), rate->GetMarginY() + rate->GetHeight() + ByDevice(40.0f, 60.0f));
}

bool _QNVotingAlert::OnStar(_QNGUIComponent* star)
{
    // While a result is pending or the alert is closing, further taps are refused, so the rating
    // cannot change after the timer has started.
    if (!star || _resultTimer.IsActive() || _closing)
        return false;
    _rating = star->_tag + 1;
    // All stars stop pulsing, but only those up to the tapped one light up: tag 2 lights stars 0
    // to 2 and gives a rating of 3.
    for (int i = 0; i < kStars; ++i)
    {
        _stars[i]->StopPulse();
        if (i <= star->_tag)
            _stars[i]->SetImage("star_active.png");
    }
    PlaySound("magic_wind");
    if (g_QNTimerManager)
        _resultTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNVotingAlert>(this, &_QNVotingAlert::OnVoteResult), nullptr, false, kResultDelay);
    return true;
}

void _QNVotingAlert::OnVoteResult(void*)
{
    // The timer has fired, so its handle is dropped before the closing below can lead to the
    // destructor, which cancels it.
    _resultTimer.Reset();
    if (_rating == kStars)
    {
        // Rated in full: never asked again, and off to the store page.
        if (g_QNConfig)
            g_QNConfig->SetNextVoteTime(1);
        if (g_QNGUIManager)
            g_QNGUIManager->OpenStorePage();
    }
    else if (g_QNGUIManager)
        g_QNGUIManager->ShowFeedbackAlert();  // which sets the next question itself
    // Closed unanswered: "Cancel"'s seven days do not apply.
    if (g_QNGUIManager && g_QNGUIManager->GetAlert() == this)
        g_QNGUIManager->CloseCurrentAlert();
    else
        Close();
}

void _QNVotingAlert::OnCancel(void*)
{
    // Reached only through the callback set on the model in BuildUI. Without a configuration the
    // postponement is not recorded.
    if (g_QNConfig)
        g_QNConfig->SetNextVoteTime(CurrentTime() + kAskLater);
}

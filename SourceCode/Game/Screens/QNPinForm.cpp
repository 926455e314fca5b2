/*
 * Runs a sign-in form that first takes an e-mail address and then a PIN, with the visibility of
 * the PIN field as the stage. Continue checks the current field and returns a Step for its caller
 * to act on; the outcome comes back through ShowPinStage, ShowIncorrectLogin, TakeServerText or
 * WaitAfterWrongPin. One busy timer serves both the ordinary timeout and the wait after a wrong
 * PIN, so starting either replaces the other. A second timer counts down to the resend link,
 * keeping the seconds in that text's tag.
 */
#include "QNPinForm.h"

#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNClock.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIEditBox.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIManager.h"
#include "QNGreenButton.h"
#include "QNNetworkPacket.h"
#include "QNPlacement.h"
#include "QNScreensCommon.h"
#include "QNSignInSupport.h"
#include "QNText.h"
#include "QNTextInput.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace signin;

namespace {

bool IsEmpty(const _QNTextInput* input)
{
    const char* text = input->GetEditBox()->GetText();
    return !text || Utf8Length(text) == 0;
}

const char* TextOf(const _QNTextInput* input)
{
    const char* text = input->GetEditBox()->GetText();
    return text ? text : "";
}

}  // namespace

_QNPinForm::_QNPinForm(float width, float height, const Layout& layout) : _fieldX(PhoneTablet(17.0f, 95.0f))
{
    _enabled = true;
    SetSize(width, height);
    // Both fields start at the same spot in the vertical middle; the PIN field stays hidden there
    // until ShowPinStage moves the two apart.
    auto field = [&](int inputType, int returnType, int maxLength, const char* placeholder) {
        auto* input = new _QNTextInput(0);
        input->SetWidth(std::trunc(layout.fieldWidth));
        _QNGUIEditBox* box = input->GetEditBox();
        box->_inputType = inputType;
        box->_capitalizationType = 0;
        box->_returnType = returnType;
        box->SetMaxLength(maxLength);
        box->SetPlaceholder(Text(placeholder), 152, 131, 122, 255);
        AddSubview(input);
        input->SetAlignment(kLayoutLeft | kLayoutCenterY, _fieldX, 0);
        return input;
    };
    _emailInput = field(1, 1, 40, "LoginPlaceholder");
    _pinInput = field(3, 2, layout.pinMaxLength, layout.pinPlaceholder);
    _pinInput->GetEditBox()->_predictionType = 1;
    _pinInput->_visible = false;

    _continueButton = new _QNGreenButton(kGreenMenu);
    _continueButton->SetText(Text("Continue"), 1, 1);
    _continueButton->SetTapThrottle(true);
    AddSubview(_continueButton);
    // Measured from the e-mail field's margin and width, so that field must be aligned first.
    _continueButton->SetAlignment(kLayoutLeft | kLayoutCenterY,
                                  _emailInput->GetMarginX() + _emailInput->GetWidth() + layout.buttonGap, 0);
}

// Both timers call back into this object, so they are cancelled before it goes. The form owns the
// resend callback.
_QNPinForm::~_QNPinForm()
{
    _resendTimer.Cancel();
    _busyTimer.Cancel();
    delete _resendCallback;
}

void _QNPinForm::SetResendCallback(_QNCallback* callback)
{
    ReplaceOwned(_resendCallback, callback);
}

bool _QNPinForm::IsPinStage() const
{
    return _pinInput->_visible;
}

int _QNPinForm::GetSecondsLeft() const
{
    // The result is 0 both when the countdown has run out and before ShowPinSent first makes the
    // text.
    return _resendText ? _resendText->_tag : 0;
}

bool _QNPinForm::IsBlocked() const
{
    return _blockedUntil > 0 && _QNClock::Now() < _blockedUntil;
}

const char* _QNPinForm::EmailText() const
{
    return TextOf(_emailInput);
}

const char* _QNPinForm::PinText() const
{
    return TextOf(_pinInput);
}

bool _QNPinForm::IsEmailEmpty() const
{
    return IsEmpty(_emailInput);
}

bool _QNPinForm::IsPinEmpty() const
{
    return IsEmpty(_pinInput);
}

void _QNPinForm::EnableBoxes(bool email, bool pin)
{
    _emailInput->GetEditBox()->SetEnabled(email);
    _pinInput->GetEditBox()->SetEnabled(pin);
}

void _QNPinForm::DropFocus()
{
    _emailInput->GetEditBox()->Unfocus();
    _pinInput->GetEditBox()->Unfocus();
}

void _QNPinForm::KeyboardHidden(_QNCallback* keyboardCallback)
{
    if (IsTablet())
        DropFocus();
    if (keyboardCallback)
        keyboardCallback->Invoke(nullptr);
}

// Keeps the button busy until StopBusy or the timer ends it. pinWait picks the ending:
// OnPinWaitOver empties the PIN field and shows the error, OnBusyTimeout just gives the fields
// back. Without a timer manager no timeout is set, and the wait lasts until StopBusy is called.
void _QNPinForm::SetBusy(float seconds, bool pinWait)
{
    _busy = true;
    _busyTimer.Cancel();
    _continueButton->ShowBusy(nullptr, 0.0f);
    if (g_QNTimerManager)
        _busyTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNPinForm>(this, pinWait ? &_QNPinForm::OnPinWaitOver : &_QNPinForm::OnBusyTimeout),
            nullptr, false, seconds);
}

void _QNPinForm::StopBusy()
{
    _busy = false;
    _busyTimer.Cancel();
    _continueButton->HideBusy();
}

void _QNPinForm::OnBusyTimeout(void*)
{
    // This timer has just fired, so its handle is reset before StopBusy calls Cancel on it.
    _busyTimer.Reset();
    StopBusy();
    EnableBoxes(true, true);
}

void _QNPinForm::OnPinWaitOver(void*)
{
    _busyTimer.Reset();
    _blockedUntil = 0;
    EnableBoxes(true, true);
    _pinInput->GetEditBox()->SetText("");
    _pinInput->GetEditBox()->Focus();
    ShowToastAt(_pinInput, "IncorrectPin", 5.0f, 20.0f);
    StopBusy();
}

void _QNPinForm::WaitAfterWrongPin(int32_t seconds)
{
    // No wait at all must not leave the button busy for good.
    if (seconds <= 0)
    {
        OnPinWaitOver(nullptr);
        return;
    }
    // Block and busy timer get the same length: for 30 seconds Continue returns kNothing at the
    // PIN stage, then OnPinWaitOver opens the field again.
    _blockedUntil = _QNClock::Now() + double(seconds);
    SetBusy(float(seconds), true);
}

// Returns to the empty e-mail stage with the given button look. _sentEmail is left alone;
// ForgetSentEmail clears it itself.
void _QNPinForm::Reset(int look)
{
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    StopBusy();
    // Either text is null until ShowPinSent has run once. They are hidden after the fade, not
    // deleted, and used again later.
    for (_QNGUIComponent* text : {static_cast<_QNGUIComponent*>(_pinSentText), static_cast<_QNGUIComponent*>(_resendText)})
        if (text && text->_visible)
            text->FadeOut(nullptr, false, 0.15f)->_hideTargetAtEnd = true;
    _resendTimer.Cancel();
    // Animations stop before the fields are realigned, so that one still running cannot disturb
    // the places set below.
    _emailInput->StopAllAnimations();
    _pinInput->StopAllAnimations();
    _emailInput->SetAlignment(kLayoutLeft | kLayoutCenterY, _fieldX, 0);
    _pinInput->SetAlignment(kLayoutLeft | kLayoutCenterY, _fieldX, 0);
    _pinInput->_visible = false;
    _continueButton->SetText(Text("Continue"), 1, 1);
    _continueButton->SetLook(look);
    _emailInput->GetEditBox()->SetText("");
    _pinInput->GetEditBox()->SetText("");
    EnableBoxes(true, true);
    _blockedUntil = 0;
}

// Takes the form back to the first stage when the address is edited after a PIN was requested for
// it. It acts only for the e-mail box and while _sentEmail is set, and returns whether it did.
bool _QNPinForm::ForgetSentEmail(void* editBox, int look)
{
    if (editBox != _emailInput->GetEditBox() || !_sentEmail)
        return false;
    // Reset empties the box, so the typed text is copied first and put back afterwards. With
    // _sentEmail already cleared, a nested call during either SetText would return false instead
    // of resetting again.
    const std::string typed = EmailText();
    _sentEmail.reset();
    Reset(look);
    _emailInput->GetEditBox()->SetText(typed.c_str());
    return true;
}

// Sends nothing itself: a filled field gives kRequestPin or kSendPin for the caller to carry out.
// An empty one bounces, shows a toast and gives kRefused, and a press during the wrong-PIN wait
// gives kNothing without a sound.
_QNPinForm::Step _QNPinForm::Continue()
{
    _QNTextInput* target = nullptr;
    const char* message = nullptr;
    if (IsPinStage())
    {
        if (IsBlocked())
            return Step::kNothing;
        if (!IsPinEmpty())
        {
            PlaySound("button_sound");
            _blockedUntil = 0;
            return Step::kSendPin;
        }
        target = _pinInput;
        message = "EnterPIN";
    }
    else
    {
        if (!IsEmailEmpty())
        {
            PlaySound("button_sound");
            _sentEmail = EmailText();
            return Step::kRequestPin;
        }
        target = _emailInput;
        message = "EnterAnEmail";
    }
    PlayBounce(target);
    PlaySound("chip_denied");
    ShowToastAt(target, message, 2.5f, PhoneTablet(5.0f, 20.0f));
    return Step::kRefused;
}

void _QNPinForm::ShowToastAt(_QNGUIComponent* target, const char* key, float seconds, float raise)
{
    if (!g_QNGUIManager)
        return;
    const _QNPoint* quad = target->GetQuad();
    // Averaging opposite corners gives the centre: (100, 200) and (300, 240) with a raise of 20
    // put the toast at 200, 200.
    const float x = (quad[0].x + quad[2].x) / 2, y = (quad[0].y + quad[2].y) / 2 - raise;
    g_QNGUIManager->ShowToast(Text(key), true, x, y, seconds, 255, 255, 255, 255);
}

void _QNPinForm::ShowPinStage(const char* address, const char* caption)
{
    StopBusy();
    // A null or empty address keeps the one Continue remembered.
    if (address && *address)
        _sentEmail = address;
    _emailInput->GetEditBox()->SetEnabled(true);
    // The fields move apart by equal amounts: at a height of 40 on a phone the offset is 21 each
    // way, which leaves 2 between them.
    const float offset = std::trunc((_emailInput->GetHeight() + PhoneTablet(2.0f, 5.0f)) * 0.5f);
    _emailInput->SetAlignment(kLayoutLeft | kLayoutCenterY, _fieldX, -offset);
    _pinInput->SetAlignment(kLayoutLeft | kLayoutCenterY, _fieldX, offset);
    _pinInput->_visible = true;
    _pinInput->FadeIn(nullptr, true, 0.15f);
    _pinInput->GetEditBox()->Focus();
    ShowPinSent();
    _continueButton->SetText(Text(caption), 1, 1);
    _continueButton->SetLook(kGreenLookDisabled);
}

void _QNPinForm::ShowIncorrectLogin(bool focus)
{
    _QNGUIEditBox* box = _emailInput->GetEditBox();
    box->SetEnabled(true);
    if (focus)
    {
        box->SetCursorPosition(0);
        box->Focus();
    }
    PlaySound("chip_denied");
    ShowToastAt(_emailInput, "IncorrectLogin", 5.0f, 20.0f);
    StopBusy();
}

// On true the packet has been deleted here and the caller must not touch it; on false it is
// rewound and still the caller's to read and free.
bool _QNPinForm::TakeServerText(_QNNetworkPacket* packet, bool focus)
{
    char* key = packet->ReadString();
    const bool incorrect = key && std::strcmp(key, "IncorrectLogin") == 0;
    delete[] key;
    if (!incorrect)
    {
        packet->ResetOffset();
        return false;
    }
    delete packet;
    ShowIncorrectLogin(focus);
    return true;
}

// Works byte by byte, which suits UTF-8, since the ASCII values of these three signs never occur
// inside a longer sequence. Null gives an empty string.
std::string _QNPinForm::EscapeMarkup(const char* text)
{
    std::string escaped;
    for (const char* c = text ? text : ""; *c; ++c)
    {
        switch (*c)
        {
        case '{':
            escaped += "\xEF\xBD\x9B";  // full-width braces and number sign: shown alike, never markup
            break;
        case '}':
            escaped += "\xEF\xBD\x9D";
            break;
        case '#':
            escaped += "\xEF\xBC\x83";
            break;
        default:
            escaped += *c;
        }
    }
    return escaped;
}

void _QNPinForm::ShowPinSent()
{
    const float fontSize = PhoneTablet(11.0f, 18.0f);
    if (!_pinSentText)
    {
        _pinSentText = new _QNGUIHyperTextBox();
        _pinSentText->SetFont("1", int(fontSize));
        _pinSentText->SetMultiline(true);
        _pinSentText->SetHorizontalAlignment(1);
        _pinSentText->SetColor(255, 255, 255, 200);
        _pinSentText->SetLinkColor(87, 193, 79, 255);
        AddSubview(_pinSentText);
    }
    const std::string address = EscapeMarkup(EmailText());
    const std::optional<std::string> sent = _QNCheckedFormat::Fill(Text("PinCodeHasBeenSent"), {address.c_str()});
    // If the address cannot be filled in, the translation is shown as it is.
    _pinSentText->SetText(sent ? sent->c_str() : Text("PinCodeHasBeenSent"));
    _pinSentText->FitToWidth(std::trunc(GetWidth() * 0.9f));
    _pinSentText->_visible = true;
    _pinSentText->FadeIn(nullptr, true, 0.15f);

    if (!_resendText)
    {
        _resendText = new _QNGUIHyperTextBox();
        _resendText->SetFont("2", int(fontSize));
        _resendText->SetMultiline(true);
        _resendText->SetHorizontalAlignment(1);
        _resendText->SetColor(255, 255, 255, 200);
        _resendText->SetLinkCallback(new _QNDefaultCallback<_QNPinForm>(this, &_QNPinForm::OnResendLink));
        AddSubview(_resendText);
    }
    // The same white as the text, so the link does not stand out during the countdown;
    // OnResendTick turns it green at 0.
    _resendText->SetLinkColor(255, 255, 255, 200);
    _resendText->_tag = kResendSeconds;
    const std::string again = screens::Format("PinCodeSendAgainIn", {kResendSeconds});
    _resendText->SetText(again.c_str());
    _resendText->FitToWidth(GetWidth());
    // Both lines stay on the box: drawn across its edge they do not read.
    const float gap = PhoneTablet(0.0f, 5.0f);
    const float lines = _pinSentText->GetHeight() + gap + _resendText->GetHeight();
    // The lines start one and a half PIN fields below the middle, or higher if they would run off:
    // with a box of 200, a field of 40 and lines of 50, min(160, 148) gives 148.
    const float below = std::min(GetHeight() / 2 + _pinInput->GetHeight() * 1.5f, GetHeight() - lines - 2);
    _pinSentText->SetAlignment(kLayoutTop | kLayoutCenterX, 0, below);
    _resendText->SetAlignment(kLayoutTop | kLayoutCenterX, 0, below + _pinSentText->GetHeight() + gap);
    _resendText->_visible = true;
    _resendText->FadeIn(nullptr, true, 0.15f);
    // Showing the stage again restarts the count; a second timer left running would take off two
    // seconds at a time.
    _resendTimer.Cancel();
    if (g_QNTimerManager)
        _resendTimer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNPinForm>(this, &_QNPinForm::OnResendTick),
                                                  nullptr, true, 1.0f);
}

void _QNPinForm::OnResendTick(void*)
{
    if (!_resendText)
        return;
    _resendText->_tag = std::max(0, _resendText->_tag - 1);
    if (_resendText->_tag == 0)
    {
        _resendText->SetLinkColor(87, 193, 79, 255);
        _resendText->SetText(Text("PinCodeSendAgain"));
        // The timer repeats, so it has to be stopped at 0. The tag stays at 0, which is what lets
        // OnResendLink act.
        _resendTimer.Cancel();
        return;
    }
    const std::string again = screens::Format("PinCodeSendAgainIn", {_resendText->_tag});
    _resendText->SetText(again.c_str());
}

void _QNPinForm::OnResendLink(void*)
{
    // A tap before 0 gets only the denied sound. The count is not restarted here but by
    // ShowPinSent, when the PIN stage is shown again.
    if (GetSecondsLeft() == 0)
    {
        if (_resendCallback)
            _resendCallback->Invoke(nullptr);
    }
    else
        PlaySound("chip_denied");
}

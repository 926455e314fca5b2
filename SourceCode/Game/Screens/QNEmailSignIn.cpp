#include "QNEmailSignIn.h"

#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNClock.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIEditBox.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNKeyPressCallback.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPlacement.h"
#include "QNScreensCommon.h"
#include "QNSignInSupport.h"
#include "QNSocialNetworkManager.h"
#include "QNText.h"
#include "QNTextInput.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <cmath>
#include <cstdint>

using namespace signin;

namespace {

constexpr int kPacketSignIn = 13;
constexpr int kPacketSignInAnswer = 14;
constexpr int kPacketServerText = 1002;

bool IsEmpty(_QNTextInput* input)
{
    const char* text = input->GetEditBox()->GetText();
    return !text || Utf8Length(text) == 0;
}

const char* TextOf(_QNTextInput* input)
{
    const char* text = input->GetEditBox()->GetText();
    return text ? text : "";
}

}  // namespace

_QNEmailSignIn::_QNEmailSignIn()
{
    _enabled = true;
    _touchable = true;
    SetSize(PhoneTablet(400.0f, 800.0f), PhoneTablet(250.0f, 500.0f));
    BuildLayout();
}

_QNEmailSignIn::~_QNEmailSignIn()
{
    Hide();
    _resendTimer.Cancel();
    _busyTimer.Cancel();
    delete _backCallback;
    delete _keyboardCallback;
}

void _QNEmailSignIn::BuildLayout()
{
    _header = new _QNGUIComponent();
    _header->_enabled = true;
    _header->SetSize(GetWidth(), PhoneTablet(135.0f, 250.0f));
    _header->SetPosition(0, 2);
    AddSubview(_header);
    auto* picture = new _QNGUIImage();
    picture->SetImage("background_orvaneid.jpg");
    _header->AddSubview(picture);
    picture->FillParent();

    auto field = [this](int inputType, int returnType, int maxLength, const char* placeholder) {
        auto* input = new _QNTextInput(0);
        input->SetWidth(std::trunc(GetWidth() * 0.55f));
        _QNGUIEditBox* box = input->GetEditBox();
        box->_inputType = inputType;
        box->_capitalizationType = 0;
        box->_returnType = returnType;
        box->SetMaxLength(maxLength);
        box->SetPlaceholder(Text(placeholder), 152, 131, 122, 255);
        box->SetChangeCallback(new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnFieldChanged));
        box->SetKeyboardCallback(new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnFieldKeyboard));
        box->SetKeyPressCallback(new _QNDefaultKeyPressCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnFieldKey));
        _header->AddSubview(input);
        input->SetAlignment(kLayoutLeft | kLayoutCenterY, PhoneTablet(17.0f, 95.0f), 0);
        return input;
    };
    _emailInput = field(1, 1, 40, "LoginPlaceholder");
    _pinInput = field(3, 2, 50, "LoginPinPlaceholder");
    _pinInput->GetEditBox()->_predictionType = 1;
    _pinInput->_visible = false;

    _continueButton = new _QNGreenButton(kGreenMenu);
    _continueButton->SetText(Text("Continue"), 1, 1);
    _continueButton->SetTapThrottle(true);
    _continueButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnContinueButton));
    _header->AddSubview(_continueButton);
    _continueButton->SetAlignment(kLayoutLeft | kLayoutCenterY,
                                  _emailInput->GetMarginX() + _emailInput->GetWidth() + 5, 0);

    auto* separator = new _QNGUIImage();
    separator->SetImage("deco_delimeter.png");
    separator->SizeToImage();
    AddSubview(separator);
    const float separatorY = _header->GetMarginY() + _header->GetHeight() + PhoneTablet(8.0f, 20.0f);
    separator->SetAlignment(kLayoutTop | kLayoutCenterX, 0, separatorY);

    _socialFrame = new _QNGUIComponent();
    _socialFrame->_enabled = true;
    _socialFrame->_swallowTouches = false;
    _socialFrame->SetSize(PhoneTablet(306.0f, 410.0f), PhoneTablet(89.0f, 150.0f));
    _socialFrame->SetBackgroundColor(0, 0, 0, 70);
    AddSubview(_socialFrame);
    _socialFrame->SetAlignment(kLayoutTop | kLayoutCenterX, 0, separatorY + separator->GetHeight() + 5);
    auto* caption = new _QNGUITextBox();
    caption->SetFont("2", PhoneTablet(14, 22));
    caption->SetColor(255, 255, 255, 200);
    caption->SetHorizontalAlignment(1);
    caption->SetText(Text("LoginWithSocialNetwork"));
    caption->SetSize(_socialFrame->GetWidth(), PhoneTablet(18.0f, 28.0f));
    _socialFrame->AddSubview(caption);
    caption->SetPosition(0, PhoneTablet(3.0f, 10.0f));
    const float size = PhoneTablet(52.0f, 68.0f), height = PhoneTablet(54.0f, 70.0f), logo = PhoneTablet(50.0f, 64.0f);
    const float gap = PhoneTablet(10.0f, 20.0f);
    const float row = 4 * size + 3 * gap;
    float x = std::trunc((_socialFrame->GetWidth() - row) / 2);
    const float y = caption->GetMarginY() + caption->GetHeight() + PhoneTablet(3.0f, 10.0f);
    const struct
    {
        int network;
        const char* image;
    } networks[] = {{1, "logo_facebook.png"}, {3, "logo_twitter.png"}, {4, "logo_google.png"}, {2, "logo_vk.png"}};
    for (const auto& entry : networks)
    {
        auto* button = new _QNGUIButton();
        button->_tag = entry.network;
        button->SetSize(size, height);
        button->SetTapThrottle(true);
        _QNButtonStateDescription glass;
        glass.SetName("button_glass_account.png", _QNGUIButton::kNormal);
        button->AddImageState(glass);
        _QNButtonStateDescription picture;
        picture.SetName(entry.image, _QNGUIButton::kNormal);
        picture.width = picture.height = logo;
        picture.layoutFlags = kLayoutCenterX | kLayoutCenterY;
        button->AddImageState(picture);
        button->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnSocialButton));
        _socialFrame->AddSubview(button);
        button->SetPosition(x, y);
        _socialButtons[entry.network] = button;
        x += size + gap;
    }
    // The development stand-in says so where it is used.
    if (g_QNSocialNetworkManager && g_QNSocialNetworkManager->IsSimulated(4))
    {
        auto* mark = new _QNGUITextBox();
        mark->SetFont("1", PhoneTablet(10, 14));
        mark->SetColor(255, 120, 80, 230);
        mark->SetText(Text("Simulated"));
        mark->FitToWidth(_socialFrame->GetWidth());
        _socialFrame->AddSubview(mark);
        mark->SetAlignment(kLayoutRight | kLayoutBottom, 4, 2);
    }
    if (IsTablet())
        for (const char* image : {"panda_7.png", "panda_3.png"})
        {
            auto* panda = new _QNGUIImage();
            panda->SetImage(image);
            panda->SetSize(198, 208);
            AddSubview(panda);
            panda->SetAlignment((image[6] == '7' ? kLayoutLeft : kLayoutRight) | kLayoutBottom, 0, 20);
        }
}

_QNGUIButton* _QNEmailSignIn::GetSocialButton(int network) const
{
    return network >= 1 && network <= 4 ? _socialButtons[network] : nullptr;
}

void _QNEmailSignIn::SetBackCallback(_QNTouchCallback* callback)
{
    ReplaceOwned(_backCallback, callback);
}

void _QNEmailSignIn::SetKeyboardCallback(_QNCallback* callback)
{
    ReplaceOwned(_keyboardCallback, callback);
}

void _QNEmailSignIn::Show(bool emailOnly)
{
    Hide();
    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->AddHandler(kPacketSignInAnswer,
                                      new _QNPacketCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnLoginAnswer));
        g_QNNetworkClient->AddHandler(kPacketServerText,
                                      new _QNPacketCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnServerText));
    }
    _socialFrame->_visible = !emailOnly;
    if (!emailOnly && g_QNEventBus)
        g_QNEventBus->Subscribe(kEventSocialSignIn,
                                new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnSocialResult));
    _listening = true;
    ResetForm();
}

void _QNEmailSignIn::Hide()
{
    if (!_listening)
        return;
    _listening = false;
    StopBusy();
    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->RemoveHandler(kPacketSignInAnswer, this);
        g_QNNetworkClient->RemoveHandler(kPacketServerText, this);
    }
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventSocialSignIn, this);
}

bool _QNEmailSignIn::OnKeyPress(int)
{
    return true;
}

bool _QNEmailSignIn::IsPinStage() const
{
    return _pinInput->_visible;
}

bool _QNEmailSignIn::IsBusy() const
{
    return _busy;
}

int _QNEmailSignIn::GetSecondsLeft() const
{
    return _resendText ? _resendText->_tag : 0;
}

void _QNEmailSignIn::DropFocus()
{
    _emailInput->GetEditBox()->Unfocus();
    _pinInput->GetEditBox()->Unfocus();
}

void _QNEmailSignIn::EnableBoxes(bool email, bool pin)
{
    _emailInput->GetEditBox()->SetEnabled(email);
    _pinInput->GetEditBox()->SetEnabled(pin);
}

void _QNEmailSignIn::SetBusy(float seconds, void (_QNEmailSignIn::*timeout)(void*))
{
    _busy = true;
    _busyTimer.Cancel();
    _continueButton->ShowBusy(nullptr, 0.0f);
    if (g_QNTimerManager)
        _busyTimer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNEmailSignIn>(this, timeout), nullptr, false,
                                                seconds);
}

void _QNEmailSignIn::StopBusy()
{
    _busy = false;
    _busyTimer.Cancel();
    _continueButton->HideBusy();
}

void _QNEmailSignIn::ResetForm()
{
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    StopBusy();
    for (_QNGUIComponent* text : {static_cast<_QNGUIComponent*>(_pinSentText), static_cast<_QNGUIComponent*>(_resendText)})
        if (text && text->_visible)
            text->FadeOut(nullptr, false, 0.15f)->_hideTargetAtEnd = true;
    _resendTimer.Cancel();
    _emailInput->StopAllAnimations();
    _pinInput->StopAllAnimations();
    _emailInput->SetAlignment(kLayoutLeft | kLayoutCenterY, PhoneTablet(17.0f, 95.0f), 0);
    _pinInput->SetAlignment(kLayoutLeft | kLayoutCenterY, PhoneTablet(17.0f, 95.0f), 0);
    _pinInput->_visible = false;
    _continueButton->SetText(Text("Continue"), 1, 1);
    _continueButton->SetLook(kGreenLookDisabled);
    _emailInput->GetEditBox()->SetText("");
    _pinInput->GetEditBox()->SetText("");
    EnableBoxes(true, true);
    _blockedUntil = 0;
}

void _QNEmailSignIn::OnFieldChanged(void* editBox)
{
    auto* box = static_cast<_QNGUIEditBox*>(editBox);
    if (box == _emailInput->GetEditBox() && _sentEmail)
    {
        // Editing the address goes back to the e-mail stage, keeping what was typed.
        const std::string typed = TextOf(_emailInput);
        _sentEmail.reset();
        ResetForm();
        _emailInput->GetEditBox()->SetText(typed.c_str());
    }
    const char* text = box->GetText();
    _continueButton->SetLook(text && Utf8Length(text) > 0 ? kGreenLookEnabled : kGreenLookDisabled);
}

void _QNEmailSignIn::OnFieldKeyboard(void* editBox)
{
    if (_keyboardCallback)
        _keyboardCallback->Invoke(editBox);
}

bool _QNEmailSignIn::OnContinueButton(_QNGUIComponent*)
{
    OnContinueTapped();
    return true;
}

void _QNEmailSignIn::ShowToast(_QNGUIComponent* target, const char* key, float seconds, float raise)
{
    if (!g_QNGUIManager)
        return;
    const _QNPoint* quad = target->GetQuad();
    const float x = (quad[0].x + quad[2].x) / 2, y = (quad[0].y + quad[2].y) / 2 - raise;
    g_QNGUIManager->ShowToast(Text(key), true, x, y, seconds, 255, 255, 255, 255);
}

void _QNEmailSignIn::OnContinueTapped()
{
    _QNTextInput* target = nullptr;
    const char* message = nullptr;
    if (IsPinStage())
    {
        if (_blockedUntil > 0 && _QNClock::Now() < _blockedUntil)
            return;
        if (!IsEmpty(_pinInput))
        {
            PlaySound("button_sound");
            _blockedUntil = 0;
            SendSignIn(false, 0, TextOf(_emailInput), TextOf(_pinInput));
            DropFocus();
            if (_keyboardCallback)
                _keyboardCallback->Invoke(nullptr);
            return;
        }
        target = _pinInput;
        message = "EnterPIN";
    }
    else
    {
        if (!IsEmpty(_emailInput))
        {
            PlaySound("button_sound");
            _sentEmail = TextOf(_emailInput);
            RequestPin();
            DropFocus();
            if (_keyboardCallback)
                _keyboardCallback->Invoke(nullptr);
            return;
        }
        target = _emailInput;
        message = "EnterAnEmail";
    }
    PlayBounce(target);
    PlaySound("chip_denied");
    ShowToast(target, message, 2.5f, PhoneTablet(5.0f, 20.0f));
}

void _QNEmailSignIn::RequestPin()
{
    _network = 0;
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(1024);
        packet->WriteByte(0);
        packet->WriteByte(0);
        packet->WriteString(TextOf(_emailInput), " ");
        g_QNNetworkClient->Send(kPacketSignIn, packet);
    }
    SetBusy(kBusySeconds, &_QNEmailSignIn::OnBusyTimeout);
    _emailInput->GetEditBox()->SetEnabled(false);
}

void _QNEmailSignIn::SendSignIn(bool restore, int network, const char* login, const char* pin)
{
    _network = network;
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(1024);
        packet->WriteByte(restore ? 5 : 2);
        packet->WriteByte(network);
        packet->WriteString(login, " ");
        if (pin)
            packet->WriteString(pin, " ");
        g_QNNetworkClient->Send(kPacketSignIn, packet);
    }
    SetBusy(kBusySeconds, &_QNEmailSignIn::OnBusyTimeout);
    EnableBoxes(false, false);
}

void _QNEmailSignIn::OnBusyTimeout(void*)
{
    _busyTimer.Reset();
    StopBusy();
    EnableBoxes(true, true);
}

void _QNEmailSignIn::OnPinWaitOver(void*)
{
    _busyTimer.Reset();
    _blockedUntil = 0;
    EnableBoxes(true, true);
    _pinInput->GetEditBox()->SetText("");
    _pinInput->GetEditBox()->Focus();
    ShowToast(_pinInput, "IncorrectPin", 5.0f, 20.0f);
    StopBusy();
}

bool _QNEmailSignIn::OnLoginAnswer(_QNNetworkPacket* packet)
{
    const int status = packet->ReadByte();
    switch (status)
    {
    case 1:
    {
        StopBusy();
        char* address = packet->ReadString();
        if (address && *address)
            _sentEmail = address;
        delete[] address;
        _emailInput->GetEditBox()->SetEnabled(true);
        const float offset = std::trunc((_emailInput->GetHeight() + PhoneTablet(2.0f, 5.0f)) * 0.5f);
        const float x = PhoneTablet(17.0f, 95.0f);
        _emailInput->SetAlignment(kLayoutLeft | kLayoutCenterY, x, -offset);
        _pinInput->SetAlignment(kLayoutLeft | kLayoutCenterY, x, offset);
        _pinInput->_visible = true;
        _pinInput->FadeIn(nullptr, true, 0.15f);
        _pinInput->GetEditBox()->Focus();
        ShowPinSent(nullptr);
        _continueButton->SetText(Text("Login"), 1, 1);
        _continueButton->SetLook(kGreenLookDisabled);
        break;
    }
    case 3:
    {
        if (_keyboardCallback)
            _keyboardCallback->Invoke(nullptr);
        StopBusy();
        char* name = packet->ReadString();
        _network = packet->ReadByte();
        PlaySound("request");
        if (g_QNGUIManager && g_QNLocalization)
        {
            const std::string text = g_QNLocalization->Format("AccountRessurection", {name ? name : ""});
            g_QNGUIManager->ShowMessageAlert(Text("AlertConfirmation"), text.c_str(), Text("Cancel"), Text("Yes"),
                                             new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnRestoreAnswer), 0);
        }
        delete[] name;
        break;
    }
    case 4:
    {
        const int32_t seconds = packet->ReadInt();
        const int network = packet->ReadByte();
        if (network == 0)
        {
            // No wait at all must not leave the form busy for good.
            if (seconds <= 0)
            {
                OnPinWaitOver(nullptr);
                break;
            }
            _blockedUntil = _QNClock::Now() + double(seconds);
            SetBusy(float(seconds), &_QNEmailSignIn::OnPinWaitOver);
        }
        else if (network >= 1 && network <= 4)
        {
            _network = network;
            if (g_QNGUI)
                g_QNGUI->DropFocus();
            StopBusy();
            ResetForm();
            PlaySound("request");
            if (g_QNGUIManager)
                g_QNGUIManager->ShowMessageAlert(
                    Text("AlertConfirmation"), Text("AccountDoesnotExist"), Text("No"), Text("Yes"),
                    new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnNoAccountAnswer), 0);
        }
        break;
    }
    default:
        break;
    }
    delete packet;
    return true;
}

std::string _QNEmailSignIn::EscapeMarkup(const char* text)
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

void _QNEmailSignIn::ShowPinSent(void*)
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
        _header->AddSubview(_pinSentText);
    }
    const std::string address = EscapeMarkup(TextOf(_emailInput));
    const std::optional<std::string> sent = _QNCheckedFormat::Fill(Text("PinCodeHasBeenSent"), {address.c_str()});
    _pinSentText->SetText(sent ? sent->c_str() : Text("PinCodeHasBeenSent"));
    _pinSentText->FitToWidth(std::trunc(_header->GetWidth() * 0.9f));
    const float below = _header->GetHeight() / 2 + _pinInput->GetHeight() * 1.5f;
    _pinSentText->SetAlignment(kLayoutTop | kLayoutCenterX, 0, below);
    _pinSentText->_visible = true;
    _pinSentText->FadeIn(nullptr, true, 0.15f);

    if (!_resendText)
    {
        _resendText = new _QNGUIHyperTextBox();
        _resendText->SetFont("2", int(fontSize));
        _resendText->SetMultiline(true);
        _resendText->SetHorizontalAlignment(1);
        _resendText->SetColor(255, 255, 255, 200);
        _resendText->SetLinkCallback(new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnResendTapped));
        _header->AddSubview(_resendText);
    }
    _resendText->SetLinkColor(255, 255, 255, 200);
    _resendText->_tag = kResendSeconds;
    const std::string again = screens::Format("PinCodeSendAgainIn", {kResendSeconds});
    _resendText->SetText(again.c_str());
    _resendText->FitToWidth(_header->GetWidth());
    _resendText->SetAlignment(kLayoutTop | kLayoutCenterX, 0,
                              _pinSentText->GetMarginY() + _pinSentText->GetHeight() + PhoneTablet(0.0f, 5.0f));
    _resendText->_visible = true;
    _resendText->FadeIn(nullptr, true, 0.15f);
    _resendTimer.Cancel();
    if (g_QNTimerManager)
        _resendTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnResendTick), nullptr, true, 1.0f);
}

void _QNEmailSignIn::OnResendTick(void*)
{
    if (!_resendText)
        return;
    _resendText->_tag = std::max(0, _resendText->_tag - 1);
    if (_resendText->_tag == 0)
    {
        _resendText->SetLinkColor(87, 193, 79, 255);
        _resendText->SetText(Text("PinCodeSendAgain"));
        _resendTimer.Cancel();
        return;
    }
    const std::string again = screens::Format("PinCodeSendAgainIn", {_resendText->_tag});
    _resendText->SetText(again.c_str());
}

void _QNEmailSignIn::OnResendTapped(void*)
{
    if (GetSecondsLeft() == 0)
        RequestPin();
    else
        PlaySound("chip_denied");
}

void _QNEmailSignIn::OnRestoreAnswer(void* button)
{
    const auto* tapped = static_cast<_QNGUIComponent*>(button);
    if (tapped && tapped->_tag == 1)
    {
        if (_network >= 1 && _network <= 4)
        {
            const char* id = g_QNSocialNetworkManager ? g_QNSocialNetworkManager->GetUserId(_network) : nullptr;
            if (id)
                SendSignIn(true, _network, id, nullptr);
        }
        else
            SendSignIn(true, 0, TextOf(_emailInput), TextOf(_pinInput));
        return;
    }
    ResetForm();
    if (_network >= 1 && _network <= 4)
    {
        if (g_QNGUIManager)
            g_QNGUIManager->ShowBusyOverlay(nullptr, nullptr, kBusySeconds);
        if (g_QNSocialNetworkManager)
            g_QNSocialNetworkManager->LogOut(_network);
    }
}

void _QNEmailSignIn::OnNoAccountAnswer(void* button)
{
    const auto* tapped = static_cast<_QNGUIComponent*>(button);
    if (tapped && tapped->_tag == 1)
    {
        if (_backCallback)
            _backCallback->Invoke(nullptr);
    }
    else
        ResetForm();
}

bool _QNEmailSignIn::OnServerText(_QNNetworkPacket* packet)
{
    char* key = packet->ReadString();
    const bool incorrect = key && std::string(key) == "IncorrectLogin";
    delete[] key;
    if (!incorrect)
    {
        packet->ResetOffset();
        return false;
    }
    delete packet;
    _QNGUIEditBox* box = _emailInput->GetEditBox();
    box->SetEnabled(true);
    box->SetCursorPosition(0);
    box->Focus();
    PlaySound("chip_denied");
    ShowToast(_emailInput, "IncorrectLogin", 5.0f, 20.0f);
    StopBusy();
    return true;
}

bool _QNEmailSignIn::OnSocialButton(_QNGUIComponent* sender)
{
    OnSocialTapped(sender ? sender->_tag : 0);
    return true;
}

void _QNEmailSignIn::OnSocialTapped(int network)
{
    if (!IsInternetAvailable())
    {
        if (g_QNGUIManager)
            g_QNGUIManager->ShowServerError(0);
        return;
    }
    _network = network;
    if (g_QNSocialNetworkManager && g_QNSocialNetworkManager->IsLoggedIn(network) &&
        g_QNSocialNetworkManager->GetUserId(network))
    {
        OnSocialResult(reinterpret_cast<void*>(static_cast<intptr_t>(network + _QNSocialNetworkManager::kSignedIn)));
        return;
    }
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBusyOverlay(
            nullptr, new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnSocialTimeout), kBusySeconds);
    if (g_QNSocialNetworkManager)
        g_QNSocialNetworkManager->LogIn(network);
    else
        OnSocialResult(reinterpret_cast<void*>(static_cast<intptr_t>(network + _QNSocialNetworkManager::kFailed)));
}

void _QNEmailSignIn::OnSocialTimeout(void*)
{
    OnSocialResult(reinterpret_cast<void*>(static_cast<intptr_t>(_QNSocialNetworkManager::kTimedOut)));
}

void _QNEmailSignIn::OnSocialResult(void* argument)
{
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    const int network = code & 7, outcome = code & ~7;
    if (outcome & _QNSocialNetworkManager::kSignedIn)
    {
        const char* id = g_QNSocialNetworkManager ? g_QNSocialNetworkManager->GetUserId(network) : nullptr;
        if (id)
            SendSignIn(false, network, id, nullptr);
        return;
    }
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    if ((outcome & (_QNSocialNetworkManager::kFailed | _QNSocialNetworkManager::kTimedOut)) && !IsInternetAvailable() &&
        g_QNGUIManager)
        g_QNGUIManager->ShowServerError(0);
}

bool _QNEmailSignIn::OnFieldKey(int32_t keyCode, _QNGUIComponent*)
{
    _QNGUIEditBox* email = _emailInput->GetEditBox();
    _QNGUIEditBox* pin = _pinInput->GetEditBox();
    switch (keyCode)
    {
    case kKeyKeyboardHidden:
        if (IsTablet())
            DropFocus();
        if (_keyboardCallback)
            _keyboardCallback->Invoke(nullptr);
        return true;
    case kKeyReturn:
        if (email->IsFocused())
        {
            if (IsEmpty(_emailInput))
            {
                email->Unfocus();
                return true;
            }
        }
        else if (!_pinInput->_visible)
        {
            email->Focus();
            return true;
        }
        if (!pin->IsFocused() || !IsEmpty(_pinInput))
            SimulateClick(_continueButton);
        else
            pin->Unfocus();
        return true;
    case kKeyClose:
        if (_backCallback)
            _backCallback->Invoke(nullptr);
        return true;
    default:
        return false;
    }
}

/*
 * Signs a player in by e-mail address and PIN or through one of four social networks; both ways
 * end in the same packet to the server. The pin form holds the fields and the busy state, while
 * this class sends the requests and routes the answers. Show and Hide bracket the time in which
 * answers are listened for, with _listening recording which side applies. _network remembers whom
 * the current attempt is for, 0 being e-mail, so that the reply to a later question on screen can
 * go on with the right account.
 */
#include "QNEmailSignIn.h"

#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIEditBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNKeyPressCallback.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPinForm.h"
#include "QNPlacement.h"
#include "QNSignInSupport.h"
#include "QNSocialNetworkManager.h"
#include "QNText.h"
#include "QNTextInput.h"
#include "QNTouchCallback.h"

#include <cmath>
#include <cstdint>

using namespace signin;

namespace {

// The first number goes out with each request; the other two are the ones Show listens for.
constexpr int kPacketSignIn = 13;
constexpr int kPacketSignInAnswer = 14;
constexpr int kPacketServerText = 1002;

}  // namespace

_QNEmailSignIn::_QNEmailSignIn()
{
    _enabled = true;
    _touchable = true;
    // Must come before BuildLayout, which works out the form's width from the window's.
    SetSize(PhoneTablet(400.0f, 800.0f), PhoneTablet(250.0f, 500.0f));
    BuildLayout();
}

_QNEmailSignIn::~_QNEmailSignIn()
{
    // Hide comes first because it ends the busy state and takes away the handlers while the
    // callbacks deleted below still exist.
    Hide();
    delete _backCallback;
    delete _keyboardCallback;
}

void _QNEmailSignIn::BuildLayout()
{
    _QNPinForm::Layout layout;
    // 55 percent of the window, cut to a whole unit: 220 on a phone, 440 on a tablet.
    layout.fieldWidth = std::trunc(GetWidth() * 0.55f);
    _form = new _QNPinForm(GetWidth(), PhoneTablet(135.0f, 250.0f), layout);
    _form->SetPosition(0, 2);
    AddSubview(_form);
    auto* picture = new _QNGUIImage();
    picture->SetImage("background_orvaneid.jpg");
    // The form has already made its fields, so the picture must go beneath them or it would cover
    // them.
    _form->AddSubviewAtBottom(picture);
    picture->FillParent();
    // Field edits, keyboard changes, keys, the continue button and the request for a new PIN all
    // come back to this object through these five methods.
    _form->Wire(this, &_QNEmailSignIn::OnFieldChanged, &_QNEmailSignIn::OnFieldKeyboard, &_QNEmailSignIn::OnFieldKey,
                &_QNEmailSignIn::OnContinueButton, &_QNEmailSignIn::RequestPin);

    auto* separator = new _QNGUIImage();
    separator->SetImage("deco_delimeter.png");
    separator->SizeToImage();
    AddSubview(separator);
    const float separatorY = _form->GetMarginY() + _form->GetHeight() + PhoneTablet(8.0f, 20.0f);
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
    // Centres the four buttons. On a phone the row is 4 * 52 + 3 * 10 = 238 wide, so it starts at
    // (306 - 238) / 2 = 34 and the second button stands at 34 + 62 = 96.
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
        // The tag is how OnSocialButton learns the network. The numbers are identifiers, not
        // positions: the last button in the row is network 2.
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
        // Indexed by network number, which leaves slot 0 unused.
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
            // Character 6 of the file name is its digit, so panda_7 goes to the left corner and
            // panda_3 to the right.
            panda->SetAlignment((image[6] == '7' ? kLayoutLeft : kLayoutRight) | kLayoutBottom, 0, 20);
        }
}

_QNTextInput* _QNEmailSignIn::GetEmailInput() const
{
    return _form->GetEmailInput();
}

_QNTextInput* _QNEmailSignIn::GetPinInput() const
{
    return _form->GetPinInput();
}

_QNGreenButton* _QNEmailSignIn::GetContinueButton() const
{
    return _form->GetContinueButton();
}

_QNGUIHyperTextBox* _QNEmailSignIn::GetPinSentText() const
{
    return _form->GetPinSentText();
}

_QNGUIHyperTextBox* _QNEmailSignIn::GetResendText() const
{
    return _form->GetResendText();
}

_QNGUIButton* _QNEmailSignIn::GetSocialButton(int network) const
{
    // Numbers outside 1 to 4 give null, so the array is not read beyond the slots in use.
    return network >= 1 && network <= 4 ? _socialButtons[network] : nullptr;
}

// This object owns the callback from here on: ReplaceOwned swaps it for the earlier one, and the
// destructor deletes the last.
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
    // A second Show without a Hide between would otherwise register the handlers twice.
    Hide();
    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->AddHandler(kPacketSignInAnswer,
                                      new _QNPacketCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnLoginAnswer));
        g_QNNetworkClient->AddHandler(kPacketServerText,
                                      new _QNPacketCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnServerText));
    }
    // With emailOnly the network buttons are hidden and their results are not subscribed to.
    _socialFrame->_visible = !emailOnly;
    if (!emailOnly && g_QNEventBus)
        g_QNEventBus->Subscribe(kEventSocialSignIn,
                                new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnSocialResult));
    _listening = true;
    ResetForm();
}

void _QNEmailSignIn::Hide()
{
    // Makes repeated calls harmless: Show and the destructor both call Hide without knowing the
    // state.
    if (!_listening)
        return;
    _listening = false;
    _form->StopBusy();
    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->RemoveHandler(kPacketSignInAnswer, this);
        g_QNNetworkClient->RemoveHandler(kPacketServerText, this);
    }
    // Also runs after an emailOnly Show, where nothing was subscribed, because that choice is not
    // remembered.
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventSocialSignIn, this);
}

bool _QNEmailSignIn::OnKeyPress(int)
{
    // Claims every key, whatever its code.
    return true;
}

bool _QNEmailSignIn::IsPinStage() const
{
    return _form->IsPinStage();
}

bool _QNEmailSignIn::IsBusy() const
{
    return _form->IsBusy();
}

int _QNEmailSignIn::GetSecondsLeft() const
{
    return _form->GetSecondsLeft();
}

void _QNEmailSignIn::ResetForm()
{
    _form->Reset(kGreenLookDisabled);
}

void _QNEmailSignIn::OnFieldChanged(void* editBox)
{
    // Editing the address goes back to the e-mail stage, keeping what was typed.
    _form->ForgetSentEmail(editBox, kGreenLookDisabled);
    const char* text = static_cast<_QNGUIEditBox*>(editBox)->GetText();
    // Comes after ForgetSentEmail, so this look is the one that stays. It follows the field just
    // edited: one character in it is enough to light the button, whatever the other field holds.
    GetContinueButton()->SetLook(text && Utf8Length(text) > 0 ? kGreenLookEnabled : kGreenLookDisabled);
}

void _QNEmailSignIn::OnFieldKeyboard(void* editBox)
{
    // The callback gets the edit box the keyboard belongs to; elsewhere in this class it is called
    // with null when the keyboard is to go.
    if (_keyboardCallback)
        _keyboardCallback->Invoke(editBox);
}

bool _QNEmailSignIn::OnContinueButton(_QNGUIComponent*)
{
    OnContinueTapped();
    return true;
}

void _QNEmailSignIn::OnContinueTapped()
{
    // The form decides the step from its own fields. For any other step the method leaves early,
    // so the focus and keyboard stay and the player can go on typing.
    switch (_form->Continue())
    {
    case _QNPinForm::Step::kSendPin:
        SendSignIn(false, 0, _form->EmailText(), _form->PinText());
        break;
    case _QNPinForm::Step::kRequestPin:
        RequestPin();
        break;
    default:
        return;
    }
    _form->DropFocus();
    if (_keyboardCallback)
        _keyboardCallback->Invoke(nullptr);
}

// Takes an unused pointer so that the form can call it as a callback, while OnContinueTapped calls
// it with no argument.
void _QNEmailSignIn::RequestPin(void*)
{
    _network = 0;
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(1024);
        // The first byte is the kind of request: 0 asks for a PIN, while SendSignIn writes 2 to
        // sign in and 5 to restore. The second byte is the network, 0 for e-mail.
        packet->WriteByte(0);
        packet->WriteByte(0);
        packet->WriteString(_form->EmailText(), " ");
        g_QNNetworkClient->Send(kPacketSignIn, packet);
    }
    _form->SetBusy(_QNPinForm::kBusySeconds, false);
    // The address is locked while the request is under way, so it can't come to differ from the
    // one just sent.
    GetEmailInput()->GetEditBox()->SetEnabled(false);
}

void _QNEmailSignIn::SendSignIn(bool restore, int network, const char* login, const char* pin)
{
    // Set before sending, so that an answer finds the network it belongs to. An e-mail sign-in
    // goes out as 2, 0, address, PIN; restoring an account of network 4 as 5, 4, user id.
    _network = network;
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(1024);
        packet->WriteByte(restore ? 5 : 2);
        packet->WriteByte(network);
        packet->WriteString(login, " ");
        // Social sign-ins pass null, and the PIN is then left out of the packet, not written as an
        // empty string.
        if (pin)
            packet->WriteString(pin, " ");
        g_QNNetworkClient->Send(kPacketSignIn, packet);
    }
    _form->SetBusy(_QNPinForm::kBusySeconds, false);
    _form->EnableBoxes(false, false);
}

// Owns the packet and frees it at the end for every status, so the cases must break and not
// return. Strings from ReadString are arrays the caller has to delete.
bool _QNEmailSignIn::OnLoginAnswer(_QNNetworkPacket* packet)
{
    const int status = packet->ReadByte();
    switch (status)
    {
    case 1:
    {
        char* address = packet->ReadString();
        _form->ShowPinStage(address, "Login");
        delete[] address;
        break;
    }
    case 3:
    {
        if (_keyboardCallback)
            _keyboardCallback->Invoke(nullptr);
        _form->StopBusy();
        char* name = packet->ReadString();
        // Kept for OnRestoreAnswer, which runs later, when this packet is gone.
        _network = packet->ReadByte();
        PlaySound("request");
        if (g_QNGUIManager && g_QNLocalization)
        {
            // A null name becomes an empty string, as a std::string can't be built from null.
            const std::string text = g_QNLocalization->Format("AccountRessurection", {name ? name : ""});
            g_QNGUIManager->ShowMessageAlert(Text("AlertConfirmation"), text.c_str(), Text("Cancel"), Text("Yes"),
                                             new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnRestoreAnswer), 0);
        }
        delete[] name;
        break;
    }
    case 4:
    {
        // The seconds come first in the packet and must be read even when a social network
        // follows, which has no use for them.
        const int32_t seconds = packet->ReadInt();
        const int network = packet->ReadByte();
        if (network == 0)
            _form->WaitAfterWrongPin(seconds);
        else if (network >= 1 && network <= 4)
        {
            // For a network this status means there is no account yet. The form is reset before
            // the question appears, so refusing it leaves a clean start.
            _network = network;
            if (g_QNGUI)
                g_QNGUI->DropFocus();
            _form->StopBusy();
            ResetForm();
            PlaySound("request");
            if (g_QNGUIManager)
                g_QNGUIManager->ShowMessageAlert(
                    Text("AlertConfirmation"), Text("AccountDoesnotExist"), Text("No"), Text("Yes"),
                    new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnNoAccountAnswer), 0);
        }
        break;
    }
    // Other statuses change nothing on the form; the packet is still freed below.
    default:
        break;
    }
    delete packet;
    return true;
}

void _QNEmailSignIn::OnRestoreAnswer(void* button)
{
    const auto* tapped = static_cast<_QNGUIComponent*>(button);
    // Tag 1 is the button that agrees; any other tag, or no sender at all, counts as a refusal.
    if (tapped && tapped->_tag == 1)
    {
        if (_network >= 1 && _network <= 4)
        {
            // The user id is asked for again instead of being stored with the question. Without
            // one, nothing is sent.
            const char* id = g_QNSocialNetworkManager ? g_QNSocialNetworkManager->GetUserId(_network) : nullptr;
            if (id)
                SendSignIn(true, _network, id, nullptr);
        }
        else
            SendSignIn(true, 0, _form->EmailText(), _form->PinText());
        return;
    }
    // On refusal the form starts over, and a social network is also logged out, so the next try
    // can use another account.
    ResetForm();
    if (_network >= 1 && _network <= 4)
    {
        // Raised before LogOut, in case a result comes at once: OnSocialResult takes the overlay
        // down whatever the outcome.
        if (g_QNGUIManager)
            g_QNGUIManager->ShowBusyOverlay(nullptr, nullptr, _QNPinForm::kBusySeconds);
        if (g_QNSocialNetworkManager)
            g_QNSocialNetworkManager->LogOut(_network);
    }
}

void _QNEmailSignIn::OnNoAccountAnswer(void* button)
{
    const auto* tapped = static_cast<_QNGUIComponent*>(button);
    if (tapped && tapped->_tag == 1)
    {
        // Agreeing leaves this window through the back callback; refusing keeps it open with an
        // empty form.
        if (_backCallback)
            _backCallback->Invoke(nullptr);
    }
    else
        ResetForm();
}

bool _QNEmailSignIn::OnServerText(_QNNetworkPacket* packet)
{
    // The packet passes to the form, whose answer is returned; unlike OnLoginAnswer, nothing is
    // deleted here.
    return _form->TakeServerText(packet, true);
}

bool _QNEmailSignIn::OnSocialButton(_QNGUIComponent* sender)
{
    OnSocialTapped(sender ? sender->_tag : 0);
    return true;
}

void _QNEmailSignIn::OnSocialTapped(int network)
{
    // The network is the one asked for before its result can come.
    const int previous = _network;
    _network = network;
    // If the sign-in can't begin, the earlier network is put back, so an answer still awaited
    // keeps its meaning.
    if (!BeginSocialSignIn(network, new _QNDefaultCallback<_QNEmailSignIn>(this, &_QNEmailSignIn::OnSocialTimeout),
                           _QNPinForm::kBusySeconds, this, &_QNEmailSignIn::OnSocialResult))
        _network = previous;
}

void _QNEmailSignIn::OnSocialTimeout(void*)
{
    // A time-out is turned into an ordinary result, so both paths end in one place. Network 0 will
    // do, since the time-out branch there doesn't look at it.
    OnSocialResult(SocialCode(0, _QNSocialNetworkManager::kTimedOut));
}

void _QNEmailSignIn::OnSocialResult(void* argument)
{
    int network = 0, outcome = 0;
    // Network and outcome travel packed in one pointer-sized argument. The outcome is a set of
    // flags, so it is tested with & and not compared.
    SplitSocialCode(argument, network, outcome);
    // The network has answered: its overlay goes, the form's own busy state waits for the server.
    // Left up, its time-out would call this window after a successful sign-in had closed it.
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    if (outcome & _QNSocialNetworkManager::kSignedIn)
    {
        const char* id = g_QNSocialNetworkManager ? g_QNSocialNetworkManager->GetUserId(network) : nullptr;
        if (id)
            SendSignIn(false, network, id, nullptr);
        return;
    }
    // The error appears when the internet is down; a failure with a working connection leaves the
    // form as it was, with no message.
    if ((outcome & (_QNSocialNetworkManager::kFailed | _QNSocialNetworkManager::kTimedOut)) && !IsInternetAvailable() &&
        g_QNGUIManager)
        g_QNGUIManager->ShowServerError(0);
}

bool _QNEmailSignIn::OnFieldKey(int32_t keyCode, _QNGUIComponent*)
{
    _QNGUIEditBox* email = GetEmailInput()->GetEditBox();
    _QNGUIEditBox* pin = GetPinInput()->GetEditBox();
    switch (keyCode)
    {
    case kKeyKeyboardHidden:
        _form->KeyboardHidden(_keyboardCallback);
        return true;
    case kKeyReturn:
        // Return in the address field: an empty one just loses the focus, a filled one goes on to
        // the test further down. With neither a focused address nor the PIN stage, the key brings
        // the player to the address.
        if (email->IsFocused())
        {
            if (_form->IsEmailEmpty())
            {
                email->Unfocus();
                return true;
            }
        }
        else if (!IsPinStage())
        {
            email->Focus();
            return true;
        }
        // Return presses the continue button unless the PIN field is focused and empty. So a
        // filled address or PIN is sent as if the button had been tapped, and an empty PIN merely
        // closes the field.
        if (!pin->IsFocused() || !_form->IsPinEmpty())
            SimulateClick(GetContinueButton());
        else
            pin->Unfocus();
        return true;
    case kKeyClose:
        if (_backCallback)
            _backCallback->Invoke(nullptr);
        return true;
    default:
        // Keys not dealt with above are reported as unhandled.
        return false;
    }
}

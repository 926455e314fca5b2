/*
 * Runs a coin transfer from the typed text to the server's answer. Each change of the input is
 * parsed into the sum behind the note, while Next and the confirmation read the text again instead
 * of relying on that sum. A confirmed transfer sends the packet, registers the handler of the
 * answer and shows the busy state; the answer raises a toast and closes the window. The
 * confirmation carries a serial, not a pointer, so it can come after the window is gone. The
 * destructor takes back the network and event bus registrations, which are bound to this object.
 */
#include "QNTransferMoney.h"

#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIEditBox.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNKeyPressCallback.h"
#include "QNLog.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNSoundManager.h"
#include "QNTextInput.h"
#include "QNTouchCallback.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr float kBrown[3] = {120, 59, 29};
// The note and the placeholder are lighter than the typed text, but still read at 4.5:1 on the paper.
constexpr float kFaintAlpha = 225;
constexpr int kDigitPad = 2;  // the keyboard's digits-only input

float Pick(bool tablet, float onTablet, float onPhone)
{
    return tablet ? onTablet : onPhone;
}

// The key's text filled by the checked formatter; a text that does not fit its values is shown
// as it stands.
// Sums are counts of coins: the key's text in the form its language puts before `count`.
std::string Fill(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values)
{
    const char* text = LookupCountText(key, count);
    if (std::optional<std::string> filled = _QNCheckedFormat::Fill(text, values))
        return *filled;
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "The text of %s does not match its values", key);
    return text;
}

void Play(const char* sound)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(sound, 1.0f, 1.0f);
}

// The confirmation's answer outlives no window: it finds the window that asked, by its serial,
// when the player answers (a screen switch may have destroyed it meanwhile).
std::uint64_t s_nextSerial = 1;

struct ConfirmAnswer final : _QNCallback
{
    explicit ConfirmAnswer(std::uint64_t serial) : serial(serial) {}
    void Invoke(void* button) override
    {
        auto* window = g_QNGUIManager != nullptr
                           ? dynamic_cast<_QNTransferMoney*>(g_QNGUIManager->FindWindow(kWindowTransferMoney))
                           : nullptr;
        // A window closed and opened again has a new serial: an answer asked for by window 3 is
        // ignored by window 4, which may have another recipient and sum.
        if (window != nullptr && window->GetSerial() == serial)
            window->OnConfirm(button);
    }
    void* GetTarget() const override { return nullptr; }
    std::uint64_t serial;
};

}  // namespace

_QNTransferMoney::_QNTransferMoney(_QNNetworkPacket* record)
{
    _type = kWindowTransferMoney;
    // Taken before the early return below, so a window without a friend has its own serial too.
    _serial = s_nextSerial++;
    _isTablet = IsTablet();
    if (record == nullptr)
        return;
    // The constructor owns the record from here on and frees it when it returns.
    std::unique_ptr<_QNNetworkPacket> owned(record);
    // The id comes before the name in the record, so the two reads must keep this order.
    _recipientId = record->ReadLong();
    // The string read is an array this code must free; the name is copied out of it, and a null
    // one becomes empty.
    std::unique_ptr<char[]> name(record->ReadString());
    _recipientName = name ? name.get() : "";
    _hasRecipient = true;
}

_QNTransferMoney::~_QNTransferMoney()
{
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->RemoveHandler(kPacketDone, this);
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Unsubscribe(kEventAlertShown, this);
}

_QNBaseWindow* _QNTransferMoney::Make(_QNNetworkPacket* record)
{
    return new _QNTransferMoney(record);  // the manager builds it
}

void _QNTransferMoney::Register()
{
    SetWindowFactory(kWindowTransferMoney, &_QNTransferMoney::Make);
}

// The fraction is cut from the friend's part: 105 coins give 105 * 90 / 100 = 94. Multiplying
// first matters, since 105 / 100 * 90 would give only 90. The product of a nine-digit sum passes
// 32 bits, hence the 64-bit type.
std::int64_t _QNTransferMoney::ShareOf(std::int64_t sum)
{
    // In integers: 999,999,999 leaves 899,999,999 for the friend, where a float would say 900,000,000.
    return sum * (100 - kFeePercent) / 100;
}

// Signs, spaces and separators all make the text invalid, and so does an empty text, which is not
// the same as zero. Leading zeros are accepted: "007" gives 7.
std::optional<std::int64_t> _QNTransferMoney::ValueOf(const char* text)
{
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    std::int64_t value = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        const int digit = *c - '0';
        // Tests for overflow before it can happen. The largest int64 ends in 807: with
        // 922337203685477580 read so far, a 7 still fits, while for an 8 the bound drops to
        // 922337203685477579 and the text is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// The value decides as well as the length: "099" has three characters but is worth 99 and fails,
// while "0100" passes as 100. The upper limit also keeps the sum within the 32 bits that OnConfirm
// writes.
bool _QNTransferMoney::IsAcceptedSum(const char* text)
{
    const std::optional<std::int64_t> value = ValueOf(text);
    return text != nullptr && std::strlen(text) > 2 && value && *value >= kMinSum && *value <= kMaxSum;
}

void _QNTransferMoney::BuildUI()
{
    _QNBaseScrollWindow::BuildUI();
    const bool tablet = _isTablet;
    SetTitle(LookupText("TransferMoneyTitle"));
    const float textWidth = Pick(tablet, 474, 275);

    _description = new _QNGUITextBox();
    _description->SetFont("1", static_cast<int>(Pick(tablet, 18, 16)));
    _description->SetMultiline(true);
    _description->SetColor(kBrown[0], kBrown[1], kBrown[2], 255);
    _description->SetText(LookupText("TransferMoneyDescription"));
    // Fitted once font and text are set, because the resulting height places the row below.
    _description->FitToWidth(textWidth);
    _description->SetPosition(Pick(tablet, 104, 57), Pick(tablet, 66, 38));
    AddContent(_description);

    _input = new _QNTextInput(1);
    _input->SetFont("1", static_cast<int>(Pick(tablet, 23, 18)));
    _input->SetWidth(Pick(tablet, 250, 100));
    _QNGUIEditBox* edit = _input->GetEditBox();
    edit->SetPlaceholder("0", kBrown[0], kBrown[1], kBrown[2], kFaintAlpha);
    // Nine digits reach 999,999,999 at most, which stays below kMaxSum.
    edit->_maxLength = kMaxDigits;
    edit->_inputType = kDigitPad;
    edit->SetKeyPressCallback(new _QNDefaultKeyPressCallback<_QNTransferMoney>(this, &_QNTransferMoney::OnInputKey));
    edit->SetKeyboardCallback(new _QNDefaultCallback<_QNTransferMoney>(this, &_QNTransferMoney::OnKeyboardMoved));
    edit->SetChangeCallback(new _QNDefaultCallback<_QNTransferMoney>(this, &_QNTransferMoney::OnInputChanged));
    AddContent(_input);

    auto* next = new _QNGreenButton(kGreenAlert);
    next->SetText(LookupText("Next"), 1, 1);
    next->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNTransferMoney>(this, &_QNTransferMoney::OnNext));
    AddContent(next);
    _nextButton = next;

    // The input and the button side by side, centred across the paper under the description.
    const float gap = Pick(tablet, 20, 10);
    const float row = _input->GetWidth() + gap + next->GetWidth();
    const float rowHeight = std::max(_input->GetHeight(), next->GetHeight());
    const float rowTop = _description->GetY() + _description->GetHeight() + 10;
    // Truncated to whole units: a row of 200 in a content of 301 starts at 50, not 50.5.
    const float left = std::trunc((_content->GetWidth() - row) / 2);
    // The lower of the two is centred on the taller one: heights of 30 and 44 move the input down
    // by 7.
    _input->SetPosition(left, rowTop + std::trunc((rowHeight - _input->GetHeight()) / 2));
    next->SetPosition(left + _input->GetWidth() + gap, rowTop + std::trunc((rowHeight - next->GetHeight()) / 2));

    _note = new _QNGUITextBox();
    _note->SetFont("1", static_cast<int>(Pick(tablet, 18, 16)));
    _note->SetMultiline(true);
    _note->SetHorizontalAlignment(1);
    _note->SetColor(kBrown[0], kBrown[1], kBrown[2], kFaintAlpha);
    // The height stays 0 for now; UpdateNote fits the box to its text at the end of the build.
    _note->SetSize(textWidth, 0);
    _note->SetPosition(std::trunc((_content->GetWidth() - textWidth) / 2), rowTop + rowHeight + 10);
    AddContent(_note);

    if (g_QNEventBus != nullptr)
        g_QNEventBus->Subscribe(kEventAlertShown,
                                new _QNDefaultCallback<_QNTransferMoney>(this, &_QNTransferMoney::OnAlertShown));
    // Needs the finished note box. The sum is still 0, so the first note shows a share of 0.
    UpdateNote();
}

void _QNTransferMoney::Show()
{
    _QNBaseScrollWindow::Show();
    _input->GetEditBox()->Unfocus();
}

void _QNTransferMoney::OnWillClose()
{
    // The input is null until BuildUI has run.
    if (_input != nullptr)
        _input->GetEditBox()->Unfocus();
}

void _QNTransferMoney::UpdateNote()
{
    if (_note == nullptr)
        return;
    const long long share = ShareOf(_sum);
    // The share, not the typed sum, selects the count form, since it is the number of coins the
    // text speaks of.
    const std::string text = Fill("TransferMoneyNote", share, {kFeePercent, _recipientName, share});
    _note->SetText(text.c_str());
    // Fitting shrinks the box to its longest line: widened again, the lines stay centred.
    const float width = Pick(_isTablet, 474, 275);
    _note->FitToWidth(width);
    _note->SetSize(width, _note->GetHeight());
}

// An empty or invalid text counts as 0. The accepted range is not applied here, so typing 50
// already shows a share of 45. The argument is unused, which lets OnNext pass null.
void _QNTransferMoney::OnInputChanged(void*)
{
    const std::optional<std::int64_t> value = ValueOf(_input->GetEditBox()->GetText());
    _sum = value && *value > 0 ? *value : 0;
    UpdateNote();
}

bool _QNTransferMoney::OnNext(_QNGUIComponent*)
{
    Play("request");
    _QNGUIEditBox* edit = _input->GetEditBox();
    edit->Unfocus();
    if (g_QNGUIManager == nullptr)
        return true;
    const char* text = edit->GetText();
    if (IsAcceptedSum(text))
    {
        // IsAcceptedSum has parsed this same text, so a value is present.
        const long long sum = *ValueOf(text);
        const std::string ask = Fill("TransferMoneyAsk", sum, {sum});
        g_QNGUIManager->ShowMessageAlert(LookupText("AlertConfirmation"), ask.c_str(), LookupText("Cancel"),
                                         LookupText("Yes"),
                                         new ConfirmAnswer(_serial), 0);
        return true;
    }
    g_QNGUIManager->ShowMessageAlert(LookupText("AlertError"), LookupText("TransferMoneyIncorrectSum"), LookupText("OK"),
                                     nullptr, nullptr, 0);
    edit->SetText("");
    // Called directly, so that the sum and the note return to 0 together with the cleared text,
    // whether or not SetText reports a change.
    OnInputChanged(nullptr);
    return true;
}

// Goes on only for the button tagged 1; another tag or a null button sends nothing. Every check
// comes before the packet is created, so a refusal leaves nothing to free.
void _QNTransferMoney::OnConfirm(void* button)
{
    if (button == nullptr || static_cast<_QNGUIComponent*>(button)->_tag != 1)
        return;
    const std::optional<std::int64_t> value = ValueOf(_input->GetEditBox()->GetText());
    // The text may have changed under the alert: only a sum still in range goes.
    if (!IsAcceptedSum(_input->GetEditBox()->GetText()) || !value)
        return;
    // The packet carries the id in 32 bits: a wider id would send the coins to somebody else.
    if (!_hasRecipient || _recipientId < std::numeric_limits<std::int32_t>::min() ||
        _recipientId > std::numeric_limits<std::int32_t>::max())
    {
        _QNLog::Instance().Write(_QNLog::Error, "Money transfer refused: the friend's id does not fit the packet");
        return;
    }
    if (g_QNNetworkClient == nullptr)
        return;
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteInt(static_cast<std::int32_t>(_recipientId));
    // The full sum is sent, not the friend's share. The cast loses nothing, as an accepted sum is
    // at most 1,000,000,000 and an int32 holds 2,147,483,647.
    packet->WriteInt(static_cast<std::int32_t>(*value));
    g_QNNetworkClient->Send(kPacketTransfer, packet);
    g_QNNetworkClient->AddHandler(kPacketDone,
                                  new _QNPacketCallback<_QNTransferMoney>(this, &_QNTransferMoney::OnTransferDone));
    ShowBusy(nullptr, nullptr, kBusySeconds);
}

// The packet is freed unread: its arrival alone means success.
bool _QNTransferMoney::OnTransferDone(_QNNetworkPacket* packet)
{
    delete packet;
    if (g_QNGUIManager != nullptr)
    {
        // The bounds are left, top, right and bottom, so the toast is centred on the window: edges
        // at 100 and 300 give 200. They are read before the window is closed.
        const float* b = GetBounds();
        g_QNGUIManager->ShowToast(LookupText("TransferMoneyComplete"), true, (b[0] + b[2]) / 2, (b[1] + b[3]) / 2,
                                  kToastSeconds, 255, 255, 255, 255);
    }
    // At once, also while the window still moves: the transfer is done.
    if (!_closing)
    {
        // Takes the focus from the input before the window goes; a window already closing skips
        // both steps.
        OnWillClose();
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->CloseWindow(_type);
    }
    return true;
}

void _QNTransferMoney::OnKeyboardMoved(void*)
{
    MoveAboveKeyboard(_input);
}

bool _QNTransferMoney::OnInputKey(int32_t keyCode, _QNGUIComponent*)
{
    _QNGUIEditBox* edit = _input->GetEditBox();
    switch (keyCode)
    {
    case kKeyKeyboardHidden:
        if (_isTablet)
            edit->Unfocus();
        MoveAboveKeyboard(nullptr);
        break;
    case kKeyReturn:
        // With the input focused, Return does the same as the Next button; otherwise it only gives
        // the input the focus.
        if (edit->IsFocused())
        {
            OnNext(nullptr);
            edit->Unfocus();
        }
        else
            edit->Focus();
        break;
    case kKeyClose:
        edit->Unfocus();
        OnCloseTapped(nullptr);
        break;
    default:
        break;
    }
    return true;
}

// An alert that appears while the answer is awaited ends the busy state. The handler of the answer
// stays registered, so a late one still closes the window.
void _QNTransferMoney::OnAlertShown(void*)
{
    HideBusy();
}

/*
 * Runs the window in which the player types a confirmation word to pay for resetting the
 * statistics. BuildUI lays out the explanation rows, the word field and a disabled next button;
 * every change of the text goes through IsAccepted, which switches the button on or off. A tap on
 * it compares the balance with the price and either sends the reset packet under a busy display or
 * reports the lack of money. The busy display is taken down here when the alert event arrives.
 */
#include "QNResetStatistics.h"

#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNGUIButton.h"
#include "QNGUIEditBox.h"
#include "QNGUITextBox.h"
#include "QNGameServices.h"
#include "QNKeyCode.h"
#include "QNKeyPressCallback.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNQuestionMark.h"
#include "QNStatisticsText.h"
#include "QNText.h"
#include "QNTextInput.h"
#include "QNTouchCallback.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kEventAlertShown = 47;

float Pick(float tablet, float phone, bool isTablet)
{
    return isTablet ? tablet : phone;
}

// Only A to Z are folded. Bytes of other UTF-8 letters must match exactly, so an accented capital
// differs from its small form. Both texts must hold at least length bytes, which the caller checks
// first.
bool SameIgnoringAsciiCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

_QNResetStatistics::_QNResetStatistics()
{
    _style = kLogin;
    _type = kWindowResetStatistics;
}

_QNResetStatistics::~_QNResetStatistics()
{
    // The subscription made in BuildUI points at this window and would outlive it otherwise.
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Unsubscribe(kEventAlertShown, this);
}

_QNBaseWindow* _QNResetStatistics::Create(_QNNetworkPacket* packet)
{
    // The window takes nothing from the packet, but it owns it and has to free it.
    delete packet;
    return new _QNResetStatistics();  // the manager builds it
}

bool _QNResetStatistics::IsAccepted(const char* text)
{
    if (text == nullptr)
        return false;
    const std::string word = _QNStatisticsText::Text("ResetWord");
    const size_t length = std::strlen(text);
    // The byte length of "ResetWord" rules for all three words: an alternative counts only if it
    // has that same length.
    if (length != word.size())
        return false;
    for (const char* key : {"ResetWord", "ResetWord1", "ResetWord2"}) {
        const std::string accepted = _QNStatisticsText::Text(key);
        if (accepted.size() == length && SameIgnoringAsciiCase(text, accepted.c_str(), length))
            return true;
    }
    return false;
}

void _QNResetStatistics::BuildUI()
{
    _QNBaseScrollWindow::BuildUI();
    const bool tablet = IsTablet();
    SetTitle(_QNStatisticsText::Text("ResetStatistics").c_str());

    _nextButton = new _QNGUIButton();
    _QNButtonStateDescription look;
    look.SetName(_QNStatisticsText::Picture("next_button").c_str(), 0);
    look.width = Pick(120, 60, tablet);
    look.height = Pick(34, 17, tablet);
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    _nextButton->AddImageState(look);
    _nextButton->SetSize(look.width, look.height);
    _nextButton->SetPosition(Pick(462, 231, tablet), Pick(315, 157, tablet));
    // The starting look and the untouchable state match what OnWordChanged sets for a word that is
    // not accepted, since the field starts without one.
    _nextButton->SetAlpha(127);
    _nextButton->_touchable = false;
    _nextButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNResetStatistics>(this, &_QNResetStatistics::OnNextTap));
    AddContent(_nextButton);

    _textList = new _QNGUIComponent();
    const float listWidth = Pick(472, 232, tablet);
    const float rowHeight = Pick(23, 16, tablet);
    _textList->SetSize(listWidth, Pick(200, 105, tablet));
    _textList->SetPosition(Pick(96, 48, tablet), Pick(68, 28, tablet));
    for (int i = 0; i < kRows; ++i) {
        auto* row = new _QNGUIComponent();
        row->SetSize(listWidth, rowHeight);
        row->SetPosition(0, rowHeight * static_cast<float>(i));
        auto* text = new _QNGUITextBox();
        text->SetFont("1", static_cast<int>(rowHeight));
        text->SetHorizontalAlignment(0);
        text->SetVerticalAlignment(1);
        text->SetColor(kStatisticsBrown[0], kStatisticsBrown[1], kStatisticsBrown[2], kStatisticsBrown[3]);
        // The row number picks the text, from "ResetStatistics0" upwards, so kRows and the text
        // keys have to change together. Row 5 is the one that has the price filled in.
        const std::string key = "ResetStatistics" + std::to_string(i);
        text->SetText(i == 5 ? _QNStatisticsText::FillCount(key.c_str(), kPrice, {kPrice}).c_str()
                             : _QNStatisticsText::Text(key.c_str()).c_str());
        const auto [width, height] = text->FitToWidth(listWidth);
        // Centres the text in its row and cuts the offset to a whole number: a text 18 high in a
        // tablet row of 23 gives 2.5, hence 2.
        text->SetPosition(0, std::trunc((rowHeight - height) / 2.0f));
        row->AddSubview(text);
        if (i == 2) {
            auto* help = new _QNQuestionMark(1);
            help->SetHelpText(_QNStatisticsText::Text("BoostModeHint").c_str());
            // The fitted text width puts the question mark just behind the words, whatever the
            // length of the translation.
            help->SetPosition(width + Pick(10, 5, tablet), std::trunc((rowHeight - help->GetHeight()) / 2.0f));
            row->AddSubview(help);
        }
        _textList->AddSubview(row);
    }
    AddContent(_textList);

    _wordInput = new _QNTextInput(1);
    _wordInput->SetFont("1", static_cast<int>(Pick(23, 18, tablet)));
    _wordInput->SetWidth(Pick(320, 220, tablet));
    // Centred under the list, so the width has to be set first. On a tablet a field of 320 under a
    // list of 472 starts at 96 + 76 = 172.
    _wordInput->SetPosition(
        _textList->GetX() + std::trunc((listWidth - _wordInput->GetWidth()) / 2.0f), Pick(250, 125, tablet));
    _QNGUIEditBox* edit = _wordInput->GetEditBox();
    edit->SetPlaceholder(_QNStatisticsText::Text("ResetPlaceHolder").c_str(), kStatisticsFaintBrown[0],
                         kStatisticsFaintBrown[1], kStatisticsFaintBrown[2], kStatisticsFaintBrown[3]);
    // The limit is taken from "ResetWord" through Utf8Length, while IsAccepted compares lengths in
    // bytes.
    edit->_maxLength = Utf8Length(_QNStatisticsText::Text("ResetWord").c_str());
    edit->_inputType = 3;
    edit->SetKeyPressCallback(
        new _QNDefaultKeyPressCallback<_QNResetStatistics>(this, &_QNResetStatistics::OnInputKey));
    edit->SetKeyboardCallback(new _QNDefaultCallback<_QNResetStatistics>(this, &_QNResetStatistics::OnKeyboardMoved));
    edit->SetChangeCallback(new _QNDefaultCallback<_QNResetStatistics>(this, &_QNResetStatistics::OnWordChanged));
    AddContent(_wordInput);

    if (g_QNEventBus != nullptr)
        g_QNEventBus->Subscribe(
            kEventAlertShown, new _QNDefaultCallback<_QNResetStatistics>(this, &_QNResetStatistics::OnAlertShown));
}

void _QNResetStatistics::OnWillClose()
{
    // The window may close before BuildUI has made the field, hence the test.
    if (_wordInput != nullptr)
        _wordInput->GetEditBox()->Unfocus();
}

void _QNResetStatistics::OnWordChanged(void*)
{
    // Runs at each change, so deleting a letter of an accepted word disables the button again.
    const bool accepted = IsAccepted(_wordInput->GetEditBox()->GetText());
    _nextButton->_touchable = accepted;
    _nextButton->SetAlpha(accepted ? 255 : 127);
}

void _QNResetStatistics::OnKeyboardMoved(void*)
{
    MoveAboveKeyboard(_wordInput);
}

bool _QNResetStatistics::OnInputKey(int32_t keyCode, _QNGUIComponent*)
{
    // Keys are swallowed while the window closes, so Return cannot give the field focus again
    // after OnWillClose took it away.
    if (_closing)
        return true;
    _QNGUIEditBox* edit = _wordInput->GetEditBox();
    switch (keyCode) {
    case 36:
        return true;
    // Return works as a switch: it leaves the field when it is being edited and enters it
    // otherwise.
    case kKeyReturn:
        if (edit->IsFocused())
            edit->Unfocus();
        else
            edit->Focus();
        return true;
    case kKeyKeyboardHidden:
        edit->Unfocus();
        // Null means that there is no longer a component to keep above the keyboard.
        MoveAboveKeyboard(nullptr);
        return true;
    default:
        return false;
    }
}

bool _QNResetStatistics::OnNextTap(_QNGUIComponent*)
{
    // The word is not compared again here; the tap relies on OnWordChanged keeping the button
    // untouchable until it matches.
    _wordInput->GetEditBox()->Unfocus();
    const _QNMyPlayer* player = g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
    // Without a signed-in player there is no balance to compare, so the tap ends quietly. A player
    // found here also proves that the network client exists, which the Send below relies on.
    if (player == nullptr)
        return true;
    // A balance equal to the price is enough. The amount is not deducted here, and the packet goes
    // out with nothing written to it.
    if (player->GetMoney() >= kPrice) {
        ShowBusy(nullptr, nullptr, 60.0f);
        g_QNNetworkClient->Send(kPacketReset, new _QNNetworkPacket(1024));
        return true;
    }
    GameServices().PlaySound("chip_denied");
    GameServices().ShowNotEnoughMoneyAlert(_QNStatisticsText::Text("NoMoneyException").c_str());
    return true;
}

void _QNResetStatistics::OnAlertShown(void*)
{
    // Any alert ends the wait, whether or not it answers the reset, so the busy display does not
    // stay over it.
    HideBusy();
}

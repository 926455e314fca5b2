/*
 * Asks for a typed delete word before an account deletion is sent. The constructor fills the
 * alert's model with texts and an answer callback, and BuildUI puts an input field under the
 * message. A change of the text recomputes _matched, and that flag gates the way out twice:
 * OnConfirmTapped tests it before answering, and OnAnswer tests it again before sending the
 * packet.
 */
#include "QNAccountSuspensionAlert.h"

#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNGUIEditBox.h"
#include "QNGUIImage.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNKeyPressCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNSignInSupport.h"
#include "QNText.h"
#include "QNTextInput.h"
#include "QNTouchCallback.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstring>
#include <vector>

using namespace signin;

namespace {

// The text's code points, each case-folded on its own (full folding may change the count; a
// word matches only with as many code points).
std::vector<UChar32> Folded(const char* text)
{
    std::vector<UChar32> points;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text ? text : "");
    const int32_t length = static_cast<int32_t>(std::strlen(text ? text : ""));
    for (int32_t i = 0; i < length;)
    {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT leaves a negative value for an ill-formed sequence. The empty result looks the
        // same as that of an empty text, and MatchesWord refuses both.
        if (c < 0)
            return {};  // not UTF-8: matches nothing
        // Simple folding maps one code point to one, so "STRASSE" (7 points) does not match
        // "straße" (6 points).
        points.push_back(u_foldCase(c, U_FOLD_CASE_DEFAULT));
    }
    return points;
}

}  // namespace

_QNAccountSuspensionAlert::_QNAccountSuspensionAlert(_QNBaseAlertObject* model) : _QNMessageAlert(model)
{
    if (_model)
    {
        _model->SetTitle(Text("AlertAccountSuspension"));
        _model->SetRightButtonText(Text("DeleteWord1"));
        _model->SetLeftButtonText(Text("Cancel"));
        _model->SetCallback(new _QNDefaultCallback<_QNAccountSuspensionAlert>(this, &_QNAccountSuspensionAlert::OnAnswer));
    }
}

bool _QNAccountSuspensionAlert::MatchesWord(const char* text, std::initializer_list<const char*> words)
{
    const std::vector<UChar32> typed = Folded(text);
    // Without this test an empty field would equal a listed word that folds to nothing, such as a
    // null or ill-formed one.
    if (typed.empty())
        return false;
    for (const char* word : words)
        if (Folded(word) == typed)
            return true;
    return false;
}

void _QNAccountSuspensionAlert::BuildUI()
{
    _QNMessageAlert::BuildUI();
    if (_leftButton)
        _leftButton->SetLook(kGreenLookEnabled);
    if (_rightButton)
    {
        _rightButton->SetLook(kGreenLookDisabled);
        // Inert until a delete word is typed: the tap goes through the check first.
        _rightButton->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNAccountSuspensionAlert>(this, &_QNAccountSuspensionAlert::OnConfirmTapped));
    }
    _wordInput = new _QNTextInput(0);
    _QNGUIEditBox* box = _wordInput->GetEditBox();
    box->SetPlaceholder(Text("TypeDelete"), 152, 131, 122, 255);
    box->SetMaxLength(Utf8Length(Text("DeleteWord")));
    box->_capitalizationType = 3;
    box->SetKeyPressCallback(
        new _QNDefaultKeyPressCallback<_QNAccountSuspensionAlert>(this, &_QNAccountSuspensionAlert::OnWordKey));
    box->SetKeyboardCallback(
        new _QNDefaultCallback<_QNAccountSuspensionAlert>(this, &_QNAccountSuspensionAlert::OnWordKeyboard));
    box->SetChangeCallback(new _QNDefaultCallback<_QNAccountSuspensionAlert>(this, &_QNAccountSuspensionAlert::OnWordChanged));
    const float width = _content->GetWidth() > 0 ? _content->GetWidth() : _background->GetWidth() - 60;
    _wordInput->SetWidth(width);
    AddContent(_wordInput);
    // The message's bottom margin makes room for the field. With MessageBottom() at 60 and a field
    // 30 high the margin is 100; the field covers 65 to 95, which leaves a gap of 5 on both sides
    // of it.
    const float bottom = MessageBottom() + _wordInput->GetHeight() + 10;
    _message->SetLayout(kLayoutFill, 5, 0, 5, bottom);
    _wordInput->SetAlignment(kLayoutLeft | kLayoutBottom, 0, MessageBottom() + 5);
}

void _QNAccountSuspensionAlert::OnWordChanged(void*)
{
    const char* text = _wordInput->GetEditBox()->GetText();
    // The whole text is compared anew after a change, so deleting a letter from a matched word can
    // lock the button again.
    _matched = MatchesWord(text, {Text("DeleteWord"), Text("DeleteWord1"), Text("DeleteWord2")});
    if (_rightButton)
        _rightButton->SetLook(_matched ? kGreenLookDimmed : kGreenLookDisabled);
}

bool _QNAccountSuspensionAlert::OnConfirmTapped(_QNGUIComponent* sender)
{
    if (_matched)
        Answer(sender);
    return true;
}

void _QNAccountSuspensionAlert::OnAnswer(void* button)
{
    const auto* tapped = static_cast<const _QNGUIComponent*>(button);
    // The left button's answer also arrives here and must not delete anything, hence the test of
    // the tag.
    if (!tapped || tapped->_tag != kRightTag || !_matched || !g_QNNetworkClient)
        return;
    g_QNNetworkClient->Send(kPacketDeleteAccount, new _QNNetworkPacket(16));
}

void _QNAccountSuspensionAlert::OnWordKeyboard(void* editBox)
{
    MoveAboveKeyboard(static_cast<_QNGUIComponent*>(editBox));
}

bool _QNAccountSuspensionAlert::OnWordKey(int32_t keyCode, _QNGUIComponent*)
{
    if (_closing)
        return true;
    _QNGUIEditBox* box = _wordInput->GetEditBox();
    // Return toggles the field's focus and does not confirm; confirming takes a tap on the right
    // button.
    if (keyCode == kKeyReturn)
    {
        if (box->IsFocused())
            box->Unfocus();
        else
            box->Focus();
        return true;
    }
    if (keyCode == kKeyKeyboardHidden)
    {
        box->Unfocus();
        MoveAboveKeyboard(nullptr);
        return true;
    }
    return false;
}

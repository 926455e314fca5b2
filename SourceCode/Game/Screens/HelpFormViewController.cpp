/*
 * Runs a text form in which the counter, the toolbar and the send action each work from the text
 * view's current text. The constructor builds the views, and from then on a change reaches
 * UpdateCounter through textViewDidChange. A press on the toolbar button measures the text again,
 * encodes it and passes it to g_QNHelpController, as a new ticket or as a message depending on
 * _ticketId. _sending is raised before that call, and onSendFailed reacts only while it is up. The
 * description label stays empty until setTicketType fills it.
 */
#include "HelpFormViewController.h"

#include "DataUtils.h"
#include "QNCallback.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIEditBox.h"
#include "QNGUIManager.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNHelpController.h"
#include "QNScreensCommon.h"
#include "QNTicket.h"
#include "QNText.h"

#include <cmath>
#include <string>

using screens::ByDevice;
using screens::Text;

namespace {

constexpr float kPlaceholder[4] = {110.0f, 110.0f, 115.0f, 255.0f};
constexpr float kToastSeconds = 3.0f;
constexpr int kCounterFontSize = 14;

}  // namespace

HelpFormViewController::HelpFormViewController(const char* title) : NavigationScreen(title)
{
    _descriptionLabel = MakeLabel(kSystemFont, kSystemFontSize, kText, false);
    _descriptionLabel->_autoShrink = true;
    GetContent()->AddSubview(_descriptionLabel);

    _textFrame = new _QNGUIStretchedImage();
    _QNStretchedImageDescription look;
    look.SetImage("frame_bubble.png");
    look.leftWidth = look.rightWidth = look.topHeight = look.bottomHeight = 6.0f;
    look.middleWidth = look.middleHeight = 4.0f;
    _textFrame->Apply(look);
    _textFrame->_enabled = true;
    GetContent()->AddSubview(_textFrame);

    _textView = new _QNGUIEditBox();
    _textView->SetFont(kSystemFont, kSystemFontSize);
    _textView->SetColor(kText[0], kText[1], kText[2], 255.0f);
    _textView->SetMultiline(true);
    _textView->SetPlaceholder(Text("PleaseDescribeProblem"), kPlaceholder[0], kPlaceholder[1], kPlaceholder[2],
                              kPlaceholder[3]);
    _textView->SetChangeCallback(
        new _QNDefaultCallback<HelpFormViewController>(this, &HelpFormViewController::textViewDidChange));
    _textFrame->AddSubview(_textView);

    _remainedSymbolsLabel = MakeLabel(kSystemFont, kCounterFontSize, kSecondaryText, false);
    _remainedSymbolsLabel->SetHorizontalAlignment(2);
    GetContent()->AddSubview(_remainedSymbolsLabel);

    SetToolbarButton(Text("Send"),
                     new _QNDefaultTouchCallback<HelpFormViewController>(this, &HelpFormViewController::onSendButtonClick),
                     true);
    // Comes after the label and the toolbar button exist, since it writes the one and hides the
    // other. With no text yet, the count starts at 255 and the button starts hidden.
    UpdateCounter();
    LayoutContent();
}

void HelpFormViewController::setTicketType(int32_t ticketType)
{
    _ticketType = ticketType;
    // "TicketType:" and the type's own key, "Ticket" and the number.
    const std::string typeKey = "Ticket" + std::to_string(_ticketType);
    // Type 3, for example, looks up "Ticket3" and puts its text after the one for "TicketType:".
    const std::string description = std::string(Text("TicketType:")) + " " + Text(typeKey.c_str());
    _descriptionLabel->SetText(description.c_str());
}

void HelpFormViewController::LayoutContent()
{
    const float width = GetContent()->GetWidth(), height = GetContent()->GetHeight();
    const float inset = Inset(), gap = ByDevice(6.0f, 10.0f);
    // The width of 9999 keeps the sample on one line, so this is the height of a single line.
    const float line = MeasureHeight("Ag", kSystemFont, kSystemFontSize, 9999.0f);
    const float small = MeasureHeight("Ag", kSystemFont, kCounterFontSize, 9999.0f);
    _descriptionLabel->SetSize(width - 2.0f * inset, line);
    _descriptionLabel->SetPosition(inset, gap);
    const float top = gap + line + gap;
    const float frameHeight = std::max(line + 2.0f * gap, height - top - small - 2.0f * gap);
    _textFrame->SetSize(width - 2.0f * inset, frameHeight);
    _textFrame->SetPosition(inset, top);
    const float padding = ByDevice(6.0f, 8.0f);
    _textView->SetSize(_textFrame->GetWidth() - 2.0f * padding, frameHeight - 2.0f * padding);
    // Relative to the frame, which is the text view's parent, not to the content.
    _textView->SetPosition(padding, padding);
    _remainedSymbolsLabel->SetSize(width - 2.0f * inset, small);
    _remainedSymbolsLabel->SetPosition(inset, top + frameHeight + gap / 2.0f);
}

void HelpFormViewController::viewWillAppear()
{
    UpdateCounter();
}

void HelpFormViewController::viewWillDisappear()
{
    if (_textView->IsFocused())
        _textView->Unfocus();
}

bool HelpFormViewController::OnReturnKey()
{
    if (!_textView->IsFocused())
        return false;
    _textView->Unfocus();
    return true;
}

int HelpFormViewController::GetTextLength() const
{
    // A null text counts as empty. The count is in characters, not bytes, so "é" counts once
    // although it takes two bytes.
    const char* text = _textView->GetText();
    return text ? Utf8Length(text) : 0;
}

void HelpFormViewController::UpdateCounter()
{
    const int length = GetTextLength();
    // Nothing here cuts the text, so the number can go below zero: 260 characters show -5. The
    // button stays visible then, and onSendButtonClick refuses the text.
    const std::string counter = std::string(Text("CharactersLeft")) + " : " + std::to_string(kMaxCharacters - length);
    _remainedSymbolsLabel->SetText(counter.c_str());
    SetToolbarHidden(length == 0);
}

void HelpFormViewController::textViewDidChange(void*)
{
    UpdateCounter();
}

bool HelpFormViewController::onSendButtonClick(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    const int length = GetTextLength();
    if (length < 1 || length > kMaxCharacters || !g_QNHelpController)
        return true;
    // The limit was checked on the plain text. The encoded form may be much longer, as a single
    // "é" becomes "%C3%A9".
    const std::string encoded = UrlEncode(_textView->GetText());
    // Set first: a request refused at once reports back before the call returns.
    _sending = true;
    if (_ticketId == -1)
        g_QNHelpController->CreateTicket(encoded.c_str(), _ticketType);
    else if (_QNTicket* ticket = g_QNHelpController->FindTicket(_ticketId))
        g_QNHelpController->SendTicketMessage(ticket, encoded.c_str());
    else
        onSendFailed();  // the ticket went with the connection
    return true;
}

void HelpFormViewController::onSendFailed()
{
    // Clearing the flag before the toast means that a second report for the same send shows
    // nothing, and that the flag falls even when there is no GUI to show a toast.
    if (!_sending)
        return;
    _sending = false;
    if (g_QNGUIManager && g_QNGUI)
        g_QNGUIManager->ShowToast(Text("ErrorWebText"), true, g_QNGUI->GetScreenWidth() / 2.0f,
                                  g_QNGUI->GetScreenHeight() / 2.0f, kToastSeconds, 255.0f, 255.0f, 255.0f, 255.0f);
}

/*
 * Measures a message and lays it out as a bubble with a header above the text. RowHeight, which
 * gives the table its row height, and Fill, which sizes the cell, rest on the same two measuring
 * functions, so row and cell agree. The fonts and sizes given to the labels in the constructor
 * must match those used for measuring, or the text will not fit its label.
 */
#include "TicketMessageCell.h"

#include "NavigationScreen.h"
#include "QNFormat.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNScreensCommon.h"
#include "QNTicketMessage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kUnbounded = 9999.0f;
// The bubble's picture: rounded corners of radius 5.
constexpr float kSlice = 6.0f;

// An empty message becomes a single space, both for measuring and for the label. The pointer
// belongs to the message and holds only while its text is unchanged.
const char* Shown(const _QNTicketMessage& message)
{
    return message._text.empty() ? " " : message._text.c_str();
}

}  // namespace

TicketMessageCell::TicketMessageCell()
{
    SetReuseId(kReuseId);
    containerView = new _QNGUIStretchedImage();
    _QNStretchedImageDescription look;
    look.SetImage("frame_bubble.png");
    look.leftWidth = look.rightWidth = look.topHeight = look.bottomHeight = kSlice;
    look.middleWidth = look.middleHeight = 4.0f;
    containerView->Apply(look);
    containerView->SetClipping(true);
    AddSubview(containerView);
    messageOwnerLabel = NavigationScreen::MakeLabel(NavigationScreen::kSystemFont, kHeaderFontSize,
                                                    NavigationScreen::kSecondaryText, false);
    // The header's width is capped at kTextWidth, so a longer one has to shrink to fit.
    messageOwnerLabel->_autoShrink = true;
    containerView->AddSubview(messageOwnerLabel);
    messageLabel = NavigationScreen::MakeLabel(NavigationScreen::kSystemFont, NavigationScreen::kSystemFontSize,
                                               NavigationScreen::kText, true);
    containerView->AddSubview(messageLabel);
}

std::string TicketMessageCell::HeaderText(const _QNTicketMessage& message)
{
    const char* who = screens::Text(message._owner == _QNTicketMessage::kPlayer ? "You:" : "Ответ:");
    const QNOwnedText date = FormatDateTime(message._date, true);
    return std::string(who) + " " + date.get();
}

float TicketMessageCell::MeasureHeader(const _QNTicketMessage& message, float* width)
{
    _QNTextMetrics metrics;
    const std::string header = HeaderText(message);
    // Measured with no real limit and capped afterwards: a width of 95.2 becomes 96, and 210.3
    // becomes 180.
    _QNGUITextBox::MeasureText(metrics, header.c_str(), FindFont(NavigationScreen::kSystemFont), kHeaderFontSize,
                               kLineBreakWord, false, kUnbounded, kUnbounded, 0.0f, 0.0f);
    if (width)
        *width = std::min(std::ceil(metrics.width), kTextWidth);
    return std::min(std::ceil(metrics.height), kHeaderHeight);
}

float TicketMessageCell::MeasureText(const _QNTicketMessage& message, float* width)
{
    _QNTextMetrics metrics;
    _QNGUITextBox::MeasureText(metrics, Shown(message), FindFont(NavigationScreen::kSystemFont),
                               NavigationScreen::kSystemFontSize, kLineBreakWord, true, kTextWidth, kUnbounded, 0.0f,
                               0.0f);
    if (width)
        *width = std::min(std::ceil(metrics.width), kTextWidth);
    // Rounded up so that the last line is not cut: 33.4 becomes 34.
    return std::ceil(metrics.height);
}

float TicketMessageCell::RowHeight(const _QNTicketMessage& message)
{
    // A header of 17 and a text of 34 make a row of 91. The bubble takes 17 + 34 + 20 = 71 of it
    // and starts at 10, which leaves 10 below.
    return MeasureHeader(message) + MeasureText(message) + kRowExtra;
}

void TicketMessageCell::Fill(const _QNTicketMessage& message, float width)
{
    float headerWidth = 0.0f, textWidth = 0.0f;
    const float headerHeight = MeasureHeader(message, &headerWidth);
    const float textHeight = MeasureText(message, &textWidth);
    SetSize(width, headerHeight + textHeight + kRowExtra);
    SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);

    messageOwnerLabel->SetText(HeaderText(message).c_str());
    messageOwnerLabel->SetSize(headerWidth, headerHeight);
    // Both labels are children of the bubble, so their positions count from its corner and not
    // from the row's.
    messageOwnerLabel->SetPosition(kPadding, kPadding);
    messageLabel->SetText(Shown(message));
    messageLabel->SetSize(textWidth, textHeight);
    messageLabel->SetPosition(kPadding, kPadding + headerHeight);

    const bool player = message._owner == _QNTicketMessage::kPlayer;
    const float* colour = player ? kPlayerColour : kSupportColour;
    // Coloured on each fill, since a recycled cell may last have shown the other side's message.
    containerView->SetPartsColor(colour[0], colour[1], colour[2], 255.0f);
    // The wider part decides: 96 and 150 give 150 + 20 = 170. In a row 320 wide the player's
    // bubble then starts at 320 - 20 - 170 = 130.
    const float bubbleWidth = std::max(headerWidth, textWidth) + 2.0f * kPadding;
    containerView->SetSize(bubbleWidth, headerHeight + textHeight + 2.0f * kPadding);
    containerView->SetPosition(player ? width - kSide - bubbleWidth : kSide, kTop);
}

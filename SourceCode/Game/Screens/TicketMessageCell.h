#pragma once

#include "QNGUITableCell.h"

#include <string>

class _QNGUIStretchedImage;
class _QNGUITextBox;
class _QNTicketMessage;

// A message of a ticket's conversation as a bubble: the header ("You:" or the support's word and
// the date) over the text, 180 wide at most; support's bubbles stand 20 from the left, the
// player's 20 from the right.
class TicketMessageCell : public _QNGUITableCell
{
public:
    static constexpr int kReuseId = 2;
    static constexpr float kTextWidth = 180.0f;
    static constexpr float kHeaderHeight = 20.0f;
    static constexpr float kSide = 20.0f;
    static constexpr float kTop = 10.0f;
    static constexpr float kPadding = 10.0f;
    static constexpr float kRowExtra = 40.0f;
    static constexpr int kHeaderFontSize = 14;
    static constexpr float kPlayerColour[3] = {177.0f, 225.0f, 245.0f};
    static constexpr float kSupportColour[3] = {250.0f, 250.0f, 250.0f};

    TicketMessageCell();

    // "<You: or Ответ:> <date>" of the message.
    static std::string HeaderText(const _QNTicketMessage& message);
    // The header's and the text's heights as the row lays them out, and the row's height.
    static float MeasureHeader(const _QNTicketMessage& message, float* width = nullptr);
    static float MeasureText(const _QNTicketMessage& message, float* width = nullptr);
    static float RowHeight(const _QNTicketMessage& message);

    void Fill(const _QNTicketMessage& message, float width);

    _QNGUIStretchedImage* containerView = nullptr;
    _QNGUITextBox* messageOwnerLabel = nullptr;
    _QNGUITextBox* messageLabel = nullptr;
};

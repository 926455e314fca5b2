#pragma once

#include "QNGUITableCell.h"

class _QNGUIImage;
class _QNGUITextBox;
class _QNTicket;

// A row of the ticket list: "#id" at x 20, the localised type at x 60, the date, the status image
// (an hourglass while open, a lock once answered, none when closed) 16 from the right edge, and the
// warning of an unread ticket left of it (or in its place).
class TicketListCell : public _QNGUITableCell
{
public:
    static constexpr int kReuseId = 1;
    static constexpr float kIdX = 20.0f;
    static constexpr float kTypeX = 60.0f;
    static constexpr float kImageSize = 25.0f;
    static constexpr float kRightEdge = 16.0f;
    static constexpr float kImageGap = 10.0f;

    TicketListCell();

    // Shows the ticket in a row of that size.
    void Fill(const _QNTicket& ticket, float width, float height);

    _QNGUITextBox* ticketIdLabel = nullptr;
    _QNGUITextBox* ticketTypeLabel = nullptr;
    _QNGUIImage* warningImage = nullptr;
    _QNGUIImage* statusImage = nullptr;
    _QNGUITextBox* dateLabel = nullptr;

private:
    _QNGUIComponent* _separator = nullptr;
};

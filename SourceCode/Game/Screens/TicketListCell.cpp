/*
 * Creates a ticket row's subviews once, then fills and places them for each ticket the row is
 * given. The constructor sets what stays the same, such as fonts, colours and the warning picture,
 * while Fill sets everything that depends on the ticket or the row's size, so a recycled cell has
 * to pass through Fill again. The layout works inwards from the right edge: status picture,
 * warning picture, date, and the type label gets the width that is left.
 */
#include "TicketListCell.h"

#include "NavigationScreen.h"
#include "QNFormat.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNScreensCommon.h"
#include "QNTicket.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int kDateFontSize = 15;
constexpr float kSeparator[3] = {200.0f, 200.0f, 205.0f};

_QNGUIImage* MakeIcon()
{
    auto* image = new _QNGUIImage();
    image->SetSize(TicketListCell::kImageSize, TicketListCell::kImageSize);
    return image;
}

}  // namespace

TicketListCell::TicketListCell()
{
    SetReuseId(kReuseId);
    const char* font = NavigationScreen::kSystemFont;
    const int size = NavigationScreen::kSystemFontSize;
    ticketIdLabel = NavigationScreen::MakeLabel(font, size, NavigationScreen::kSecondaryText, false);
    ticketIdLabel->SetVerticalAlignment(1);
    ticketIdLabel->_autoShrink = true;
    AddSubview(ticketIdLabel);
    ticketTypeLabel = NavigationScreen::MakeLabel(font, size, NavigationScreen::kText, false);
    ticketTypeLabel->SetVerticalAlignment(1);
    ticketTypeLabel->_autoShrink = true;
    AddSubview(ticketTypeLabel);
    dateLabel = NavigationScreen::MakeLabel(font, kDateFontSize, NavigationScreen::kSecondaryText, false);
    dateLabel->SetVerticalAlignment(1);
    dateLabel->SetHorizontalAlignment(2);
    AddSubview(dateLabel);
    statusImage = MakeIcon();
    AddSubview(statusImage);
    warningImage = MakeIcon();
    warningImage->SetImage("exclamation_point.png");
    AddSubview(warningImage);
    _separator = new _QNGUIComponent();
    _separator->SetBackgroundColor(kSeparator[0], kSeparator[1], kSeparator[2], 255.0f);
    AddSubview(_separator);
}

void TicketListCell::Fill(const _QNTicket& ticket, float width, float height)
{
    SetSize(width, height);
    SetBackgroundColor(255.0f, 255.0f, 255.0f, 255.0f);
    // The list controller reads this tag on a tap to find the ticket by its id.
    _tag = ticket._id;
    // Cut to a whole number: a height of 44 gives (44 - 25) / 2 = 9.5, so 9.
    const float iconY = std::trunc((height - kImageSize) / 2.0f);

    const float statusX = width - kRightEdge - kImageSize;
    statusImage->_visible = ticket._status != _QNTicket::kClosed;
    // A closed ticket gets the lock as well, but the line above has hidden it.
    statusImage->SetImage(ticket._status == _QNTicket::kOpen ? "hourglass.png" : "lock.png");
    statusImage->SetSize(kImageSize, kImageSize);
    statusImage->SetPosition(statusX, iconY);
    warningImage->_visible = !ticket._read;
    // In a row 320 wide statusX is 279, so the warning stands at 244, or at 279 when no status
    // picture shows.
    warningImage->SetPosition(statusImage->_visible ? statusX - kImageGap - kImageSize : statusX, iconY);

    // The date keeps room for both pictures on its right.
    const QNOwnedText date = FormatDateTime(ticket._date, true);
    dateLabel->SetText(date.get());
    const float dateRight = statusX - kImageGap - kImageSize - kImageGap;
    // The text must be set before it is fitted. At width 320 dateRight is 234, so the date gets at
    // most 234 - 60 = 174; the clamp to 0 prevents a negative width in a narrow row.
    const float dateWidth = std::min(dateLabel->FitToWidth(9999.0f).first, std::max(0.0f, dateRight - kTypeX));
    dateLabel->SetSize(dateWidth, height);
    dateLabel->SetPosition(dateRight - dateWidth, 0.0f);

    ticketIdLabel->SetText(("#" + std::to_string(ticket._id)).c_str());
    ticketIdLabel->SetSize(kTypeX - kIdX - 4.0f, height);
    ticketIdLabel->SetPosition(kIdX, 0.0f);
    const std::string typeKey = "Ticket" + std::to_string(ticket._type);
    ticketTypeLabel->SetText(screens::Text(typeKey.c_str()));
    // A date 100 wide leaves the type 234 - 100 - 10 - 60 = 64, and a date that fills its space
    // leaves 0.
    ticketTypeLabel->SetSize(std::max(0.0f, dateRight - dateWidth - kImageGap - kTypeX), height);
    ticketTypeLabel->SetPosition(kTypeX, 0.0f);

    _separator->SetSize(width - kIdX, 1.0f);
    _separator->SetPosition(kIdX, height - 1.0f);
}

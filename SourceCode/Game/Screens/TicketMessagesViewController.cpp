/*
 * Shows one ticket's messages and keeps them current while the screen is open. setTicketId stores
 * the id and requests the messages, viewWillAppear shows an indicator if there are none yet, and
 * onUpdatesTickets reloads the table and stops the indicator. Only the id is kept; each callback
 * looks the ticket up again and copes with its absence.
 */
#include "TicketMessagesViewController.h"

#include "HelpFormViewController.h"
#include "NavigationController.h"
#include "QNGUITable.h"
#include "QNHelpController.h"
#include "QNScreensCommon.h"
#include "QNTicket.h"
#include "TicketMessageCell.h"

using screens::Text;

TicketMessagesViewController::TicketMessagesViewController(const char* title) : HelpViewController(title)
{
    SetRightButton(Text("Close"),
                   new _QNDefaultTouchCallback<NavigationScreen>(this, &NavigationScreen::onCloseButtonClick));
    SetToolbarButton(Text("WriteMessage"),
                     new _QNDefaultTouchCallback<TicketMessagesViewController>(
                         this, &TicketMessagesViewController::onWriteMessageButtonClick),
                     true);
}

_QNTicket* TicketMessagesViewController::GetTicket() const
{
    return g_QNHelpController ? g_QNHelpController->FindTicket(_ticketId) : nullptr;
}

void TicketMessagesViewController::setTicketId(int32_t ticketId)
{
    // Stored before the request, because GetTicket searches by this id.
    _ticketId = ticketId;
    if (g_QNHelpController)
        g_QNHelpController->RequestTicketMessages(GetTicket());
}

void TicketMessagesViewController::viewWillAppear()
{
    const _QNTicket* ticket = GetTicket();
    // Messages already held are shown at once, so only an empty conversation needs the indicator.
    if (ticket && ticket->_messages.empty())
        StartIndicator();
    SetToolbarHidden(false);
    GetTableView()->ReloadData();
}

void TicketMessagesViewController::viewDidAppear()
{
    const _QNTicket* ticket = GetTicket();
    // Messages run from the oldest down, so the bottom holds the newest. The scroll comes after
    // viewWillAppear has reloaded the rows.
    if (ticket && !ticket->_messages.empty())
        GetTableView()->ScrollToBottom();
}

void TicketMessagesViewController::onUpdatesTickets()
{
    GetTableView()->ReloadData();
    StopIndicator();
    // The support's answers that came while the conversation shows have been seen.
    _QNTicket* ticket = GetTicket();
    // Saving only when the flag changes spares a write on other updates. A ticket found here also
    // proves that the controller used below exists.
    if (ticket && !ticket->_read)
    {
        ticket->_read = true;
        g_QNHelpController->SaveTickets();
    }
}

std::int32_t TicketMessagesViewController::GetRowCount(_QNGUITable*, std::int32_t)
{
    const _QNTicket* ticket = GetTicket();
    return ticket ? static_cast<std::int32_t>(ticket->_messages.size()) : 0;
}

std::int32_t TicketMessagesViewController::GetRowHeight(_QNGUITable*, std::int32_t, std::int32_t row)
{
    const _QNTicket* ticket = GetTicket();
    if (!ticket || row < 0 || row >= static_cast<std::int32_t>(ticket->_messages.size()))
        return 0;
    // The cast loses nothing, since RowHeight adds up whole numbers: 91.0 becomes 91.
    return static_cast<std::int32_t>(TicketMessageCell::RowHeight(*ticket->_messages[static_cast<std::size_t>(row)]));
}

_QNGUITableCell* TicketMessagesViewController::GetCell(_QNGUITable* table, std::int32_t, std::int32_t row)
{
    const _QNTicket* ticket = GetTicket();
    if (!ticket || row < 0 || row >= static_cast<std::int32_t>(ticket->_messages.size()))
        return nullptr;
    auto* cell = dynamic_cast<TicketMessageCell*>(table->DequeueReusableCell(TicketMessageCell::kReuseId));
    if (!cell)
        cell = new TicketMessageCell();
    // New and recycled cells both get their whole content here, so nothing of an earlier message
    // remains.
    cell->Fill(*ticket->_messages[static_cast<std::size_t>(row)], table->GetUsableWidth());
    return cell;
}

bool TicketMessagesViewController::onWriteMessageButtonClick(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    const _QNTicket* ticket = GetTicket();
    if (!GetNavigationController())
        return true;
    auto* form = new HelpFormViewController(Text("NewMessage"));
    form->setTicketId(_ticketId);
    // If the ticket is not held, the form still opens with its id, and -1 takes the place of the
    // type.
    form->setTicketType(ticket ? ticket->_type : -1);
    // The callback is bound to the form and not to this screen, so Close acts on the form.
    form->SetRightButton(Text("Close"),
                         new _QNDefaultTouchCallback<NavigationScreen>(form, &NavigationScreen::onCloseButtonClick));
    GetNavigationController()->pushViewController(form);
    return true;
}

/*
 * Lists the help controller's tickets in a table and opens the conversation of the one chosen. The
 * table callbacks find a ticket by row and a tap finds it by the id in the cell's tag, but both
 * ways of choosing end in OpenTicket. No ticket is stored here, so each callback works on the
 * controller's current list.
 */
#include "TicketListViewController.h"

#include "NavigationController.h"
#include "QNGUITable.h"
#include "QNHelpController.h"
#include "QNScreensCommon.h"
#include "QNTicket.h"
#include "TicketListCell.h"
#include "TicketMessagesViewController.h"

#include <string>

using screens::Text;

namespace {

// Null stands for a missing controller as well as a row outside the list, so callers need one
// check. The pointer is borrowed from the list's entry and should not be kept.
const _QNTicket* TicketAt(std::int32_t row)
{
    if (!g_QNHelpController || row < 0 || row >= static_cast<std::int32_t>(g_QNHelpController->GetTickets().size()))
        return nullptr;
    return g_QNHelpController->GetTickets()[static_cast<std::size_t>(row)].get();
}

}  // namespace

TicketListViewController::TicketListViewController(const char* title) : HelpViewController(title)
{
    SetRightButton(Text("Close"),
                   new _QNDefaultTouchCallback<NavigationScreen>(this, &NavigationScreen::onCloseButtonClick));
}

void TicketListViewController::viewWillAppear()
{
    SetToolbarHidden(true);
    // Back from a conversation, the ticket shows as read.
    onUpdatesTickets();
}

std::int32_t TicketListViewController::GetRowCount(_QNGUITable*, std::int32_t)
{
    return g_QNHelpController ? static_cast<std::int32_t>(g_QNHelpController->GetTickets().size()) : 0;
}

std::int32_t TicketListViewController::GetRowHeight(_QNGUITable*, std::int32_t, std::int32_t)
{
    return static_cast<std::int32_t>(kRowHeight);
}

_QNGUITableCell* TicketListViewController::GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row)
{
    const _QNTicket* ticket = TicketAt(row);
    if (!ticket)
        return nullptr;
    // The cast gives null when there is no cell to reuse or it is of another type, and a new one
    // is made in either case.
    auto* cell = dynamic_cast<TicketListCell*>(table->DequeueReusableCell(TicketListCell::kReuseId));
    if (!cell)
        cell = new TicketListCell();
    MakeTappable(cell,
                 new _QNDefaultTouchCallback<TicketListViewController>(this, &TicketListViewController::OnTicketTapped));
    cell->Fill(*ticket, table->GetUsableWidth(), static_cast<float>(GetRowHeight(table, section, row)));
    return cell;
}

bool TicketListViewController::OnTicketTapped(_QNGUIComponent* cell)
{
    // The cell holds the ticket's id: the list may have changed since the row was drawn.
    if (cell)
        OpenTicket(cell->_tag);
    return true;
}

void TicketListViewController::didSelectRow(std::int32_t row)
{
    if (const _QNTicket* ticket = TicketAt(row))
        OpenTicket(ticket->_id);
}

void TicketListViewController::OpenTicket(std::int32_t id)
{
    // Looked up again by id, so choosing a ticket that has since gone does nothing, not even play
    // the sound.
    _QNTicket* ticket = g_QNHelpController ? g_QNHelpController->FindTicket(id) : nullptr;
    if (!ticket || !GetNavigationController())
        return;
    screens::PlaySound("button_sound");
    ticket->_read = true;
    g_QNHelpController->SaveTickets();
    const std::string title = std::string(Text("Ticket")) + " #" + std::to_string(id);
    auto* conversation = new TicketMessagesViewController(title.c_str());
    // Set before the push because the conversation's view callbacks look the ticket up by this id;
    // the call also requests the messages.
    conversation->setTicketId(id);
    GetNavigationController()->pushViewController(conversation);
}

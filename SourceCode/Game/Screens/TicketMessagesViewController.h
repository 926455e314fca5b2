#pragma once

#include "HelpViewController.h"

#include <cstdint>

class _QNTicket;

// One ticket's conversation as bubbles, oldest first; "WriteMessage" opens the form for a new
// message. Setting the ticket asks the help controller for the messages it lacks.
class TicketMessagesViewController : public HelpViewController
{
public:
    explicit TicketMessagesViewController(const char* title);

    void setTicketId(int32_t ticketId);
    int32_t getTicketId() const { return _ticketId; }

    void viewWillAppear() override;
    void viewDidAppear() override;
    void onUpdatesTickets() override;
    std::int32_t GetRowCount(_QNGUITable* table, std::int32_t section) override;
    std::int32_t GetRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row) override;
    _QNGUITableCell* GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row) override;
    void didSelectRow(std::int32_t) override {}

    bool onWriteMessageButtonClick(_QNGUIComponent* sender);

private:
    // The ticket shown; null when the help controller does not hold it.
    _QNTicket* GetTicket() const;

    int32_t _ticketId = -1;
};

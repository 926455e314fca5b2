#pragma once

#include "HelpViewController.h"

// The player's tickets, one row each in the help controller's order. Opening a ticket marks it
// read, saves the cache and shows its conversation.
class TicketListViewController : public HelpViewController
{
public:
    static constexpr float kRowHeight = 44.0f;

    explicit TicketListViewController(const char* title);

    void viewWillAppear() override;
    std::int32_t GetRowCount(_QNGUITable* table, std::int32_t section) override;
    std::int32_t GetRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row) override;
    _QNGUITableCell* GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row) override;
    void didSelectRow(std::int32_t row) override;

    // Opens the conversation of the ticket with that id.
    void OpenTicket(std::int32_t id);

private:
    bool OnTicketTapped(_QNGUIComponent* cell);
};

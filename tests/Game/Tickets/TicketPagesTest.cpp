// The ticket list, a ticket's conversation and the ticket form, signed in as 42 with the loopback
// web service answering.

#include "PagesFixture.h"

#include "DataUtils.h"
#include "HelpFormViewController.h"
#include "HelpPageViewController.h"
#include "QNGUIButton.h"
#include "QNGUIEditBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "TicketListCell.h"
#include "TicketListViewController.h"
#include "TicketMessageCell.h"
#include "TicketMessagesViewController.h"

namespace {

// 1700000000 in UTC.
constexpr const char* kDate = "2023-11-14 22:13";

// Each test starts on the help page with four tickets held, in rows 0 to 3. The helpers walk on
// from there as a player would, by taps, and return null when the expected page did not come up.
class TicketPages : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        SignIn();
        // Open and unread, answered and read, closed and read, closed and unread.
        Serve("tickets_get.php?userId=42&ticketId=0",
              "7[$]0[$]3[$]1700000000[!]8[$]1[$]2[$]1700000000[!]9[$]2[$]1[$]1700000000[!]10[$]2[$]5[$]1700000000");
        HelpViewController* help = OpenHelp(HelpDocument("en"));
        ASSERT_NE(help, nullptr);
        _help = help;
        ASSERT_EQ(_controller->GetTickets().size(), 4u);
        // The read marks are set here by hand, once the list has arrived. Tickets 7 and 10 keep
        // their unread state.
        for (int32_t id : {8, 9})
            _controller->FindTicket(id)->_read = true;
    }

    TicketListViewController* OpenList()
    {
        Tap(_help->GetRightButton());
        return Top<TicketListViewController>();
    }
    TicketListCell* ListRow(TicketListViewController* list, int row)
    {
        // The cast also gives null when no cell is shown for the row, so callers check a single
        // result for both cases.
        return dynamic_cast<TicketListCell*>(Row(list->GetTableView(), row));
    }
    TicketMessagesViewController* OpenConversation(int row, const std::string& messages)
    {
        TicketListViewController* list = OpenList();
        if (!list)
            return nullptr;
        // The row number indexes the controller's tickets directly, so this relies on the list
        // showing them in the same order. The messages are served before the tap, because opening
        // the conversation is what requests them. The address asks from message 0, which fits only
        // a ticket whose messages have not been fetched yet.
        const int32_t id = _controller->GetTickets()[static_cast<std::size_t>(row)]->_id;
        Serve("ticket_messages_get.php?userId=42&ticketId=" + std::to_string(id) + "&messageId=0", messages);
        Tap(ListRow(list, row));
        Settle();
        return Top<TicketMessagesViewController>();
    }
    HelpFormViewController* OpenNewTicketForm()
    {
        // "Account and sign-in" has a page with the support toolbar.
        Tap(Row(_help->GetTableView(), 2));
        if (!Top<HelpPageViewController>())
            return nullptr;
        // The form takes its ticket type from the help page it is opened on, which is why the
        // tests here expect type=3 and the subject "Account and sign-in".
        Tap(Top<HelpPageViewController>()->GetToolbarButton());
        return Top<HelpFormViewController>();
    }
    // Typed as the keyboard hands text over: the box takes the focus first.
    void Type(HelpFormViewController* form, const std::string& text)
    {
        Tap(form->GetTextView());
        // The box receives its whole text at once, so a second call replaces the first: 256
        // characters followed by 255 leave 255, not 511.
        _ui.input.OnText(text.c_str());
        Run(0.2);
    }

    // Kept so that a test can check the pages went back to this very help page and not to a new
    // one.
    HelpViewController* _help = nullptr;
};

TEST_F(TicketPages, TheListShowsEachTicketWithItsStateAndDate)
{
    TicketListViewController* list = OpenList();
    ASSERT_NE(list, nullptr);
    const float width = list->GetTableView()->GetUsableWidth();
    // The status image is 25 wide and ends 16 before the right edge. With a usable width of 500 it
    // would start at 459, and a warning beside it, 10 further left, at 424.
    const float status = width - 16.0f - 25.0f;
    // The second field of a served row picks the status image: 0 the hourglass, 1 the lock, 2
    // none. The third picks the subject. Unread ticket 10 has no status image, so its warning
    // moves into the status place, while unread ticket 7 shows both side by side.
    const struct
    {
        int row;
        const char* id;
        const char* type;
        const char* statusImage;  // null: hidden
        float warningX;           // below 0: hidden
    } rows[] = {
        {0, "#7", "Account and sign-in", "hourglass.png", status - 10.0f - 25.0f},
        {1, "#8", "Online games", "lock.png", -1.0f},
        {2, "#9", "Rules of the game", nullptr, -1.0f},
        {3, "#10", "Something else", nullptr, status},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.id);
        TicketListCell* cell = ListRow(list, r.row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetHeight(), 44.0f);
        EXPECT_EQ(cell->ticketIdLabel->GetText(), std::string(r.id));
        EXPECT_EQ(cell->ticketIdLabel->GetMarginX(), 20.0f);
        EXPECT_EQ(cell->ticketTypeLabel->GetText(), std::string(r.type));
        EXPECT_EQ(cell->ticketTypeLabel->GetMarginX(), 60.0f);
        EXPECT_EQ(cell->dateLabel->GetText(), std::string(kDate));
        EXPECT_EQ(cell->statusImage->_visible, r.statusImage != nullptr);
        if (r.statusImage)
        {
            EXPECT_EQ(cell->statusImage->GetImageName(), r.statusImage);
            EXPECT_EQ(cell->statusImage->GetMarginX(), status);
        }
        EXPECT_EQ(cell->warningImage->_visible, r.warningX >= 0.0f);
        if (r.warningX >= 0.0f)
        {
            EXPECT_EQ(cell->warningImage->GetImageName(), "exclamation_point.png");
            EXPECT_EQ(cell->warningImage->GetMarginX(), r.warningX);
        }
        EXPECT_EQ(cell->statusImage->GetWidth(), 25.0f);
        EXPECT_EQ(cell->warningImage->GetHeight(), 25.0f);
    }
}

TEST_F(TicketPages, OpeningATicketMarksItReadSavesAndShowsItsConversation)
{
    // A message row holds the ticket, the message's id, its owner (0 the player, 1 the support),
    // the time in seconds and the text.
    TicketMessagesViewController* conversation = OpenConversation(
        0, "7[$]11[$]0[$]1700000000[$]My board froze during a game.[!]7[$]12[$]1[$]1700000100[$]Thank you, "
           "we are looking into it.");
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(_controller->FindTicket(7)->_read) << "the support's answer came while the conversation showed";
    EXPECT_EQ(conversation->GetTitleLabel()->GetText(), std::string("Ticket #7"));
    EXPECT_EQ(conversation->getTicketId(), 7);
    EXPECT_EQ(Caption(conversation->GetRightButton()), "Close");
    EXPECT_FALSE(conversation->IsIndicatorRunning());
    ASSERT_FALSE(conversation->IsToolbarHidden());
    EXPECT_EQ(Caption(conversation->GetToolbarButton()), "Write a message");

    const float width = conversation->GetTableView()->GetUsableWidth();
    // The first time is 22:13:20, so the answer 100 seconds later falls on 22:15:00. The header
    // shows minutes only.
    const struct
    {
        int row;
        const char* header;
        bool player;
    } bubbles[] = {{0, "You: 2023-11-14 22:13", true}, {1, "Support: 2023-11-14 22:15", false}};
    for (const auto& b : bubbles)
    {
        SCOPED_TRACE(b.header);
        auto* cell = dynamic_cast<TicketMessageCell*>(Row(conversation->GetTableView(), b.row));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->messageOwnerLabel->GetText(), std::string(b.header));
        EXPECT_LE(cell->messageOwnerLabel->GetWidth(), 180.0f);
        EXPECT_LE(cell->messageOwnerLabel->GetHeight(), 20.0f);
        EXPECT_EQ(cell->messageOwnerLabel->GetMarginX(), 10.0f);
        EXPECT_EQ(cell->messageOwnerLabel->GetMarginY(), 10.0f);
        EXPECT_EQ(cell->messageLabel->GetMarginY(), 10.0f + cell->messageOwnerLabel->GetHeight());
        EXPECT_LE(cell->messageLabel->GetWidth(), 180.0f);
        const _QNGUIStretchedImage* bubble = cell->containerView;
        // The bubble is as wide as the wider label plus 10 on each side: labels of 120 and 180
        // give 200. Its height adds up both labels and the same padding, and the cell leaves 10
        // more above and below, so labels 15 and 30 high give a bubble of 65 in a cell of 85.
        EXPECT_EQ(bubble->GetWidth(),
                  std::max(cell->messageOwnerLabel->GetWidth(), cell->messageLabel->GetWidth()) + 20.0f);
        EXPECT_EQ(bubble->GetHeight(), cell->messageOwnerLabel->GetHeight() + cell->messageLabel->GetHeight() + 20.0f);
        EXPECT_EQ(bubble->GetMarginY(), 10.0f);
        // The player's bubble keeps 20 from the right edge and the support's 20 from the left, so
        // only the player's position depends on the bubble's width.
        EXPECT_EQ(bubble->GetMarginX(), b.player ? width - 20.0f - bubble->GetWidth() : 20.0f);
        EXPECT_EQ(cell->GetHeight(), cell->messageOwnerLabel->GetHeight() + cell->messageLabel->GetHeight() + 40.0f);
        const float* colour = b.player ? TicketMessageCell::kPlayerColour : TicketMessageCell::kSupportColour;
        const _QNColor& shown = bubble->GetPiece(4)->GetOwnColor();
        EXPECT_EQ(shown.r, colour[0]);
        EXPECT_EQ(shown.g, colour[1]);
        EXPECT_EQ(shown.b, colour[2]);
    }

    // In Russian the support's header is the key itself.
    TextTable::Load("ru");
    // Calling the update by hand makes the page fill its rows from the table just loaded. The row
    // is looked up again afterwards instead of using a cell found before the update.
    conversation->onUpdatesTickets();
    auto* answer = dynamic_cast<TicketMessageCell*>(Row(conversation->GetTableView(), 1));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->messageOwnerLabel->GetText(), std::string("Ответ: 2023-11-14 22:15"));
    // A failed assertion above would skip this line, but PagesTest::SetUp loads English again for
    // the next test.
    TextTable::Load("en");

    // Back in the list the ticket shows as read, and the cache says so.
    Key(kKeyClose);
    TicketListViewController* list = Top<TicketListViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(ListRow(list, 0)->warningImage->_visible);
    // A second controller starts with nothing in memory, so finding ticket 7 read here proves the
    // mark went to the file and not just to the live ticket.
    _QNHelpController reader;
    reader.LoadTickets();
    ASSERT_NE(reader.FindTicket(7), nullptr);
    EXPECT_TRUE(reader.FindTicket(7)->_read);
}

TEST_F(TicketPages, AConversationWithoutMessagesWaitsWithTheIndicator)
{
    // The reply is held back so that the page can be looked at while its request is still under
    // way. It has to be released before Idle, which waits until no query is left.
    _web.Stall(Target("ticket_messages_get.php?userId=42&ticketId=9&messageId=0"));
    TicketListViewController* list = OpenList();
    ASSERT_NE(list, nullptr);
    Tap(ListRow(list, 2));
    auto* conversation = Top<TicketMessagesViewController>();
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(conversation->IsIndicatorRunning());
    EXPECT_EQ(conversation->GetTableView()->GetOffsetY(), 0.0f);
    EXPECT_EQ(Row(conversation->GetTableView(), 0), nullptr);
    _web.Release();
    ASSERT_TRUE(Idle());

    // A long one is scrolled to its last message.
    Key(kKeyClose);
    std::string rows;
    // The owners alternate, odd messages from the support and even ones from the player. Twelve of
    // them are enough to make the table's content taller than its view, which is checked below.
    for (int i = 1; i <= 12; ++i)
        rows += (i > 1 ? "[!]" : "") + std::string("8[$]") + std::to_string(i) + "[$]" + std::to_string(i % 2) +
                "[$]1700000000[$]Message " + std::to_string(i);
    Serve("ticket_messages_get.php?userId=42&ticketId=8&messageId=0", rows);
    Tap(ListRow(Top<TicketListViewController>(), 1));
    Settle();
    // The first visit only fetches the messages. On the second they are already held, so the page
    // is checked right after the tap, without Settle, for showing them at once and at the end.
    Key(kKeyClose);
    Tap(ListRow(Top<TicketListViewController>(), 1));
    conversation = Top<TicketMessagesViewController>();
    ASSERT_NE(conversation, nullptr);
    _QNGUITable* table = conversation->GetTableView();
    EXPECT_FALSE(conversation->IsIndicatorRunning());
    EXPECT_GT(table->GetContentHeight(), table->GetHeight());
    // The largest offset is the content's height less the view's: content of 900 in a view of 250
    // would stop at 650, with the last message at the bottom edge.
    EXPECT_EQ(table->GetOffsetY(), table->GetContentHeight() - table->GetHeight());
}

TEST_F(TicketPages, TheFormCountsSendsAndKeepsItsTextWhenTheSendFails)
{
    HelpFormViewController* form = OpenNewTicketForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetDescriptionLabel()->GetText(), std::string("Subject: Account and sign-in"));
    ASSERT_NE(form->GetTextView()->GetPlaceholder(), nullptr);
    EXPECT_EQ(form->GetTextView()->GetPlaceholder()->GetText(), std::string("Please describe the problem"));
    EXPECT_TRUE(form->GetTextView()->GetPlaceholder()->_visible);
    EXPECT_EQ(form->GetRemainedSymbolsLabel()->GetText(), std::string("Characters left : 255"));
    EXPECT_TRUE(form->IsToolbarHidden()) << "no Send without text";

    // 256 characters go nowhere; 255 do.
    Type(form, std::string(256, 'x'));
    // The counter goes below zero instead of cutting the text: 255 - 256 = -1. Send stays on show,
    // and it is the tap that must lead to no request.
    EXPECT_EQ(form->GetRemainedSymbolsLabel()->GetText(), std::string("Characters left : -1"));
    ASSERT_FALSE(form->IsToolbarHidden());
    EXPECT_EQ(Caption(form->GetToolbarButton()), "Send");
    // The count is taken right before the tap, since signing in and opening the pages have already
    // made requests.
    const std::size_t before = _web.Requests().size();
    Tap(form->GetToolbarButton());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(_web.Requests().size(), before);
    const std::string full = "ticket_set.php?userId=42&type=3&owner=0&message=" + std::string(255, 'x');
    // This refusal comes with status 200 and is told by its body, so it is final: one hit, where
    // the failing status below is tried three times.
    Serve(full, "Error");
    Type(form, std::string(255, 'x'));
    EXPECT_EQ(form->GetRemainedSymbolsLabel()->GetText(), std::string("Characters left : 0"));
    Tap(form->GetToolbarButton());
    Settle();
    EXPECT_EQ(Hits(full), 1);

    // The refusal: a toast, and the form stays with its text.
    EXPECT_EQ(Top<HelpFormViewController>(), form);
    EXPECT_EQ(form->GetTextView()->GetText(), std::string(255, 'x'));
    ASSERT_FALSE(g_QNGUIManager->GetToasts().empty());
    EXPECT_EQ(g_QNGUIManager->GetToasts().back()->GetText(), TextTable::Get("ErrorWebText"));

    // A transport failure, the same.
    g_QNGUIManager->DestroyToasts();
    Type(form, "a b/é");
    // The text is form-encoded: the space becomes +, the slash %2F and é its two UTF-8 bytes,
    // %C3%A9. The counter below still takes é as one character, so five are used and 255 - 5 = 250
    // remain.
    Serve("ticket_set.php?userId=42&type=3&owner=0&message=a+b%2F%C3%A9", "", 500);
    Tap(form->GetToolbarButton());
    Settle();
    EXPECT_EQ(Hits("ticket_set.php?userId=42&type=3&owner=0&message=a+b%2F%C3%A9"), 3) << "three attempts";
    EXPECT_EQ(Top<HelpFormViewController>(), form);
    EXPECT_EQ(form->GetTextView()->GetText(), std::string("a b/é"));
    ASSERT_FALSE(g_QNGUIManager->GetToasts().empty());
    EXPECT_EQ(g_QNGUIManager->GetToasts().back()->GetText(), TextTable::Get("ErrorWebText"));
    EXPECT_EQ(form->GetRemainedSymbolsLabel()->GetText(), std::string("Characters left : 250"));

    // Accepted: the list is asked for again and the pages go back to the help page.
    Serve("ticket_set.php?userId=42&type=3&owner=0&message=a+b%2F%C3%A9", "11");
    // With tickets already held, the list is asked for from ticket 7 and not from 0. The reply
    // brings in ticket 11, which starts out unread.
    Serve("tickets_get.php?userId=42&ticketId=7", "7[$]0[$]3[$]1700000000[!]11[$]0[$]3[$]1700000200");
    Tap(form->GetToolbarButton());
    Settle();
    EXPECT_EQ(Top<HelpViewController>(), _help);
    ASSERT_NE(_controller->FindTicket(11), nullptr);
    EXPECT_FALSE(_controller->FindTicket(11)->_read);
}

TEST_F(TicketPages, AMessageToATicketGoesOutWithItsId)
{
    TicketMessagesViewController* conversation = OpenConversation(1, "8[$]11[$]1[$]1700000000[$]Hello");
    ASSERT_NE(conversation, nullptr);
    Tap(conversation->GetToolbarButton());
    auto* form = Top<HelpFormViewController>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTitleLabel()->GetText(), std::string("New message"));
    EXPECT_EQ(form->getTicketId(), 8);
    // Both values come from the ticket in row 1: id 8 and type 2, which gives the subject "Online
    // games".
    EXPECT_EQ(form->getTicketType(), 2);
    EXPECT_EQ(form->GetDescriptionLabel()->GetText(), std::string("Subject: Online games"));
    Type(form, "Still waiting");
    // Return ends the editing; the text stays.
    EXPECT_TRUE(form->GetTextView()->IsFocused());
    Key(kKeyReturn);
    EXPECT_FALSE(form->GetTextView()->IsFocused());
    Serve("ticket_message_set.php?userId=42&ticketId=8&owner=0&message=Still+waiting", "ok");
    // The accepted message sets off a list request as well. An empty body answers it without
    // bringing any tickets.
    Serve("tickets_get.php?userId=42&ticketId=7", "");
    Tap(form->GetToolbarButton());
    Settle();
    EXPECT_EQ(Hits("ticket_message_set.php?userId=42&ticketId=8&owner=0&message=Still+waiting"), 1);
    EXPECT_EQ(Top<HelpViewController>(), _help);

    // A ticket gone with the connection cannot take a message.
    Tap(_help->GetRightButton());
    // Message 11 is held from the first visit, so the conversation now asks from 11 instead of 0.
    Serve("ticket_messages_get.php?userId=42&ticketId=8&messageId=11", "");
    Tap(ListRow(Top<TicketListViewController>(), 1));
    Tap(Top<TicketMessagesViewController>()->GetToolbarButton());
    form = Top<HelpFormViewController>();
    ASSERT_NE(form, nullptr);
    Type(form, "Hello?");
    // The disconnection comes while the form is open, so the form still refers to ticket 8 when
    // Send is tapped.
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    // Cleared after the disconnection, so that a toast found below can only have appeared since
    // then, during the tap on Send.
    g_QNGUIManager->DestroyToasts();
    Tap(form->GetToolbarButton());
    EXPECT_EQ(Top<HelpFormViewController>(), form);
    EXPECT_FALSE(g_QNGUIManager->GetToasts().empty());
}

}  // namespace

// Every help and ticket page drawn headless on a phone and a tablet, compared with references
// looked at by eye.

#include "PagesFixture.h"

#include "HelpFormViewController.h"
#include "QNGUIEditBox.h"
#include "QNKeyCode.h"
#include "TicketListViewController.h"
#include "TicketMessagesViewController.h"

namespace {

class PagesRender : public PagesTest
{
public:
    explicit PagesRender(bool tablet) : PagesTest(tablet) {}

    // The pages form one walk, each step starting from the page the last one left. A null page
    // ends the walk through ASSERT, while a picture that differs only fails its EXPECT, so the
    // later pages are still compared.
    void DrawEveryPage()
    {
        SignIn();
        Serve("tickets_get.php?userId=42&ticketId=0",
              "7[$]0[$]3[$]1700000000[!]8[$]1[$]2[$]1700003600[!]9[$]2[$]1[$]1700007200[!]10[$]2[$]5[$]1700010800");
        HelpViewController* help = OpenHelp(HelpDocument("en"));
        ASSERT_NE(help, nullptr);
        // Tickets 7 and 10 stay unread, so the list picture has rows with the exclamation mark and
        // rows without it.
        for (int32_t id : {8, 9})
            _controller->FindTicket(id)->_read = true;
        EXPECT_TRUE(Shows("help_list"));

        Tap(Row(help->GetTableView(), 0));
        EXPECT_TRUE(Shows("help_nested"));
        Key(kKeyClose);

        Tap(help->GetRightButton());
        auto* list = Top<TicketListViewController>();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(Shows("ticket_list"));

        Serve("ticket_messages_get.php?userId=42&ticketId=8&messageId=0",
              "8[$]11[$]0[$]1700003600[$]My game against a friend stopped after the first roll and never "
              "came back.[!]8[$]12[$]1[$]1700003900[$]Thank you! We have found the fault and fixed it.[!]8[$]13[$]0"
              "[$]1700004000[$]Thanks");
        // Row 1 is ticket 8, the one the messages above are served for.
        Tap(Row(list->GetTableView(), 1));
        Settle();
        ASSERT_NE(Top<TicketMessagesViewController>(), nullptr);
        EXPECT_TRUE(Shows("conversation"));

        Tap(Top<TicketMessagesViewController>()->GetToolbarButton());
        auto* form = Top<HelpFormViewController>();
        ASSERT_NE(form, nullptr);
        Tap(form->GetTextView());
        _ui.input.OnText("The board shows the wrong score after a double.");
        Run(0.2);
        form->GetTextView()->Unfocus();
        Run(0.2);
        EXPECT_TRUE(Shows("form"));

        Tap(form->GetRightButton());
        // The text breaks off inside the array, so it is not valid JSON, and it takes the place of
        // the good document served at the same path.
        _web.Serve("/backgammon/help_en.json", "{\"cells\": [");
        g_QNEventBus->Post(kEventHelpRequest, nullptr);
        Settle();
        EXPECT_TRUE(Shows("help_error"));
    }
};

// TEST_F builds its fixture without arguments, so each device needs its own class. The flag picks
// the screen and the ending of the picture names, as in help_list_phone.
class PhonePages : public PagesRender
{
public:
    PhonePages() : PagesRender(false) {}
};

class TabletPages : public PagesRender
{
public:
    TabletPages() : PagesRender(true) {}
};

TEST_F(PhonePages, EveryPage)
{
    DrawEveryPage();
}

TEST_F(TabletPages, EveryPage)
{
    DrawEveryPage();
}

}  // namespace

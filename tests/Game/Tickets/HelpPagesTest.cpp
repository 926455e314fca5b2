// The help pages as the player meets them after bus 48: the topics of the help document, where
// each kind of topic leads, a document that does not parse, and the way back.

#include "PagesFixture.h"

#include "HelpFormViewController.h"
#include "HelpPageViewController.h"
#include "QNGUIButton.h"
#include "QNGUITextBox.h"
#include "QNKeyCode.h"
#include "QNLoading.h"
#include "TicketListViewController.h"

#include <cmath>

namespace {

using HelpPages = PagesTest;

std::vector<std::string> Titles(const HelpViewController& page)
{
    std::vector<std::string> titles;
    for (const nlohmann::json& topic : page.GetTopics())
        titles.push_back(topic["title"].get<std::string>());
    return titles;
}

TEST_F(HelpPages, BusFortyEightShowsTheTitlesOfTheDocument)
{
    HelpViewController* help = OpenHelp(HelpDocument("en"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(Navigation().GetHelpViewController(), help);
    EXPECT_EQ(help->GetTitleLabel()->GetText(), std::string("Help"));
    EXPECT_EQ(Caption(help->GetRightButton()), "My tickets");
    EXPECT_TRUE(help->IsToolbarHidden());
    EXPECT_FALSE(help->IsIndicatorRunning());
    EXPECT_EQ(Titles(*help), (std::vector<std::string>{"How to play", "Playing online", "Account and sign-in",
                                                       "Coins and purchases", "Something else"}));
    _QNGUITableCell* first = Row(help->GetTableView(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHeight(), 44.0f);
}

TEST_F(HelpPages, ARowIsAsHighAsItsTitlePlusTwentyAndAtLeastFortyFour)
{
    const std::string longTitle(160, 'w');
    HelpViewController* help =
        OpenHelp("{\"cells\":[{\"title\":\"Short\"},{\"title\":\"" + std::string(12, 'w') + " " + longTitle + "\"}]}");
    ASSERT_NE(help, nullptr);
    const float width = help->GetTextWidth();
    const float tall = NavigationScreen::MeasureHeight((std::string(12, 'w') + " " + longTitle).c_str(), "1", 17, width);
    ASSERT_GT(tall + 20.0f, 44.0f);
    EXPECT_EQ(help->GetTableView()->GetRowHeight(0, 0), 44.0f);
    EXPECT_EQ(help->GetTableView()->GetRowHeight(0, 1), tall + 20.0f);
}

TEST_F(HelpPages, EachKindOfTopicLeadsWhereItSays)
{
    HelpViewController* help = OpenHelp(HelpDocument("en"));
    ASSERT_NE(help, nullptr);

    // Nested: a page titled with the topic, its own topics.
    Tap(Row(help->GetTableView(), 1));
    auto* online = Top<HelpViewController>();
    ASSERT_NE(online, help);
    ASSERT_NE(online, nullptr);
    EXPECT_EQ(online->GetTitleLabel()->GetText(), std::string("Playing online"));
    EXPECT_TRUE(online->GetBackButton()->_visible);
    EXPECT_EQ(Titles(*online), (std::vector<std::string>{"Finding an opponent", "My online game was interrupted"}));

    // "file" and "form": the address in the browser, its page with the support toolbar, whose
    // button opens the form of that type.
    Tap(Row(online->GetTableView(), 0));
    EXPECT_EQ(_opened, std::vector<std::string>{"https://velmora.example/help/en/online"});
    auto* page = Top<HelpPageViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetTitleLabel()->GetText(), std::string("Finding an opponent"));
    EXPECT_EQ(page->GetAddressLabel()->GetText(), std::string("https://velmora.example/help/en/online"));
    EXPECT_EQ(Caption(page->GetRightButton()), "My tickets");
    ASSERT_FALSE(page->IsToolbarHidden());
    EXPECT_EQ(Caption(page->GetToolbarButton()), "Contact support");
    Tap(page->GetToolbarButton());
    auto* form = Top<HelpFormViewController>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetTitleLabel()->GetText(), std::string("New ticket"));
    EXPECT_EQ(form->getTicketType(), 2);
    EXPECT_EQ(form->getTicketId(), -1);
    EXPECT_EQ(Caption(form->GetRightButton()), "Close");

    // Escape pops one page at a time.
    Key(kKeyClose);
    EXPECT_EQ(Top<HelpPageViewController>(), page);
    Key(kKeyClose);
    EXPECT_EQ(Top<HelpViewController>(), online);
    Key(kKeyClose);
    EXPECT_EQ(Top<HelpViewController>(), help);

    // "file" only: the page has no toolbar. "form" only: the form of that type.
    Tap(Row(help->GetTableView(), 2));
    ASSERT_NE(Top<HelpPageViewController>(), nullptr);
    EXPECT_FALSE(Top<HelpPageViewController>()->IsToolbarHidden());
    Key(kKeyClose);
    Tap(Row(help->GetTableView(), 0));
    ASSERT_NE(Top<HelpViewController>(), help);
    Tap(Row(Top<HelpViewController>()->GetTableView(), 1));
    ASSERT_NE(Top<HelpPageViewController>(), nullptr);
    EXPECT_TRUE(Top<HelpPageViewController>()->IsToolbarHidden());
    Key(kKeyClose);
    Tap(Row(Top<HelpViewController>()->GetTableView(), 3));
    ASSERT_NE(Top<HelpFormViewController>(), nullptr);
    EXPECT_EQ(Top<HelpFormViewController>()->getTicketType(), 1);
    EXPECT_EQ(Top<HelpFormViewController>()->GetTitleLabel()->GetText(), std::string("New ticket"));
    EXPECT_EQ(_opened.size(), 3u);

    // "Close" goes back to the game: no page is left, and the help page is forgotten.
    Tap(Top<HelpFormViewController>()->GetRightButton());
    EXPECT_TRUE(Navigation().GetViewControllers().empty());
    EXPECT_EQ(Navigation().GetHelpViewController(), nullptr);
    EXPECT_FALSE(Navigation().GetView()->_visible);
}

TEST_F(HelpPages, ADocumentThatDoesNotParseShowsTheFixedError)
{
    HelpViewController* help = OpenHelp("{\"cells\": [ {\"title\": ");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->GetErrorLabel()->_visible);
    EXPECT_EQ(help->GetErrorLabel()->GetText(),
              std::string("Error received while downloading the Help JSON.\nPlease try later"));
    EXPECT_TRUE(help->GetTopics().empty());
    EXPECT_FALSE(help->IsIndicatorRunning());
    // So does a document that is no object, and one that never comes.
    for (const char* document : {"[1, 2]", "\"cells\""})
    {
        Key(kKeyClose);
        help = OpenHelp(document);
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->GetErrorLabel()->_visible) << document;
    }
    Key(kKeyClose);
    _web.Serve("/backgammon/help_en.json", "", 500);
    g_QNEventBus->Post(kEventHelpRequest, nullptr);
    Run(0.1);
    EXPECT_TRUE(Top<HelpViewController>()->IsIndicatorRunning());
    Settle();
    EXPECT_TRUE(Top<HelpViewController>()->GetErrorLabel()->_visible);
}

TEST_F(HelpPages, TopicsAreCheckedByTypeAndTheLevelsAreCapped)
{
    HelpViewController* help = OpenHelp(
        "{\"cells\":[{\"title\":5},{\"title\":\"A\",\"form\":\"3\"},{\"title\":\"B\",\"form\":2.5,\"file\":7},"
        "{\"title\":\"C\",\"form\":1},\"x\",{\"title\":\"D\",\"form\":99999999999},{\"title\":\"E\",\"cells\":{}}]}");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(Titles(*help), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    // A form that is no integer, or does not fit, is no form: those topics lead to a level of their own.
    for (int row : {0, 1, 3, 4})
    {
        Tap(Row(help->GetTableView(), row));
        auto* level = Top<HelpViewController>();
        ASSERT_NE(level, help) << row;
        ASSERT_NE(level, nullptr) << row;
        EXPECT_TRUE(level->GetTopics().empty());
        Key(kKeyClose);
    }
    Tap(Row(help->GetTableView(), 2));
    ASSERT_NE(Top<HelpFormViewController>(), nullptr);
    EXPECT_EQ(Top<HelpFormViewController>()->getTicketType(), 1);
    EXPECT_TRUE(_opened.empty());

    // Forty levels: the thirty-second keeps its topic, which leads nowhere deeper.
    std::string nested = "{\"title\":\"40\"}";
    for (int level = 39; level >= 1; --level)
        nested = "{\"title\":\"" + std::to_string(level) + "\",\"cells\":[" + nested + "]}";
    const std::string document = "{\"cells\":[" + nested + "]}";
    nlohmann::json shown = HelpViewController::ParseDocument(document.data(), static_cast<int32_t>(document.size()));
    int levels = 0;
    for (std::vector<nlohmann::json> topics = HelpViewController::TopicsOf(shown); !topics.empty();
         topics = HelpViewController::TopicsOf(topics[0]))
        ++levels;
    EXPECT_EQ(levels, HelpViewController::kMaxLevels);
    // Depth alone costs nothing but reading: a million brackets.
    const std::string deep = "{\"cells\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}";
    shown = HelpViewController::ParseDocument(deep.data(), static_cast<int32_t>(deep.size()));
    EXPECT_TRUE(shown.is_object());
    EXPECT_TRUE(HelpViewController::TopicsOf(shown).empty());
}

TEST_F(HelpPages, TheTicketsButtonOpensTheListAndSignedOutItIsEmpty)
{
    HelpViewController* help = OpenHelp(HelpDocument("en"));
    ASSERT_NE(help, nullptr);
    Tap(help->GetRightButton());
    auto* list = Top<TicketListViewController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetTitleLabel()->GetText(), std::string("My tickets"));
    EXPECT_EQ(Caption(list->GetRightButton()), "Close");
    EXPECT_EQ(list->GetTableView()->GetSectionCount(), 1);
    EXPECT_EQ(Row(list->GetTableView(), 0), nullptr);
    // Escape from the help page itself leaves the pages.
    Key(kKeyClose);
    Key(kKeyClose);
    EXPECT_TRUE(Navigation().GetViewControllers().empty());
}

}  // namespace

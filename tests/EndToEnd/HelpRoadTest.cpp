// The support road, the whole program in this process: a signed-in player (the fake game server)
// asks for help (bus 48 from the menu), goes down a topic, writes to the support team, finds the
// new ticket in the list, opens its conversation and goes back to the menu with Escape. The help
// document and the tickets come from the loopback HTTP server, standing in for both web hosts.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "RoadGameServer.h"
#include "HelpFormViewController.h"
#include "HelpPageViewController.h"
#include "HelpViewController.h"
#include "KeyboardController.h"
#include "KeychainWrapper.h"
#include "LinkOpener.h"
#include "LoopbackAssets.h"
#include "LoopbackHttpServer.h"
#include "NavigationController.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIEditBox.h"
#include "QNGUIManager.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNHelpController.h"
#include "QNLog.h"
#include "QNMenuScreen.h"
#include "QNNetworkClient.h"
#include "QNScreenFactory.h"
#include "QNTicket.h"
#include "ScriptWriter.h"
#include "TicketListViewController.h"
#include "TicketMessagesViewController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// The same id is written out in the web paths below (userId=42) and in the name of the cache file
// read at the end (tickets-42.bin), so all of these change together.
constexpr int32_t kPlayer = 42;
constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";
// The words typed in the walk, joined with their trailing spaces, must give exactly this text. It
// appears again with plus signs for spaces in the path of ticket_set.php, and in the conversation
// the web server returns.
constexpr const char* kText = "My game froze after a double";

// mkdtemp overwrites the six X's in the string's own buffer, so the pattern returned is the name
// of the folder just made. When that fails the exception stops the test before the environment is
// touched.
std::string FreshFolder(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_help_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder: " + pattern);
    return pattern;
}

class HelpRoad : public ScriptWriter
{
public:
    HelpRoad(AppDelegate& app, FakeGameServer& server) : ScriptWriter(app, ""), _server(server) {}

    const std::vector<std::string>& Opened() const { return _opened; }

private:
    // Each stage begins on the page the stage before it left open, so their order is fixed. A step
    // that fails ends the walk at once with false, and the test prints the reason from Failure().
    bool Walk() override
    {
        // The headless program prints the addresses it would open; this road keeps them.
        SetLinkLauncher([this](const std::vector<std::string>& arguments) {
            // Only the last argument of a launch is kept, the one the test compares with the
            // expected address. Answering true without starting anything keeps a browser out of
            // the run.
            _opened.push_back(arguments.back());
            return true;
        });
        Comment("signed in on the fake game server, on the menu");
        // The menu can be up before the login is answered, so the session is waited for as well,
        // and then the end of the sign-in panel. The client is checked for null first because the
        // condition is tested before any frame has run.
        if (!WaitScreen(kScreenMenu) ||
            !Until([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") ||
            !Until([] { return !g_QNGUIManager->IsAuthorizationShown(); }, "the sign-in panel to go"))
            return false;
        Frames(30);

        Comment("help asked for from the menu: bus 48");
        g_QNEventBus->Post(kEventHelpRequest, nullptr);
        // The help page can exist before its document has arrived from the web server, so the wait
        // also asks for topics; the next step needs rows to tap.
        if (!Until([] { return Help() && !Help()->GetTopics().empty(); }, "the help topics"))
            return false;
        Frames(30);

        Comment("a nested topic, its page of an address and the support form");
        // Rows count from 0, so this is the second one. The nested topic is shown by the same
        // class as the first page, and the type alone would already match before the tap;
        // comparing Top() with Help() tells the two apart.
        if (!TapRow(Help()->GetTableView(), 1) ||
            !Until([] { return Top() != Help() && dynamic_cast<HelpViewController*>(Top()); }, "the nested topic"))
            return false;
        Frames(30);
        auto* online = dynamic_cast<HelpViewController*>(Top());
        if (!TapRow(online->GetTableView(), 0) ||
            !Until([] { return dynamic_cast<HelpPageViewController*>(Top()) != nullptr; }, "the topic's page"))
            return false;
        Frames(30);
        if (!Tap(Top()->GetToolbarButton(), "ContactCustomerSupport") ||
            !Until([] { return dynamic_cast<HelpFormViewController*>(Top()) != nullptr; }, "the form"))
            return false;
        Frames(30);

        Comment("the text typed, then Send");
        auto* form = dynamic_cast<HelpFormViewController*>(Top());
        // The words go to the shared keyboard controller and not to this view, so typing has to
        // wait until the view reports the focus.
        if (!Tap(form->GetTextView(), "the text view") || !Until([form] { return form->GetTextView()->IsFocused(); },
                                                                  "the text view to take the keyboard"))
            return false;
        for (const char* word : {"My ", "game ", "froze ", "after ", "a ", "double"})
        {
            KeyboardController::sharedInstance()->typeText(word);
            Frames(2);
        }
        // The comparison after this key also shows that Return left no line break in the text,
        // since the form must still hold kText exactly.
        Key("return");
        Frames(10);
        if (form->GetTextView()->GetText() != std::string(kText))
            return Fail("the form holds \"" + std::string(form->GetTextView()->GetText() ? form->GetTextView()->GetText() : "") + "\"");
        // Send leads straight to the first help page, past the topic's page and the nested topic,
        // which is why the wait compares with Help() and not just with the class.
        if (!Tap(form->GetToolbarButton(), "Send") || !Until([] { return Top() == Help(); }, "the way back after Send"))
            return false;
        Frames(30);

        Comment("the new ticket in the list, and its conversation");
        if (!Tap(Help()->GetRightButton(), "the tickets button") ||
            !Until([] { return RowOf<TicketListViewController>(0) != nullptr; }, "the new ticket in the list"))
            return false;
        Frames(30);
        // 11 is the id that ticket_set.php answers with and the first field of the line
        // tickets_get.php returns afterwards.
        if (!g_QNHelpController->FindTicket(11))
            return Fail("ticket 11 is not in the list");
        if (!Tap(RowOf<TicketListViewController>(0), "the new ticket") ||
            !Until([] { return RowOf<TicketMessagesViewController>(0) != nullptr; }, "the conversation's message"))
            return false;
        Frames(30);

        Comment("Escape, page by page, back to the menu");
        // Three pages are open by now: the help topics, the ticket list and the conversation. One
        // Escape goes to each, with 20 frames between them for the page to leave.
        for (int i = 0; i < 3; ++i)
        {
            Key("escape");
            Frames(20);
        }
        if (!Until([] { return NavigationController::sharedInstance()->GetViewControllers().empty() &&
                               !NavigationController::sharedInstance()->GetView()->_visible; },
                   "the pages to go"))
            return false;
        Frames(30);
        _menuAtEnd = GetMenuScreen() && g_QNGUIManager->_currentKind == kScreenMenu;
        return true;
    }

public:
    bool MenuAtEnd() const { return _menuAtEnd; }

private:
    static NavigationScreen* Top() { return NavigationController::sharedInstance()->topViewController(); }
    static HelpViewController* Help() { return NavigationController::sharedInstance()->GetHelpViewController(); }
    // Null while a page of another class is on top, as well as when the row has no cell yet. One
    // wait on the result therefore covers both the change of page and the arrival of its data.
    template <class Page>
    static _QNGUITableCell* RowOf(int row)
    {
        auto* page = dynamic_cast<Page*>(Top());
        return page ? Row(page->GetTableView(), row) : nullptr;
    }
    // The pool can hold cells that are not in the table at the moment, and headers, so both are
    // passed over. Sections are not compared: with several sections, the first matching cell in
    // pool order is returned.
    static _QNGUITableCell* Row(_QNGUITable* table, int row)
    {
        for (_QNGUITableCell* cell : table->GetPool())
            if (cell->GetParent() == table && !cell->IsHeader() && cell->GetRow() == row)
                return cell;
        return nullptr;
    }
    bool TapRow(_QNGUITable* table, int row) { return Tap(Row(table, row), "row " + std::to_string(row)); }

    // Frames until the condition holds, the fake game server answering meanwhile.
    bool Until(const std::function<bool()>& condition, const std::string& what, int seconds = 60)
    {
        // The limit counts frames of the program, not real time: the default allows 60 *
        // kFramesPerSecond of them. A condition that already holds costs no frame, and it is
        // tested once more after the last frame allowed.
        for (int waited = 0; !condition(); ++waited)
        {
            if (waited >= seconds * ScriptedInput::kFramesPerSecond)
                return Fail("waited in vain for " + what);
            Frames(1);
            Answer();
        }
        return true;
    }

    // What the game server says: the hello to a new connection, a successful login as player 42
    // and the pongs to the pings.
    void Answer()
    {
        _server.Serve([this](const Bytes&, int32_t type) {
            if (type == 1)
                _server.Send(2, LoginSuccessBody(1, kPlayer));
        });
    }

    RoadGameServer _server;
    std::vector<std::string> _opened;
    bool _menuAtEnd = false;
};

TEST(HelpRoad, ASignedInPlayerWritesToTheSupportAndComesBack)
{
    FakeGameServer game;
    LoopbackHttpServer web;
    // Set by one request handler and read by another. They run on the web server's threads while
    // the program runs on the test's own, hence the atomic.
    std::atomic<bool> created{false};
    web.ServeFile("/backgammon/help_en.json", std::string(VELMORA_SOURCE_DIR) + "/Resources/help/help_en.json");
    // Before the ticket is created the answer is an empty text, so the list has no row. Afterwards
    // it is one ticket, its fields parted by [$], and that is what the walk waits for.
    web.Handle("/backgammon/tickets_get.php?userId=42&ticketId=0",
               [&created](const httplib::Request&, httplib::Response& response) {
                   response.set_content(created ? "11[$]0[$]2[$]1767225600" : "", "text/plain");
               });
    // The path spells out the whole query, so the player's id, the type and the encoding of the
    // text are checked with it: each space must arrive as a plus sign.
    web.Handle("/backgammon/ticket_set.php?userId=42&type=2&owner=0&message=My+game+froze+after+a+double",
               [&created](const httplib::Request&, httplib::Response& response) {
                   created = true;
                   response.set_content("11", "text/plain");
               });
    web.Serve("/backgammon/ticket_messages_get.php?userId=42&ticketId=11&messageId=0",
              "11[$]1[$]0[$]1767225600[$]My game froze after a double");

    // Both servers must be up by now, as the assets are given the game server's port and the web
    // server's address.
    const std::string home = FreshFolder("home");
    const std::string assets = LoopbackAssets(FreshFolder("assets"), game.Port(), web.Url("/"));
    setenv("HOME", home.c_str(), 1);
    // These could send data elsewhere than HOME. With them unset, the ticket cache lands under
    // .local/share in the temporary home, where the end of the test reads it.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    setenv("VELMORA_KEYCHAIN_DIR", (home + "/keychain").c_str(), 1);
    setenv("VELMORA_ASSET_DIR", assets.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    KeychainWrapper::Reset();
    StoreDeviceId(kDeviceId);

    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    AppDelegate app;
    HelpRoad road(app, game);
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    options.seed = 7;
    options.driver = &road;
    options.device = "phone";
    options.scale = 1;
    EXPECT_EQ(app.Run(options, &_QNCoreRoot::Create), 0) << road.Failure();
    if (!road.Failure().empty())
    {
        // What the engine and the web server saw, to tell why.
        std::string requests;
        for (const auto& request : web.Requests())
            requests += request.target + "\n";
        ADD_FAILURE() << "engine log:\n" << _QNLog::Instance().Dump() << "web requests:\n" << requests;
    }
    EXPECT_TRUE(road.Failure().empty()) << road.Failure();
    EXPECT_TRUE(road.MenuAtEnd());
    EXPECT_EQ(road.Opened(), std::vector<std::string>{"https://velmora.example/help/en/online"});
    // Exactly one, so a ticket sent twice fails the test. The conversation below may be asked for
    // more than once.
    EXPECT_EQ(web.Hits("/backgammon/ticket_set.php?userId=42&type=2&owner=0&message=My+game+froze+after+a+double"), 1);
    EXPECT_GE(web.Hits("/backgammon/ticket_messages_get.php?userId=42&ticketId=11&messageId=0"), 1);
    // The ticket the player opened is cached, read.
    const std::string cache = ReadWholeFile(home + "/.local/share/velmora/tickets-42.bin");
    // An ASSERT, because the next line reads the byte at index 8, which a shorter or absent cache
    // would not have.
    ASSERT_GE(cache.size(), 12u);
    EXPECT_EQ(cache[8], 1) << "one ticket";
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::remove_all(assets, ignored);
    KeychainWrapper::Reset();
}

}  // namespace

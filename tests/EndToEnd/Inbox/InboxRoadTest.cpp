// The inbox road, the whole program in this process: a signed-in player (the fake game server) on
// the menu gets the news service's presentation once a minute has passed, pages it by dragging and
// closes it; then taps the mailbox, votes in a survey, looks at the notifications and leaves the
// board with Escape. The loopback HTTP server is the news host and the asset server.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "FakeGameServer.h"
#include "ImageCodec.h"
#include "KeychainWrapper.h"
#include "LoopbackAssets.h"
#include "LoopbackHttpServer.h"
#include "QNBackButton.h"
#include "QNBulletinBoard.h"
#include "QNCheckBox.h"
#include "QNClock.h"
#include "QNCommunicationManager.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNGUIManager.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGreenButton.h"
#include "QNLog.h"
#include "QNMenuButtonSet.h"
#include "QNMenuScreen.h"
#include "QNNetworkClient.h"
#include "QNScreenFactory.h"
#include "QNShowPresenter.h"
#include "QNSurveyMessage.h"
#include "ScriptWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPlayer = 42;
// Stored in the keychain before the program starts and expected back as the udid of the vote
// request, which ties the vote to this device.
constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";

std::string FreshFolder(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_inbox_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder: " + pattern);
    return pattern;
}

class InboxRoad : public ScriptWriter
{
public:
    InboxRoad(AppDelegate& app, FakeGameServer& server) : ScriptWriter(app, ""), _server(server) {}

    // Progress marks that the test checks after the run. The walk sets each one only when its
    // stage has been reached, so they show how far it came; pagesSeen is set to 2 when the second
    // page appears, and is not a running count.
    int pagesSeen = 0;
    bool presenterClosed = false;
    bool voted = false;
    bool boardClosed = false;

private:
    bool Walk() override
    {
        Comment("signed in on the fake game server, on the menu");
        if (!WaitScreen(kScreenMenu) ||
            !Until([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") ||
            !Until([] { return !g_QNGUIManager->IsAuthorizationShown(); }, "the sign-in panel to go"))
            return false;

        Comment("a minute on: the menu shown again checks the news and shows the presentation");
        // The limit is raised to 90 seconds because the clock must pass the check's interval plus
        // one second; for an interval of a minute that is 61, and the default of 60 would leave
        // hardly any room.
        if (!Until([] { return _QNClock::Now() > _QNCommunicationManager::kNewsCheckSeconds + 1.0f; }, "a minute",
                   90))
            return false;
        _QNMenuScreen* menu = GetMenuScreen();
        // Going to the help screen and back is what makes the menu appear anew. Waiting on the
        // screen's kind before Escape makes sure the key is meant for the help screen and not for
        // the menu.
        if (!menu || !Tap(menu->GetButtonSet()->GetHelpButton(), "the help button") ||
            !Until([] { return g_QNGUIManager->_currentKind == kScreenHelp; }, "the help screen"))
            return false;
        Frames(30);
        Key("escape");
        if (!Until([] { return GetMenuScreen() != nullptr; }, "the menu again") ||
            !Until([] { return Presenter() != nullptr && Presenter()->GetCurrentPage() == 0; }, "the presentation"))
            return false;
        Frames(40);

        Comment("dragged to its second page, then closed");
        _QNShowPresenter* presenter = Presenter();
        // Half the carousel's height below its upper edge, so the touch runs along its middle. The
        // drag then goes 250 units to the left, from 400 to 150, which brings the page with index
        // 1.
        const float y = presenter->GetCarousel()->GetBounds()[1] + presenter->GetCarousel()->GetHeight() / 2.0f;
        Drag(400.0f, y, 150.0f, y, 4);
        // Five seconds are enough here, since nothing has to be fetched over the game connection:
        // a drag that did not turn the page fails soon instead of after a minute.
        if (!Until([] { return Presenter() && Presenter()->GetCurrentPage() == 1; }, "the second page", 5))
            return false;
        pagesSeen = 2;
        Frames(30);
        if (!Tap(presenter->GetCloseButton(), "the close button") ||
            !Until([] { return Presenter() == nullptr; }, "the presenter to close"))
            return false;
        presenterClosed = true;
        Frames(30);

        Comment("the mailbox: the board, a survey voted");
        // The menu is asked for again here, not taken from the pointer above, because the program
        // has left that screen and come back since.
        if (!Tap(GetMenuScreen()->GetButtonSet()->GetMailboxButton(), "the mailbox") ||
            !Until([] { return Board() && !Board()->GetShownUnits().empty(); }, "the board's news"))
            return false;
        Frames(30);
        _QNGUITableCell* row = Row(0);
        std::vector<_QNCheckBox*> answers;
        std::vector<_QNGreenButton*> buttons;
        // Walks the row's subviews depth first, each component before its children, so the boxes
        // are gathered in the order in which they are nested. It is a std::function because the
        // lambda calls itself through its captured name.
        std::function<void(_QNGUIComponent*)> collect = [&](_QNGUIComponent* c) {
            if (auto* box = dynamic_cast<_QNCheckBox*>(c))
                answers.push_back(box);
            if (auto* button = dynamic_cast<_QNGreenButton*>(c))
                buttons.push_back(button);
            for (int i = 0; i < c->GetSubviewCount(); ++i)
                collect(c->GetSubview(i));
        };
        if (row)
            collect(row);
        // Guards the indexes used below. A missing row leaves both lists empty and ends here too.
        // Three boxes are expected because the survey offers Walnut, Felt and Blue.
        if (answers.size() != 3 || buttons.size() != 1)
            return Fail("the survey row has no answers or no button");
        if (!Tap(answers[1], "the second answer"))
            return false;
        Frames(5);
        // Checked before Vote is tapped, so that a tick that did not register is reported as such
        // and not as a vote that never came through.
        if (!answers[1]->IsChecked() || !buttons[0]->_enabled)
            return Fail("the second answer did not tick and enable Vote");
        if (!Tap(buttons[0], "Vote"))
            return false;
        if (!Until([] { return Voted(); }, "the vote to be accepted"))
            return false;
        voted = true;
        Frames(30);

        Comment("the notifications, then Escape");
        // The count is tested first, so index 1 is read only when there are two tabs.
        if (Board()->GetTabButtons().size() != 2 || !Tap(Board()->GetTabButtons()[1], "Notifications") ||
            !Until([] { return Board()->GetSelectedTab() == _QNBulletinBoard::kTabNotifications; }, "the tab"))
            return false;
        Frames(30);
        Key("escape");
        if (!Until([] { return Board() == nullptr; }, "the board to close"))
            return false;
        boardClosed = true;
        Frames(30);
        return true;
    }

    // The cast gives null both when no presenter is up and when it is of another class, so a null
    // result serves as the sign that the presentation has closed.
    static _QNShowPresenter* Presenter() { return dynamic_cast<_QNShowPresenter*>(g_QNGUIManager->GetPresenter()); }
    static _QNBulletinBoard* Board() { return dynamic_cast<_QNBulletinBoard*>(g_QNGUIManager->GetBulletinBoard()); }
    // Looks for news item 31, the survey the web server lists. The channel, the item or its class
    // may be missing while the wait polls; each case ends as null and so as false. Answer 1 counts
    // from 0 and is the second choice, Felt.
    static bool Voted()
    {
        const _QNCommunicationChannel* news =
            g_QNCommunicationManager ? g_QNCommunicationManager->GetNewsChannel() : nullptr;
        const _QNBaseCommunicationUnit* unit = news ? news->FindUnit(31) : nullptr;
        const auto* survey = dynamic_cast<const _QNSurveyMessage*>(unit);
        return survey && survey->IsVoted() && survey->GetAnswer() == 1;
    }
    // Null while the board is closed, when an empty list takes the place of the pool. Cells
    // outside the table and headers are skipped, and only section 0 is searched, so a row of the
    // same number in a later section cannot be taken.
    static _QNGUITableCell* Row(int row)
    {
        _QNGUITable* table = Board() ? Board()->GetTable() : nullptr;
        for (_QNGUITableCell* cell : table ? table->GetPool() : std::vector<_QNGUITableCell*>())
            if (cell->GetParent() == table && !cell->IsHeader() && cell->GetSection() == 0 && cell->GetRow() == row)
                return cell;
        return nullptr;
    }

    // Frames until the condition holds, the fake game server answering meanwhile.
    bool Until(const std::function<bool()>& condition, const std::string& what, int seconds = 60)
    {
        // Nothing is answered in this loop: the game server's part is in AfterFrame. The limit is
        // a number of frames, seconds * kFramesPerSecond, so a slow machine does not shorten it.
        for (int waited = 0; !condition(); ++waited)
        {
            if (waited >= seconds * ScriptedInput::kFramesPerSecond)
                return Fail("waited in vain for " + what);
            Frames(1);
        }
        return true;
    }

    // What the game server says: the hello to a new connection, a successful login as player 42
    // and the pongs to the pings.
    void AfterFrame() override
    {
        _server.Poll(0);
        // One hello for a new connection: at the first, 1 > 0 sends it, and from then on 1 > 1
        // does not. A reconnection raises the count to 2 and is greeted again, with the numbering
        // begun anew. Without a client _greeted stays as it is, so the hello is tried again at a
        // later frame.
        if (_server.Connections() > _greeted && _server.HasClient())
        {
            _greeted = _server.Connections();
            _sequence = 0;
            _server.SendFrame(1000, 0, RecordBody().String("S1"));
        }
        // Takes everything that has arrived, so no frame waits for the next round. The login
        // answer advances the sequence, from 0 to 1 on a new connection; the pong is sent with
        // number 0, returns the ping's byte and reports the sequence reached. Frames of other
        // types are dropped.
        while (_server.PendingFrames() > 0)
        {
            const Bytes frame = _server.NextFrame([] {}, 0);
            FrameReader reader(frame, false);
            if (reader.Type() == 1)
                _server.SendFrame(2, ++_sequence, LoginSuccessBody(1, kPlayer));
            else if (reader.Type() == 1010)
                _server.SendFrame(1011, 0, RecordBody().Byte(reader.Byte()).Int(0).Int(_sequence).Int(0));
        }
    }

    // Held by reference: the server has to outlive the road, and the test declares it first.
    FakeGameServer& _server;
    int _greeted = 0;
    int32_t _sequence = 0;
};

// The last argument is put in as it stands, so it must be one or more finished JSON members with
// their own quotes; an empty one would leave a comma before the brace. Type 2, id 30 and a list of
// images give {"type":2,"id":30,"published_date":...,"images":[...]}.
std::string Item(int type, int id, long long time, const std::string& extra)
{
    return "{\"type\":" + std::to_string(type) + ",\"id\":" + std::to_string(id) +
           ",\"published_date\":" + std::to_string(time) + "," + extra + "}";
}

TEST(InboxRoad, APresentationAtTheMenuThenAVoteAndTheNotifications)
{
    FakeGameServer game;
    LoopbackHttpServer web;
    const std::string home = FreshFolder("home");
    const std::string pictures = FreshFolder("pictures");
    // 64 * 36 pixels of 4 bytes, 9216 in all, every one 180: a plain grey picture, enough for a
    // page that only has to load.
    std::vector<std::uint8_t> rgba(64 * 36 * 4, 180);
    ASSERT_TRUE(ImageCodec::WritePng(pictures + "/page.png", rgba.data(), 64, 36));
    // The two names match the images road_a and road_b of the presentation below, at the scale of
    // 1 set in the options.
    for (const char* name : {"/assets/road_a~1x.jpg", "/assets/road_b~1x.jpg"})
        web.ServeFile(name, pictures + "/page.png");
    // The check: a presentation of two pages. The board's page: a survey.
    // The program's virtual clock starts on 1 January 2026.
    const long long published = 1767225600LL - 7200;
    // Answers the paths that have no entry of their own. Only page 0 of the list holds the survey
    // and later pages are empty, so asking on brings no duplicates. The vote's reply repeats the
    // item's id, 31, and the answer, 1; a path not named here gets a 404.
    web.SetFallback([&](const httplib::Request& request, httplib::Response& response) {
        const std::string& path = request.path;
        if (path == "/news/check.php")
            response.set_content("{\"array\":[" + Item(2, 30, published, "\"images\":[\"road_a\",\"road_b\"]") + "]}",
                                 "application/json");
        else if (path == "/news/list.php")
            response.set_content(
                request.get_param_value("page") == "0"
                    ? "{\"array\":[" +
                          Item(1, 31, 1767225600LL - 3600, "\"title\":\"Board colour\",\"message\":\"Which one?\","
                                                            "\"duration\":172800,\"votes\":[\"Walnut\",\"Felt\",\"Blue\"]") +
                          "]}"
                    : "{\"array\":[]}",
                "application/json");
        else if (path == "/survey/vote.php")
            response.set_content("{\"vote\":1,\"news_id\":31}", "application/json");
        else
            response.status = 404;
    });

    const std::string assets = LoopbackAssets(FreshFolder("assets"), game.Port(), web.Url("/"));
    {
        // Every web endpoint of the settings on this run's loopback server.
        std::ifstream in(assets + "/sources.xml");
        // The whole file is read and closed before the same path is opened again, because opening
        // it with trunc empties it.
        std::string sources((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        sources = std::regex_replace(sources, std::regex("http://127\\.0\\.0\\.1:29800/"), web.Url("/"));
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the program reads the settings.
        std::ofstream(assets + "/sources.xml", std::ios::trunc) << sources;
    }
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    // Set ahead of the reset and of StoreDeviceId, so that the device id is written under this
    // run's home.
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
    InboxRoad road(app, game);
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    // A fixed seed makes the program's random choices the same from run to run.
    options.seed = 7;
    options.driver = &road;
    options.device = "phone";
    options.scale = 1;
    EXPECT_EQ(app.Run(options, &_QNCoreRoot::Create), 0) << road.Failure();
    // The check on Run does not stop the test, so a failed walk still gets here and adds the
    // engine's log and the requested addresses to the report.
    if (!road.Failure().empty())
    {
        std::string requests;
        for (const auto& request : web.Requests())
            requests += request.target + "\n";
        ADD_FAILURE() << "engine log:\n" << _QNLog::Instance().Dump() << "web requests:\n" << requests;
    }
    EXPECT_TRUE(road.Failure().empty()) << road.Failure();
    EXPECT_EQ(road.pagesSeen, 2);
    EXPECT_TRUE(road.presenterClosed);
    EXPECT_TRUE(road.voted);
    EXPECT_TRUE(road.boardClosed);
    // One hit on the full address proves three things at once: the stored device id was used, the
    // second answer was sent as 1, and the single tap on Vote made a single request.
    EXPECT_EQ(web.Hits(std::string("/survey/vote.php?udid=") + kDeviceId + "&survey=31&answer=1"), 1);
    // With an error code passed in, a folder that cannot be removed does not throw and so does not
    // fail the test.
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::remove_all(assets, ignored);
    fs::remove_all(pictures, ignored);
    KeychainWrapper::Reset();
}

}  // namespace

// The inbox road, the whole program in this process: a signed-in player (the fake game server) on
// the menu gets the news service's presentation once a minute has passed, pages it by dragging and
// closes it; then taps the mailbox, votes in a survey, looks at the notifications and leaves the
// board with Escape. The loopback HTTP server is the news host and the asset server.

#include "AppDelegate.h"
#include "ImageCodec.h"
#include "LoopbackHttpServer.h"
#include "QNBackButton.h"
#include "QNBulletinBoard.h"
#include "QNCheckBox.h"
#include "QNClock.h"
#include "QNCommunicationManager.h"
#include "QNCore.h"
#include "QNGUIManager.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGreenButton.h"
#include "QNMenuButtonSet.h"
#include "QNMenuScreen.h"
#include "QNShowPresenter.h"
#include "QNSurveyMessage.h"
#include "RoadGameServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int32_t kPlayer = 42;

class InboxRoad : public ServedRoad
{
public:
    InboxRoad(AppDelegate& app, FakeGameServer& server) : ServedRoad(app, "", server) {}

    int pagesSeen = 0;
    bool presenterClosed = false;
    bool voted = false;
    bool boardClosed = false;

private:
    bool Walk() override
    {
        Comment("signed in on the fake game server, on the menu");
        if (!WaitSignedIn())
            return false;

        Comment("a minute on: the menu shown again checks the news and shows the presentation");
        if (!WaitUntil([] { return _QNClock::Now() > _QNCommunicationManager::kNewsCheckSeconds + 1.0f; }, "a minute",
                   90))
            return false;
        _QNMenuScreen* menu = GetMenuScreen();
        if (!menu || !Tap(menu->GetButtonSet()->GetHelpButton(), "the help button") ||
            !WaitUntil([] { return g_QNGUIManager->_currentKind == kScreenHelp; }, "the help screen"))
            return false;
        Frames(30);
        Key("escape");
        if (!WaitUntil([] { return GetMenuScreen() != nullptr; }, "the menu again") ||
            !WaitUntil([] { return Presenter() != nullptr && Presenter()->GetCurrentPage() == 0; }, "the presentation"))
            return false;
        Frames(40);

        Comment("dragged to its second page, then closed");
        _QNShowPresenter* presenter = Presenter();
        const float y = presenter->GetCarousel()->GetBounds()[1] + presenter->GetCarousel()->GetHeight() / 2.0f;
        Drag(400.0f, y, 150.0f, y, 4);
        if (!WaitUntil([] { return Presenter() && Presenter()->GetCurrentPage() == 1; }, "the second page", 5))
            return false;
        pagesSeen = 2;
        Frames(30);
        if (!Tap(presenter->GetCloseButton(), "the close button") ||
            !WaitUntil([] { return Presenter() == nullptr; }, "the presenter to close"))
            return false;
        presenterClosed = true;
        Frames(30);

        Comment("the mailbox: the board, a survey voted");
        if (!Tap(GetMenuScreen()->GetButtonSet()->GetMailboxButton(), "the mailbox") ||
            !WaitUntil([] { return Board() && !Board()->GetShownUnits().empty(); }, "the board's news"))
            return false;
        Frames(30);
        _QNGUITableCell* row = Row(0);
        std::vector<_QNCheckBox*> answers;
        std::vector<_QNGreenButton*> buttons;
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
        if (answers.size() != 3 || buttons.size() != 1)
            return Fail("the survey row has no answers or no button");
        if (!Tap(answers[1], "the second answer"))
            return false;
        Frames(5);
        if (!answers[1]->IsChecked() || !buttons[0]->_enabled)
            return Fail("the second answer did not tick and enable Vote");
        if (!Tap(buttons[0], "Vote"))
            return false;
        if (!WaitUntil([] { return Voted(); }, "the vote to be accepted"))
            return false;
        voted = true;
        Frames(30);

        Comment("the notifications, then Escape");
        if (Board()->GetTabButtons().size() != 2 || !Tap(Board()->GetTabButtons()[1], "Notifications") ||
            !WaitUntil([] { return Board()->GetSelectedTab() == _QNBulletinBoard::kTabNotifications; }, "the tab"))
            return false;
        Frames(30);
        Key("escape");
        if (!WaitUntil([] { return Board() == nullptr; }, "the board to close"))
            return false;
        boardClosed = true;
        Frames(30);
        return true;
    }

    static _QNShowPresenter* Presenter() { return dynamic_cast<_QNShowPresenter*>(g_QNGUIManager->GetPresenter()); }
    static _QNBulletinBoard* Board() { return dynamic_cast<_QNBulletinBoard*>(g_QNGUIManager->GetBulletinBoard()); }
    static bool Voted()
    {
        const _QNCommunicationChannel* news =
            g_QNCommunicationManager ? g_QNCommunicationManager->GetNewsChannel() : nullptr;
        const _QNBaseCommunicationUnit* unit = news ? news->FindUnit(31) : nullptr;
        const auto* survey = dynamic_cast<const _QNSurveyMessage*>(unit);
        return survey && survey->IsVoted() && survey->GetAnswer() == 1;
    }
    static _QNGUITableCell* Row(int row)
    {
        _QNGUITable* table = Board() ? Board()->GetTable() : nullptr;
        for (_QNGUITableCell* cell : table ? table->GetPool() : std::vector<_QNGUITableCell*>())
            if (cell->GetParent() == table && !cell->IsHeader() && cell->GetSection() == 0 && cell->GetRow() == row)
                return cell;
        return nullptr;
    }

    // The login as player 42.
    void Answer(const Bytes&, int32_t type) override
    {
        if (type == 1)
            _server.Send(2, LoginSuccessBody(1, kPlayer));
    }
};

std::string Item(int type, int id, long long time, const std::string& extra)
{
    return "{\"type\":" + std::to_string(type) + ",\"id\":" + std::to_string(id) +
           ",\"published_date\":" + std::to_string(time) + "," + extra + "}";
}

TEST(InboxRoad, APresentationAtTheMenuThenAVoteAndTheNotifications)
{
    FakeGameServer game;
    LoopbackHttpServer web;
    RoadWorld world("inbox", game.Port(), web.Url("/"));
    // Every web endpoint of the settings on this run's loopback server.
    world.MoveSources("http://127.0.0.1:29800/", web.Url("/"));
    std::vector<std::uint8_t> rgba(64 * 36 * 4, 180);
    ASSERT_TRUE(ImageCodec::WritePng(world.home + "/page.png", rgba.data(), 64, 36));
    for (const char* name : {"/assets/road_a~1x.jpg", "/assets/road_b~1x.jpg"})
        web.ServeFile(name, world.home + "/page.png");
    // The check: a presentation of two pages. The board's page: a survey.
    // The program's virtual clock starts on 1 January 2026.
    const long long published = 1767225600LL - 7200;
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

    AppDelegate app;
    InboxRoad road(app, game);
    EXPECT_EQ(RunInProcess(app, road, world.home, 7), 0) << road.Failure();
    if (!road.Failure().empty())
        ADD_FAILURE() << WhyItFailed(web);
    EXPECT_TRUE(road.Failure().empty()) << road.Failure();
    EXPECT_EQ(road.pagesSeen, 2);
    EXPECT_TRUE(road.presenterClosed);
    EXPECT_TRUE(road.voted);
    EXPECT_TRUE(road.boardClosed);
    EXPECT_EQ(web.Hits(std::string("/survey/vote.php?udid=") + kRoadDeviceId + "&survey=31&answer=1"), 1);
}

}  // namespace

// The bulletin board: tabs, the news pages it loads as the player scrolls, survey rows, votes,
// results, the notification tab, the watchdog and closing.

#include "NewsFixture.h"
#include "QNBadge.h"
#include "QNBulletinBoard.h"
#include "QNCheckBox.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGreenButton.h"
#include "QNHttpImage.h"
#include "QNKeyCode.h"
#include "QNLoading.h"
#include "QNPopover.h"
#include "QNTimerBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Drives the bulletin board from opening to closing against prepared web replies. A test registers
// replies by exact target, opens the board through the GUI manager, waits with Idle for the
// requests and runs Frames for what happens over time; then it reads back widgets, the news store
// and the targets asked for. A reply has to be registered or stalled before the step that requests
// it. Widgets inside cells are found by their dynamic type with Collect and All, and Counter
// tallies the opened and closed events that SetUp subscribes to.
struct Counter
{
    void Take(void*) { ++count; }
    int count = 0;
};

// Everything of a kind under a component, depth first.
template <class T>
void Collect(_QNGUIComponent* root, std::vector<T*>& found)
{
    for (int i = 0; i < root->GetSubviewCount(); ++i) {
        _QNGUIComponent* child = root->GetSubview(i);
        // A match is still searched for further matches below it, and a parent comes before its
        // children. The root itself is not tested.
        if (auto* match = dynamic_cast<T*>(child))
            found.push_back(match);
        Collect(child, found);
    }
}
// The pointers are borrowed from the tree, so fetch the list again after a cell has been rebuilt,
// as the voting test does.
template <class T>
std::vector<T*> All(_QNGUIComponent* root)
{
    std::vector<T*> found;
    Collect(root, found);
    return found;
}
std::vector<std::string> Texts(_QNGUIComponent* root)
{
    std::vector<std::string> texts;
    for (_QNGUITextBox* box : All<_QNGUITextBox>(root))
        if (box->GetText() != nullptr)
            texts.emplace_back(box->GetText());
    return texts;
}
// Compares whole texts: "Votes: 4" does not satisfy a search for "4".
bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class Board : public NewsTest
{
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        // The manager creates the board through this factory, so it must be set before Open.
        // TearDown takes it back only after the board is destroyed.
        _QNGUIManager::SetBulletinBoardFactory(&_QNBulletinBoard::Create);
        g_QNEventBus->Subscribe(kEventBulletinBoardOpened, new _QNDefaultCallback<Counter>(&opened, &Counter::Take));
        g_QNEventBus->Subscribe(kEventBulletinBoardClosed, new _QNDefaultCallback<Counter>(&closed, &Counter::Take));
        // Read once, so that the item times in a test are offsets from the same instant.
        now = CurrentTime();
    }
    void TearDown() override
    {
        // The counters are members of this fixture, so the bus must let go of them before it ends;
        // the receiver's address identifies the subscription.
        g_QNEventBus->Unsubscribe(kEventBulletinBoardOpened, &opened);
        g_QNEventBus->Unsubscribe(kEventBulletinBoardClosed, &closed);
        guiManager->DestroyBulletinBoard();
        _QNGUIManager::SetBulletinBoardFactory(nullptr);
        NewsTest::TearDown();
    }

    // The manager keeps ownership, so the pointer is dead once the board has closed and a few
    // frames have run. The cast relies on the factory set in SetUp.
    _QNBulletinBoard* Open()
    {
        guiManager->ShowBulletinBoard();
        return static_cast<_QNBulletinBoard*>(guiManager->GetBulletinBoard());
    }
    // Opens the board and lets the first page arrive.
    _QNBulletinBoard* OpenWith(const std::vector<std::string>& items)
    {
        // The first page may be requested with or without the device id. Serving both targets lets
        // the helper work whether or not a test signed in.
        web.Serve("/list?l=en&t=0", Reply(items));
        web.Serve("/list?l=en&t=0&udid=DEV-1234", Reply(items));
        _QNBulletinBoard* board = Open();
        EXPECT_TRUE(Idle());
        Frames(0.3);
        return board;
    }
    // The cell showing the shown unit at that row, laid out by scrolling to it.
    _QNGUITableCell* Row(_QNBulletinBoard* board, int32_t row)
    {
        _QNGUITable* table = board->GetTable();
        // Puts the row at the top of the view so that the table gives it a cell; a test that
        // checks the offset must do so before calling this.
        table->SetContentOffset(0.0f, table->GetEntryTop(0, row));
        for (_QNGUITableCell* cell : table->GetPool())
            if (cell->GetParent() == table && cell->GetSection() == 0 && cell->GetRow() == row)
                return cell;
        return nullptr;
    }
    // Items of a page: news posts of the times given.
    static std::vector<std::string> Posts(int firstId, std::vector<long long> times)
    {
        // Ids count up in the order of the times: Posts(100, {a, b}) gives 100 at a and 101 at b.
        // The items stay in that order, and putting the newest first is left to the board.
        std::vector<std::string> items;
        for (long long time : times)
            items.push_back(Item(0, firstId++, time, "\"title\":\"Post\",\"message\":\"Body\""));
        return items;
    }
    // The survey ends at time + duration: now - 7200 with 3600 ended an hour ago, now - 60 with
    // 86400 is still open. The extra text is raw JSON members without a leading comma, such as
    // "vote":2 for one already answered.
    static std::string Survey(int id, long long time, int duration, const std::string& extra = "")
    {
        return Item(1, id, time,
                    "\"title\":\"Poll\",\"duration\":" + std::to_string(duration) +
                        ",\"votes\":[\"Red\",\"Green\",\"Blue\"]" + (extra.empty() ? "" : "," + extra));
    }

    Counter opened;
    Counter closed;
    int64_t now = 0;
};
} // namespace

TEST_F(Board, SignedOutOnlyNewsLoadsTheFirstPageAndEveryOpeningBuildsAFreshBoard)
{
    // Holding the reply back keeps the request running, so the loading state can be examined until
    // Release.
    web.Stall("/list?l=en&t=0");
    _QNBulletinBoard* board = Open();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->GetTabButtons().size(), 1u);
    EXPECT_TRUE(Has(Texts(board->GetTabButtons()[0]), "News"));
    EXPECT_EQ(opened.count, 1);
    // Opening again while shown changes nothing.
    guiManager->ShowBulletinBoard();
    EXPECT_EQ(opened.count, 1);
    EXPECT_TRUE(board->IsRequestRunning());
    EXPECT_TRUE(board->GetLoading()->_visible);
    EXPECT_FALSE(board->GetTable()->_visible);
    web.Release();
    ASSERT_TRUE(Idle());
    for (const std::string& target : Targets("/list"))
        EXPECT_EQ(target, "/list?l=en&t=0");

    // The closed event is posted at once, but the board object goes only during the frames that
    // follow.
    ASSERT_TRUE(board->HandleKey(kKeyClose));
    EXPECT_EQ(closed.count, 1);
    Frames(0.3);
    EXPECT_EQ(guiManager->GetBulletinBoard(), nullptr);
    _QNBulletinBoard* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(opened.count, 2);
    // The paging state starts from zero, showing that nothing was carried over from the first
    // board.
    EXPECT_EQ(again->GetUnitsAtLastRequest(), 0);
}

TEST_F(Board, SignedInHasBothTabsAndTheNotificationTabReadsItsUnits)
{
    SignInAndJoin();
    _QNCommunicationChannel* notices = Chat().GetNotificationChannel();
    ASSERT_NE(notices, nullptr);
    notices->AddTextUnit(501, 0, "Server says hi", now - 100, 0);
    notices->AddTextUnit(502, 0, "Again", now - 50, 0);
    ASSERT_EQ(notices->GetUnreadCount(), 2);
    // Taken before the tab is opened, so the comparison below shows that marking the units as read
    // was also written to the store.
    const Bytes before = ReadStore();

    _QNBulletinBoard* board = OpenWith({});
    ASSERT_EQ(board->GetTabButtons().size(), 2u);
    _QNGUIButton* tab = board->GetTabButtons()[1];
    const auto badges = All<_QNBadge>(tab);
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_TRUE(badges[0]->_visible);
    EXPECT_EQ(badges[0]->GetCount(), 2);
    // The empty news page says so.
    EXPECT_TRUE(board->GetEmptyText()->_visible);
    EXPECT_STREQ(board->GetEmptyText()->GetText(), "Nothing here yet");

    SimulateClick(tab);
    EXPECT_EQ(board->GetSelectedTab(), _QNBulletinBoard::kTabNotifications);
    EXPECT_EQ(notices->GetUnreadCount(), 0);
    EXPECT_FALSE(badges[0]->_visible);
    EXPECT_NE(ReadStore(), before);
    ASSERT_EQ(board->GetShownUnits().size(), 2u);
    // Newest first: 502 is 50 seconds old, 501 is 100.
    EXPECT_EQ(board->GetShownUnits()[0]->GetId(), 502);
    EXPECT_FALSE(board->GetEmptyText()->_visible);
}

TEST_F(Board, PagesAreRequestedFromTheOldestShownTimeUntilOneAddsNothing)
{
    // The pages do not overlap: ids 1 to 12 at 1700001000 to 1700001011, then ids 100 to 109 at
    // 1700000000 to 1700000009.
    std::vector<long long> first;
    for (int i = 0; i < 12; ++i)
        first.push_back(1700001000 + i);
    std::vector<long long> second;
    for (int i = 0; i < 10; ++i)
        second.push_back(1700000000 + i);
    web.Serve("/list?l=en&t=1700001000", Reply(Posts(100, second)));
    // The same ten items again, for the time that is oldest once the second page is in. This third
    // page adds nothing, which is what ends the paging.
    web.Serve("/list?l=en&t=1700000000", Reply(Posts(100, second)));
    _QNBulletinBoard* board = OpenWith(Posts(1, first));
    ASSERT_EQ(board->GetShownUnits().size(), 12u);
    EXPECT_EQ(board->GetShownUnits()[0]->GetTime(), 1700001011);
    // The loading row asks for the next page once it is reached.
    EXPECT_EQ(board->GetTable()->GetSectionCount(), 2);
    EXPECT_EQ(Targets("/list").size(), 1u);
    board->GetTable()->ScrollToBottom();
    // The board notes how many units it had when it asked. The second page raises 12 to 22; the
    // third leaves 22 at 22, and the loading row goes.
    EXPECT_EQ(board->GetUnitsAtLastRequest(), 12);
    ASSERT_TRUE(Idle());
    Frames(0.1);
    ASSERT_EQ(board->GetShownUnits().size(), 22u);
    EXPECT_EQ(board->GetTable()->GetSectionCount(), 2);
    board->GetTable()->ScrollToBottom();
    ASSERT_TRUE(Idle());
    Frames(0.1);
    // That page held only known items: no loading row any more.
    EXPECT_EQ(board->GetShownUnits().size(), 22u);
    EXPECT_EQ(board->GetUnitsAtLastRequest(), 22);
    EXPECT_EQ(board->GetTable()->GetSectionCount(), 1);
    // With the loading row gone, reaching the bottom must request nothing, so the list of targets
    // stays at three.
    board->GetTable()->ScrollToBottom();
    EXPECT_EQ(Targets("/list"),
              (std::vector<std::string>{"/list?l=en&t=0", "/list?l=en&t=1700001000", "/list?l=en&t=1700000000"}));
    // Reading the news tab moves the presentation mark to the newest item.
    EXPECT_EQ(config.GetLastPresentationTime(), 1700001011);
}

TEST_F(Board, SurveyRowsOfferVotesOrResults)
{
    SignInAndJoin();
    StoreDeviceId(kDevice);
    // Survey 7 ended an hour ago, 8 has almost a day left, and 9 is just as open but already
    // carries a vote, which takes precedence over its remaining time.
    _QNBulletinBoard* board = OpenWith({Survey(7, now - 7200, 3600), Survey(8, now - 60, 86400),
                                        Survey(9, now - 30, 86400, "\"vote\":2")});
    ASSERT_EQ(board->GetShownUnits().size(), 3u);

    struct Case
    {
        // The index among the shown units, so it runs against the order in which the surveys were
        // passed in.
        int32_t row;
        const char* button;
        // Null skips the check, as the open survey has no status line to look for.
        const char* status;
        size_t answers;
        bool countdown;
    } cases[] = {
        // Newest first: voted, open, over.
        {0, "Result", "Thank you, your vote is counted", 0, false},
        {1, "Vote", nullptr, 3, true},
        {2, "Result", "The survey is over", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        _QNGUITableCell* cell = Row(board, c.row);
        ASSERT_NE(cell, nullptr);
        const auto buttons = All<_QNGreenButton>(cell);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_STREQ(buttons[0]->GetCaptionLayer()->GetText(), c.button);
        EXPECT_EQ(All<_QNCheckBox>(cell).size(), c.answers);
        EXPECT_EQ(All<_QNTimerBox>(cell).size(), c.countdown ? 1u : 0u);
        if (c.status != nullptr)
        {
            EXPECT_TRUE(Has(Texts(cell), c.status));
        }
        // The cell's real height has to agree with the height the table reckons for the row, or
        // rows would overlap or leave gaps.
        EXPECT_EQ(cell->GetHeight(), board->GetTable()->GetRowHeight(0, c.row));
    }

    // The vote button waits for an answer; a ticked answer stays ticked.
    _QNGUITableCell* open = Row(board, 1);
    _QNGreenButton* vote = All<_QNGreenButton>(open)[0];
    EXPECT_FALSE(vote->_enabled);
    const auto answers = All<_QNCheckBox>(open);
    // The boxes act as one choice: ticking answer 1 clears answer 0, and clicking answer 1 again
    // does not clear it, so the vote button cannot lose its answer.
    SimulateClick(answers[0]);
    SimulateClick(answers[1]);
    SimulateClick(answers[1]);
    EXPECT_FALSE(answers[0]->IsChecked());
    EXPECT_TRUE(answers[1]->IsChecked());
    EXPECT_TRUE(vote->_enabled);
}

TEST_F(Board, VotingTheSecondAnswerOfTheFifthRowMarksItAndScrollsItToTheTop)
{
    SignInAndJoin();
    StoreDeviceId(kDevice);
    // Answers are numbered from 0 on the wire, so the second one is a=1.
    web.Serve("/vote?u=DEV-1234&s=40&a=1", "{\"vote\":1,\"news_id\":40}");
    // The survey's now - 50 falls between now - 40 and now - 60, so with the newest first it lands
    // at index 4, the fifth row.
    std::vector<std::string> items = Posts(1, {now - 10, now - 20, now - 30, now - 40, now - 60, now - 70, now - 80});
    items.push_back(Survey(40, now - 50, 86400));
    _QNBulletinBoard* board = OpenWith(items);
    ASSERT_EQ(board->GetShownUnits()[4]->GetId(), 40);
    _QNGUITableCell* cell = Row(board, 4);
    SimulateClick(All<_QNCheckBox>(cell)[1]);
    SimulateClick(All<_QNGreenButton>(cell)[0]);
    const auto& survey = static_cast<const _QNSurveyMessage&>(*News().FindUnit(40));
    // Checked before waiting for the reply: the click itself marks the survey as voted.
    EXPECT_TRUE(survey.IsVoted());
    EXPECT_EQ(survey.GetAnswer(), 1);
    Frames(0.1);
    _QNGUITable* table = board->GetTable();
    const float top = table->GetEntryTop(0, 4);
    // The row's top is the target, but a table cannot scroll past its content height less its own
    // height, so near the end the smaller value applies.
    EXPECT_FLOAT_EQ(table->GetOffsetY(), std::min(top, table->GetContentHeight() - table->GetHeight()));
    // The cell is fetched again because its content changed with the vote. This comes after the
    // offset check, since Row scrolls the table itself.
    cell = Row(board, 4);
    EXPECT_TRUE(Has(Texts(cell), "Thank you, your vote is counted"));
    EXPECT_TRUE(All<_QNCheckBox>(cell).empty());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Targets("/vote"), (std::vector<std::string>{"/vote?u=DEV-1234&s=40&a=1"}));
}

TEST_F(Board, ResultsShowBarsOfTheLargestCountAndSharesOfTheTotal)
{
    SignInAndJoin();
    StoreDeviceId(kDevice);
    web.Serve("/results?u=DEV-1234&s=7", "{\"vote\":0,\"news_id\":7,\"results\":[3,0,1]}");
    _QNBulletinBoard* board = OpenWith({Survey(7, now - 7200, 3600)});
    SimulateClick(All<_QNGreenButton>(Row(board, 0))[0]);
    EXPECT_NE(guiManager->GetBusyOverlay(), nullptr);
    ASSERT_TRUE(Idle());
    Frames(0.5);
    ASSERT_NE(guiManager->GetPopover(), nullptr);
    EXPECT_EQ(guiManager->GetBusyOverlay(), nullptr);
    const auto& survey = static_cast<const _QNSurveyMessage&>(*News().FindUnit(7));
    // The item came without a vote; the one in the results reply is taken over. Answer 0 is a real
    // choice and must not be read as "not voted".
    EXPECT_TRUE(survey.IsVoted());
    EXPECT_EQ(survey.GetAnswer(), 0);

    // Called directly to inspect the list without a popover around it. The caller owns the
    // component, hence the delete below.
    _QNGUIComponent* list = _QNBulletinBoard::MakeResults(survey, {3, 0, 1});
    const std::vector<std::string> texts = Texts(list);
    // The shares are of the total of 4: 3 / 4 is 75.0%, 1 / 4 is 25.0%.
    for (const char* text : {"3", "0", "1", "75.0%", "0.0%", "25.0%", "Votes: 4", "Red", "Green", "Blue"})
        EXPECT_TRUE(Has(texts, text)) << text;
    // Each row: the track and its bar are the components with a background colour.
    std::vector<float> shares;
    for (int i = 0; i < list->GetSubviewCount(); ++i) {
        _QNGUIComponent* row = list->GetSubview(i);
        for (int j = 0; j < row->GetSubviewCount(); ++j) {
            _QNGUIComponent* track = row->GetSubview(j);
            // A track is recognised by its shape: exactly one child, and neither a text box nor an
            // image. Its child is the bar, and the ratio of the widths is the filled share.
            if (track->GetSubviewCount() == 1 && dynamic_cast<_QNGUITextBox*>(track) == nullptr &&
                dynamic_cast<_QNGUIImage*>(track) == nullptr)
                shares.push_back(track->GetSubview(0)->GetWidth() / track->GetWidth());
        }
    }
    ASSERT_EQ(shares.size(), 3u);
    // Bars are scaled to the largest count, not to the total: 3 / 3 fills the track and 1 / 3
    // gives 0.33, although its text says 25.0%.
    EXPECT_NEAR(shares[0], 1.0f, 0.01f);
    EXPECT_NEAR(shares[1], 0.0f, 0.01f);
    EXPECT_NEAR(shares[2], 0.33f, 0.01f);
    delete list;

    // No votes at all: empty bars and shares of 0.
    list = _QNBulletinBoard::MakeResults(survey, {0, 0, 0});
    // With a total and a largest count of 0 there is nothing to divide by, so the share has to
    // come out as 0.0%.
    EXPECT_TRUE(Has(Texts(list), "0.0%"));
    EXPECT_TRUE(Has(Texts(list), "Votes: 0"));
    delete list;
}

TEST_F(Board, ResultsThatCannotBeShownLeaveNoPopover)
{
    SignInAndJoin();
    StoreDeviceId(kDevice);
    // Too few counts, a count that is a string, an unknown survey, JSON of the wrong kind and text
    // that is not JSON are dropped silently. Only the failed request, status 500, brings up the
    // error toast.
    struct Case
    {
        const char* body;
        int status;
        bool toast;
    } cases[] = {
        {"{\"vote\":0,\"news_id\":7,\"results\":[3,0]}", 200, false},
        {"{\"vote\":0,\"news_id\":7,\"results\":[3,\"0\",1]}", 200, false},
        {"{\"vote\":0,\"news_id\":99,\"results\":[3,0,1]}", 200, false},
        {"[1,2,3]", 200, false},
        {"not json", 200, false},
        {"", 500, true},
    };
    _QNBulletinBoard* board = OpenWith({Survey(7, now - 7200, 3600)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        web.Serve("/results?u=DEV-1234&s=7", c.body, c.status);
        // Clears what an earlier round left, so a toast found below belongs to this case.
        guiManager->DestroyToasts();
        SimulateClick(All<_QNGreenButton>(Row(board, 0))[0]);
        ASSERT_TRUE(Idle());
        Frames(0.5);
        EXPECT_EQ(guiManager->GetPopover(), nullptr);
        // The overlay has to come down whatever the answer was, or the player would be stuck
        // behind it.
        EXPECT_EQ(guiManager->GetBusyOverlay(), nullptr);
        EXPECT_EQ(Has(Toasts(), LookupText("ErrorWebText")), c.toast);
    }
}

TEST_F(Board, WithoutAReplyTheWatchdogSaysTheMailboxIsEmpty)
{
    web.Stall("/list?l=en&t=0");
    _QNBulletinBoard* board = Open();
    // Nothing may happen at 19.5 seconds and the error must be there at 20.5, so the watchdog's
    // time lies between the two.
    Frames(19.5);
    EXPECT_TRUE(board->GetLoading()->_visible);
    EXPECT_TRUE(Toasts().empty());
    Frames(1.0);
    EXPECT_STREQ(board->GetEmptyText()->GetText(), "Nothing here yet");
    EXPECT_TRUE(board->GetEmptyText()->_visible);
    EXPECT_TRUE(Has(Toasts(), LookupText("ErrorWebText")));
    // Lets the held request finish, so that it does not outlive the test.
    web.Release();
    ASSERT_TRUE(Idle());
}

TEST_F(Board, AFailedPageShowsTheErrorAndDisconnectingCloses)
{
    web.Serve("/list?l=en&t=0", "", 503);
    _QNBulletinBoard* board = Open();
    ASSERT_TRUE(Idle());
    Frames(0.3);
    EXPECT_FALSE(board->IsRequestRunning());
    EXPECT_TRUE(Has(Toasts(), LookupText("ErrorWebText")));
    EXPECT_TRUE(board->GetEmptyText()->_visible);
    // The watchdog was disarmed by the answer.
    guiManager->DestroyToasts();
    // 21 seconds is past the 20.5 at which the previous test sees the watchdog fire, so silence
    // here means it was stopped.
    Frames(21.0);
    EXPECT_TRUE(Toasts().empty());

    // The failed page left the store empty; this unit gives the disconnection something to clear.
    News().AddNewsUnit(3, 0, "kept until closing", now, 0);
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    EXPECT_EQ(closed.count, 1);
    EXPECT_TRUE(News().GetUnits().empty());
    Frames(0.3);
    EXPECT_EQ(guiManager->GetBulletinBoard(), nullptr);
    // A bus event after the board went reaches nobody.
    g_QNEventBus->Post(kEventNewsFinished, nullptr);
    EXPECT_EQ(closed.count, 1);
}

TEST_F(Board, ASurveyEndingFarAheadCountsDownFromTheLongestCountdown)
{
    SignInAndJoin();
    StoreDeviceId(kDevice);
    // The duration is the largest 32-bit signed value, so adding it to the current time exceeds 32
    // bits and needs 64-bit arithmetic. The remaining time is then cut to kMaxCountdown.
    _QNBulletinBoard* board = OpenWith({Survey(7, now, 2147483647)});
    ASSERT_EQ(board->GetShownUnits().size(), 1u);
    const auto countdowns = All<_QNTimerBox>(Row(board, 0));
    ASSERT_EQ(countdowns.size(), 1u);
    EXPECT_FLOAT_EQ(countdowns[0]->GetSecondsLeft(), float(_QNBulletinBoard::kMaxCountdown));
}

TEST_F(Board, PictureNamesThatCouldLeaveTheAssetFolderAreNeverAskedFor)
{
    // Assets are pointed at the test's own web server, so a picture request would show up among
    // its recorded targets. This has to be written before the board opens.
    WriteSources({{"AssetsUrl", web.Url("/assets/")}, {"RequestNewsUrl", web.Url("/list?l=%s&t=%lld")}});
    _QNBulletinBoard* board =
        OpenWith({Item(0, 5, now, "\"title\":\"Pictures\",\"images\":[\"../../etc/x\",\"fine_pic\",\"a/b\"]")});
    const auto pictures = All<_QNHttpImage>(Row(board, 0));
    // Refused names still get a picture component, but with an empty cache file name.
    // "../../etc/x" and "a/b" contain path separators; "fine_pic" is a plain name and is accepted.
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_TRUE(pictures[0]->GetCacheFileName().empty());
    EXPECT_FALSE(pictures[1]->GetCacheFileName().empty());
    EXPECT_TRUE(pictures[2]->GetCacheFileName().empty());
    ASSERT_TRUE(Idle());
    for (const auto& request : web.Requests())
        EXPECT_EQ(request.target.find(".."), std::string::npos) << request.target;
}

TEST_F(Board, SignedOutASurveyOnlyOffersResultsAndWithoutADeviceIdNothingIsAsked)
{
    _QNBulletinBoard* board = OpenWith({Survey(7, now - 60, 86400)});
    _QNGUITableCell* cell = Row(board, 0);
    ASSERT_NE(cell, nullptr);
    // The answers and the countdown are still shown to a signed-out player; only the button
    // differs, offering the result instead of a vote.
    EXPECT_EQ(All<_QNCheckBox>(cell).size(), 3u);
    EXPECT_EQ(All<_QNTimerBox>(cell).size(), 1u);
    _QNGreenButton* button = All<_QNGreenButton>(cell)[0];
    EXPECT_STREQ(button->GetCaptionLayer()->GetText(), "Result");
    SimulateClick(button);
    // Without a device id the click ends before any request, so no overlay may appear that a reply
    // would have to remove.
    EXPECT_EQ(guiManager->GetBusyOverlay(), nullptr);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(Targets("/results").empty());
}

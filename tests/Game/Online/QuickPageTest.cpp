/*
 * Drives the lobby's quick game page with server packets and taps, then checks the stored options,
 * the exact frames the client writes and what the page shows. The fixture opens the page and
 * empties the record of written frames, so a test sees what its own steps cause. Most tests send a
 * lobby state first, because the page keeps its content hidden and starts no search until one has
 * come. Reading the written frames also consumes them, so each check covers the time since the one
 * before.
 */
#include "OnlineScene.h"

#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNCloud.h"
#include "QNEventId.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIVBox.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNLoading.h"
#include "QNMessageAlertObject.h"
#include "QNPopover.h"
#include "QNQuestionMark.h"
#include "QNSpinner.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The not-enough-money offer's view belongs to another feature: recorded, not shown.
std::vector<std::pair<std::uint64_t, std::string>> g_offers;
// Stands in for the view's factory. The flags and text are copied out first, because the model is
// deleted here; the null result means there is no view to show. A model that is not a message is
// recorded with an empty text.
_QNBaseAlert* RecordOffer(_QNBaseAlertObject* model)
{
    auto* message = dynamic_cast<_QNMessageAlertObject*>(model);
    g_offers.emplace_back(model->GetFlags(), message && message->GetText() ? message->GetText() : "");
    delete model;
    return nullptr;
}

class QuickPage : public OnlineScene
{
protected:
    void SetUp() override
    {
        OnlineScene::SetUp();
        // The list is global and outlives a test, so offers from an earlier one would be counted
        // here.
        g_offers.clear();
        _QNGUIManager::SetAlertViewFactory(kAlertBegging, &RecordOffer);
        page = OpenQuickPage();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->GetParent(), GetMenuScreen()->GetLobby()->GetPageHolder()) << "the online page shows";
        // Called for its side effect: the frames are taken off the server's queue and dropped.
        Written();  // the lobby's enter
    }
    void TearDown() override
    {
        // The factory is set through a static call and would stay in place for later tests.
        _QNGUIManager::SetAlertViewFactory(kAlertBegging, nullptr);
        OnlineScene::TearDown();
    }

    // Picks the stake tile as the player would, one step at a time.
    void PickStake(int index)
    {
        _QNSpinner* spinner = page->GetBetSpinner();
        // Each tap moves the selection one tile towards the index. The guard ends the loop after
        // 10 taps, so a spinner that does not move fails the assertion below instead of hanging
        // the run.
        for (int guard = 0; spinner->GetSelectedIndex() != index && guard < 10; ++guard)
        {
            ui.TapOn(spinner->GetSelectedIndex() < index ? spinner->GetNextArea() : spinner->GetPreviousArea());
            Run(0.5);
        }
        ASSERT_EQ(spinner->GetSelectedIndex(), index);
    }

    _QNQuickLobbyPage* page = nullptr;
};

TEST_F(QuickPage, TheLobbyStateSetsTheOfferedVariantsWithoutBadIdsOrRepeats)
{
    struct Case
    {
        std::vector<int> block;
        std::vector<int> offered;  // after the state
        bool announced;
    };
    // The rows run in one session and build on each other: {} expects {0, 5} because the first row
    // left it, and {7, 200} expects the {1, 5} of the row before. In {9, 1, 1, 255, 5} the 9 and
    // 255 are out of range and the second 1 is a repeat, which leaves {1, 5}. Changing the order
    // of the rows changes the expected lists.
    const Case cases[] = {
        {{0, 5}, {0, 5}, true},
        {{}, {0, 5}, false},                 // none: the list stays
        {{9, 1, 1, 255, 5}, {1, 5}, true},   // outside 0 to 6 and repeats are not variants
        {{7, 200}, {1, 5}, false},           // nothing usable: as none
        {{6, 4, 3, 2, 1, 0, 5}, {6, 4, 3, 2, 1, 0, 5}, true},
    };
    BusCount& announced = Count(kEventQuickGameChoicesChanged);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.block));
        // The counter runs on through all rows, so each row compares with its value just before
        // the packet.
        const int before = announced.count;
        SendLobbyState(c.block);
        EXPECT_EQ(ui.config._quickGameVariants, c.offered);
        EXPECT_EQ(announced.count - before, c.announced ? 1 : 0);
    }
    ExpectSessionLives();
}

TEST_F(QuickPage, TheTournamentsBlockBeforeTheQuickBlockIsPassedOver)
{
    // One finished tournament with a winner (no lists follow a finished one), one running with
    // registrations and pairs.
    RecordBody body;
    // Badge 2, then two tournaments. Their fields have to be read to the exact byte, because the
    // quick block has no marker of its own and simply follows them.
    body.Byte(2).Int(2);
    body.Int(71).Byte(1).String("Cup").Int(0).Int(10).Int(8).Bool(true).Int(8).Int(42).String("Ann").Byte(3).Int(500);
    body.Int(72).Byte(2).String("").Int(60).Int(5).Int(16).Bool(false).Bool(true).Int(2).Int(4).Bool(false);
    body.Int(2).Int(11).Int(12).Int(1).Int(11).Int(12);
    // The quick block: one variant, 3, and no weekly challenge. A tournament field read too long
    // or too short would make the list below come out different.
    body.Byte(1).Byte(3).Bool(false);
    SendSequenced(31, body);
    Run(0.3);
    EXPECT_EQ(ui.config._quickGameVariants, std::vector<int>{3});
    EXPECT_TRUE(page->GetScroll()->_visible);
}

TEST_F(QuickPage, AnUnreadableWeeklyChallengeEndsTheStateThere)
{
    // Emptied so that the line looked for below can come only from this packet.
    _QNLog::Instance().Clear();
    // Weekly, but the nested record claims more bytes than follow.
    SendSequenced(31, RecordBody().Byte(0).Int(0).Byte(1).Byte(0).Bool(true).Int(5000).Int(9));
    Run(0.3);
    EXPECT_TRUE(_QNLog::Instance().Contains("weekly challenge is unreadable"));
    // The variants stand before the weekly challenge in the packet, so they are already taken when
    // the reading stops.
    EXPECT_EQ(ui.config._quickGameVariants, std::vector<int>{0});
    EXPECT_TRUE(page->GetScroll()->_visible) << "the money game still shows";
    ExpectSessionLives();
}

TEST_F(QuickPage, ThePageWaitsForTheStateAndReturnStartsOnlyThen)
{
    auto* loading = static_cast<_QNLoading*>(page->FindSubviewByTag(_QNBaseLobbyPage::kLoadingTag));
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->_visible);
    EXPECT_FALSE(page->GetScroll()->_visible);
    // The stored choice is complete, so the missing lobby state is what holds Return back.
    ui.config._enabledVariants = {1};
    ui.config._stake = 0;
    ui.Key(kKeyReturn);
    Run(0.3);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{});
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kLobby) << "the menu took no Return either";

    SendLobbyState({1, 5});
    EXPECT_FALSE(loading->_visible);
    EXPECT_TRUE(page->GetScroll()->_visible);
    ui.Key(kKeyReturn);
    Run(0.3);
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 34);
    // Stake index 0, one variant, variant 1, then the bet lock off and a closing zero.
    EXPECT_EQ(written[0].second, (Bytes{0x00, 0x01, 0x01, 0x00, 0x00}));
}

TEST_F(QuickPage, TheBlitzStakeAsksAboutTheTimeLimitOnceThenSearches)
{
    SendLobbyState({1, 5});
    ui.config._enabledVariants = {1};
    PickStake(2);
    EXPECT_EQ(ui.config._stake, 2);
    ui.TapOn(page->GetStartButton());
    Run(1.0);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{}) << "the question comes first";
    _QNBaseAlert* question = Manager().GetAlert();
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(static_cast<_QNMessageAlertObject*>(question->GetModel())->GetText(), "TimeLimitAlertDescription");
    ui.TapOn(question->GetRightButton());
    Run(0.2);
    EXPECT_FALSE(page->GetStartButton()->_enabled) << "busy at once";
    Run(0.8);
    auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 34);
    EXPECT_EQ(written[0].second, (Bytes{0x02, 0x01, 0x01, 0x00, 0x00}));

    // Busy until the waiting window opens, at most 10 s: the search is not started twice.
    EXPECT_FALSE(page->GetStartButton()->_enabled);
    // Since the answer 0.2 + 0.8 + 8.5 = 9.5 s have run, still under the 10 s limit; the next 0.6
    // s make 10.1 s and free the button.
    Run(8.5);
    EXPECT_FALSE(page->GetStartButton()->_enabled);
    Run(0.6);
    EXPECT_TRUE(page->GetStartButton()->_enabled);

    // The question was asked once; the lock and the variants go along.
    ui.config._betLock = true;
    ui.config._enabledVariants = {5, 1};
    ui.config._quickGameVariants = {1, 5};
    ui.TapOn(page->GetStartButton());
    Run(0.3);
    written = Written();
    ASSERT_EQ(written.size(), 1u);
    // Stake index 2, two variants in the enabled order 5, 1, and the lock as 1. The offered list
    // is {1, 5}, so the order comes from the player's choice.
    EXPECT_EQ(written[0].second, (Bytes{0x02, 0x02, 0x05, 0x01, 0x01, 0x00}));
    // The search state opens the waiting window, which frees the button long before the 10 s are
    // over.
    SendSequenced(35, SearchState(0, 90, 45000, 2, {5, 1}));
    Run(0.3);
    EXPECT_TRUE(page->GetStartButton()->_enabled) << "the window opened";
}

TEST_F(QuickPage, AStakeBeyondTheBalanceOffersCoinsAndSendsNothing)
{
    SendLobbyState({1});
    ui.config._enabledVariants = {1};
    // Less than the stake at index 1 but enough for the one at index 0, so the two halves of the
    // test differ only in the tile picked.
    Me().SetMoney(40);
    PickStake(1);
    // The look says it, but the button still takes the tap.
    EXPECT_EQ(page->GetStartButton()->GetLayers().front().component->GetSaturation(), -1.0f);
    ui.TapOn(page->GetStartButton());
    Run(0.5);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{});
    ASSERT_EQ(g_offers.size(), 1u);
    // All the bits of 0x1084 must be set; further flags are allowed.
    EXPECT_EQ(g_offers[0].first & 0x1084u, 0x1084u);
    EXPECT_EQ(g_offers[0].second, "NoMoneyException");

    // Enough for the smallest stake: the look comes back and the search goes out.
    PickStake(0);
    EXPECT_EQ(page->GetStartButton()->GetLayers().front().component->GetSaturation(), 0.0f);
    ui.TapOn(page->GetStartButton());
    Run(0.3);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{34});
    // Still the one offer from the first tap.
    EXPECT_EQ(g_offers.size(), 1u);
}

TEST_F(QuickPage, AStoredStakeOutsideTheTilesStartsNothing)
{
    // A broken options file: no tile is selected until the player picks one.
    ui.config._stake = -3;
    // The tiles were made while the page opened, before the stake was changed, so they have to be
    // built again to take it up.
    page->RebuildBetTiles();
    SendLobbyState({1});
    EXPECT_EQ(page->GetBetSpinner()->GetSelectedIndex(), -1);
    // Calls the handler directly, so the check does not depend on whether the button would take a
    // tap.
    page->OnStartGame(page->GetStartButton());
    Run(0.3);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{});
    EXPECT_TRUE(g_offers.empty());
}

TEST_F(QuickPage, TheSettingsButtonNamesTheVariantsAndOpensTheSettings)
{
    ui.config._enabledVariants = {5, 0, 1};
    SendLobbyState({0, 1, 5});
    _QNGUIButton* settings = page->GetSettingsButton();
    // Three variants are enabled but two are named: 5 and 1 in their stored order, without 0.
    EXPECT_STREQ(settings->GetCaptionLayer()->GetText(), "Nardegammon, Backgammon");
    const float wide = settings->GetWidth();
    // A change of the choice is announced on the bus and the caption follows.
    ui.config._enabledVariants = {1};
    // Writing the option tells nobody; the page learns of it from this event, and the caption is
    // already new when Post returns.
    g_QNEventBus->Post(kEventQuickGameChoicesChanged, nullptr);
    EXPECT_STREQ(settings->GetCaptionLayer()->GetText(), "Backgammon");
    EXPECT_LT(settings->GetWidth(), wide);
    const float* b = settings->GetBounds();
    const float* s = page->GetScroll()->GetBounds();
    EXPECT_NEAR((b[0] + b[2]) / 2.0f, (s[0] + s[2]) / 2.0f, 8.0f) << "centred";

    ui.TapOn(settings);
    Run(0.5);
    EXPECT_TRUE(Manager().IsWindowOpen(kWindowInternetPrefs));
}

TEST_F(QuickPage, TheQuestionMarkShowsItsHelpAsHyperText)
{
    SendLobbyState({1});
    ui.TapOn(page->GetQuestionMark());
    Run(0.5);
    _QNPopover* popover = Manager().GetPopover();
    ASSERT_NE(popover, nullptr);
    auto* cloud = dynamic_cast<_QNCloud*>(popover->GetContent());
    ASSERT_NE(cloud, nullptr);
    auto* help = dynamic_cast<_QNGUIHyperTextBox*>(cloud->GetContent());
    ASSERT_NE(help, nullptr);
    EXPECT_STREQ(help->GetText(), "QuickGameDescriptionMark");
    // Its links take the help's green.
    page->GetQuestionMark()->SetHelpText("See {https://example.org/rules}the rules#.");
    // The test owns this box. The colour read below is a reference into one of its links, so the
    // box has to live until the comparison.
    std::unique_ptr<_QNGUITextBox> box(page->GetQuestionMark()->MakeHelpBox());
    auto* linked = dynamic_cast<_QNGUIHyperTextBox*>(box.get());
    ASSERT_NE(linked, nullptr);
    ASSERT_EQ(linked->GetLinks().size(), 1u);
    const _QNColor& colour = linked->GetLinks()[0].overlay->GetOwnColor();
    EXPECT_EQ(std::vector<float>({colour.r, colour.g, colour.b, colour.a}), std::vector<float>({37, 106, 8, 255}));
    // A second tap on the same mark closes the bubble.
    ui.TapOn(page->GetQuestionMark());
    Run(1.0);
    EXPECT_EQ(Manager().GetPopover(), nullptr);
}

TEST_F(QuickPage, ALostConnectionHidesThePageUntilTheNextState)
{
    SendLobbyState({1});
    ASSERT_TRUE(page->GetScroll()->_visible);
    // Only the event is posted; the connection itself stays up. The page reacts within the call,
    // so no frames are run before the checks.
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    EXPECT_FALSE(page->GetScroll()->_visible);
    EXPECT_EQ(page->GetScroll()->GetAlpha(), 0.0f);
}

}  // namespace

// The lobby's friends page on the fake game server: the request and its overlay, the order of the
// rows, the watch eye, the menu's five actions, the invitation offer, the refreshes of bus 13 and 39
// and what a hostile list does.

#include "FriendsScene.h"

#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNBeggingAlert.h"
#include "QNChat.h"
#include "QNFriendlyMatchWindow.h"
#include "QNInviteFriendAlert.h"
#include "QNIntent.h"
#include "QNMessageAlertObject.h"
#include "QNPhoto.h"
#include "QNPopupMenu.h"

#include <climits>
#include <functional>
#include <random>

namespace {

constexpr int32_t kLoginFriend = 55;

class FriendsPage : public FriendsScene
{
protected:
    void SetUp() override
    {
        FriendsScene::SetUp();
        Me().RemoveFriend(kLoginFriend);
        _QNInviteFriendAlert::Register();
        _QNBeggingAlert::Register();
    }
    void TearDown() override
    {
        _QNGUIManager::SetAlertViewFactory(kAlertInviteFriend, nullptr);
        _QNGUIManager::SetAlertViewFactory(kAlertBegging, nullptr);
        FriendsScene::TearDown();
    }

    // The page shown with its first list.
    _QNFriendsLobbyPage* ShowPage(const std::vector<FriendState>& friends)
    {
        _QNFriendsLobbyPage* page = OpenFriendsPage();
        if (!page)
            return nullptr;
        SendFriends(friends);
        Written();
        return page;
    }

    // The menu shown last, found in the GUI's layers.
    _QNPopupMenu* Menu()
    {
        _QNPopupMenu* found = nullptr;
        std::function<void(_QNGUIComponent*)> walk = [&](_QNGUIComponent* node) {
            if (auto* menu = dynamic_cast<_QNPopupMenu*>(node))
                found = menu;
            for (int i = 0; i < node->GetSubviewCount(); ++i)
                walk(node->GetSubview(i));
        };
        for (_QNGUIComponent* layer : ui.Layers())
            walk(layer);
        return found;
    }
};

Bytes IntBody(int32_t value)
{
    return Bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                 static_cast<uint8_t>(value >> 24)};
}

TEST_F(FriendsPage, ShowingAsksForTheListUnderTheOverlayUntilItComes)
{
    AddFriend(7, "ann");
    _QNFriendsLobbyPage* page = OpenFriendsPage();
    ASSERT_NE(page, nullptr);
    const auto frames = Written();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().first, 110);
    EXPECT_TRUE(frames.back().second.empty());
    EXPECT_TRUE(OverlayShown(*page));
    EXPECT_FALSE(page->GetTable()->_visible);

    SendFriends({});
    EXPECT_FALSE(OverlayShown(*page));
    EXPECT_TRUE(page->GetTable()->_visible);
    // An empty list: one row of its text, 80 high on phones, and the invitation block below.
    _QNGUITable& table = *page->GetTable();
    EXPECT_EQ(table.GetRowHeight(0, 0), 80.0f);
    EXPECT_EQ(table.GetRowHeight(0, 1), 0.0f);
    EXPECT_EQ(table.GetRowHeight(1, 0), 152.0f);
    EXPECT_EQ(table.GetHeaderHeight(0), 41.0f);
    bool emptyRow = false;
    for (_QNGUITableCell* cell : table.GetPool())
        emptyRow |= cell->GetParent() != nullptr && cell->GetReuseId() == _QNFriendsLobbyPage::kEmptyCell;
    EXPECT_TRUE(emptyRow);
}

TEST_F(FriendsPage, OnlineFriendsComeFirstEachGroupByName)
{
    for (auto [id, name] : {std::pair{1, "x"}, {2, "x"}, {3, "x"}, {4, "x"}, {5, "x"}})
        AddFriend(id, name);
    _QNFriendsLobbyPage* page =
        ShowPage({{1, "bob", "", 1, false, 0}, {2, "Alice", "", 2, false, 0}, {3, "carl", "", 3, true, 0},
                  {4, "Émile", "", 0, true, 0}, {5, "zoe", "", 0, true, 0}});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RowNames(*page), (std::vector<std::string>{"carl", "zoe", "Émile", "Alice", "bob"}));
    // The list wrote the state into the account's entries.
    const _QNOnlinePlayer* carl = Me().FindFriend(3);
    EXPECT_TRUE(carl->HasFlag(_QNOnlinePlayer::kFlagOnline));
    EXPECT_EQ(carl->GetColor(), 3);
    EXPECT_FALSE(Me().FindFriend(1)->HasFlag(_QNOnlinePlayer::kFlagOnline));
    EXPECT_EQ(page->GetTable()->GetRowHeight(0, 4), 38.0f);
}

TEST(FriendNames, SortByFoldedLettersThenCodePointsShorterFirst)
{
    struct Case
    {
        const char* a;
        const char* b;
        bool before;
    };
    for (const Case& c : {Case{"ann", "anna", true}, Case{"anna", "ann", false}, Case{"zoe", "Émile", true},
                          Case{"Émile", "zoe", false}, Case{"Alice", "bob", true}, Case{"ALICE", "alice", false},
                          Case{"alice", "ALICE", false}, Case{nullptr, "a", true}, Case{"", "a", true},
                          Case{"a", nullptr, false}, Case{"Юля", "Аня", false}, Case{"Ann", "Юля", true}})
        EXPECT_EQ(_QNFriendsLobbyPage::CompareNames(c.a, c.b), c.before) << (c.a ? c.a : "null") << " / " << c.b;
}

TEST_F(FriendsPage, TheEyeShowsARunningMatchAndAsksToWatchIt)
{
    AddFriend(1, "a");
    AddFriend(2, "b");
    AddFriend(3, "c");
    _QNFriendsLobbyPage* page = ShowPage({{1, "a", "", 0, true, 17}, {2, "b", "", 0, true, 0}, {3, "c", "", 0, true, -5}});
    ASSERT_NE(page, nullptr);
    ASSERT_NE(RowOf(*page, 1), nullptr);
    EXPECT_TRUE(EyeOf(RowOf(*page, 1))->_visible);
    EXPECT_FALSE(EyeOf(RowOf(*page, 2))->_visible);
    EXPECT_FALSE(EyeOf(RowOf(*page, 3))->_visible);
    ui.TapOn(EyeOf(RowOf(*page, 1)));
    Run(0.2);
    const auto frames = Written();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 37);
    EXPECT_EQ(frames[0].second, (Bytes{0x11, 0, 0, 0}));
    EXPECT_EQ(Menu(), nullptr) << "the eye is not the row";
}

TEST_F(FriendsPage, ARowOpensFiveActionsForThatFriend)
{
    AddFriend(8, "carl");
    _QNFriendsLobbyPage* page = ShowPage({{8, "carl", "", 0, false, 0}});
    ASSERT_NE(page, nullptr);
    ui.TapOn(RowOf(*page, 8));
    Run(0.5);
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Menu()->GetRowCount(), 5) << "an offline friend gets all five";
    EXPECT_EQ(page->GetSelectedFriendId(), 8);

    page->ShowFriendProfile(nullptr);
    auto frames = Written();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 21);
    EXPECT_EQ(frames[0].second, IntBody(8));

    BusCount& opened = Count(kEventAwaitingMatchOpened);
    page->StartFriendlyMatch(nullptr);
    auto* friendly = dynamic_cast<_QNFriendlyMatchWindow*>(Manager().GetAwaitingMatchWindow());
    ASSERT_NE(friendly, nullptr);
    EXPECT_EQ(friendly->GetFriendId(), 8);
    EXPECT_EQ(friendly->GetFriendName(), "carl");
    EXPECT_EQ(opened.count, 1);
    Manager().DestroyAwaitingMatchWindow();
    Run(0.3);

    // The menu takes the intent at once and opens the friend's conversation in the chat.
    _QNChat::Register();
    page->WriteToFriend(nullptr);
    Run(0.3);
    EXPECT_TRUE(Manager().IsChatShown());
    Manager().DestroyChat();
    _QNGUIManager::SetChatFactory(nullptr);
    Written();  // what the chat asked the server for on opening

    page->AskRemoveFriend(nullptr);
    Run(0.5);
    ASSERT_NE(Manager().GetAlert(), nullptr);
    _QNGUIButton yes;
    yes._tag = 0;
    page->OnRemoveFriendAnswer(&yes);
    EXPECT_TRUE(Written().empty()) << "Cancel sends nothing";
    yes._tag = 1;
    page->OnRemoveFriendAnswer(&yes);
    frames = Written();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 118);
    EXPECT_EQ(frames[0].second, IntBody(8));
    EXPECT_NE(Me().FindFriend(8), nullptr) << "the page removes nobody itself";
}

// Window 8 gets a record of its own; the factory stands in for the transfer window.
std::vector<std::pair<int32_t, std::string>> g_transferRecords;
_QNBaseWindow* RecordTransfer(_QNNetworkPacket* packet)
{
    const int32_t id = packet->ReadInt();
    char* name = packet->ReadString();
    g_transferRecords.emplace_back(id, name ? name : "");
    delete[] name;
    delete packet;
    return nullptr;
}

TEST_F(FriendsPage, MoneyGoesToAFriendOnlyFromTenThousand)
{
    AddFriend(8, "carl");
    _QNFriendsLobbyPage* page = ShowPage({{8, "carl", "", 0, true, 0}});
    ASSERT_NE(page, nullptr);
    ui.TapOn(RowOf(*page, 8));
    Run(0.5);
    g_transferRecords.clear();
    _QNBaseWindow::SetWindowFactory(_QNFriendsLobbyPage::kWindowTransferMoney, &RecordTransfer);
    Me().SetMoney(9999);
    page->TransferMoneyToFriend(nullptr);
    Run(0.5);
    EXPECT_TRUE(g_transferRecords.empty());
    ASSERT_NE(Manager().GetAlert(), nullptr);
    const auto* model = dynamic_cast<const _QNMessageAlertObject*>(Manager().GetAlert()->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->GetText(), "ImpossibleDonateMoney");
    Me().SetMoney(10000);
    page->TransferMoneyToFriend(nullptr);
    ASSERT_EQ(g_transferRecords.size(), 1u);
    EXPECT_EQ(g_transferRecords[0], (std::pair<int32_t, std::string>{8, "carl"}));
    _QNBaseWindow::SetWindowFactory(_QNFriendsLobbyPage::kWindowTransferMoney, nullptr);
    // No window of type 8 yet: the record is dropped and the friend stays the account's.
    page->TransferMoneyToFriend(nullptr);
    EXPECT_STREQ(Me().FindFriend(8)->GetName(), "carl");
}

TEST_F(FriendsPage, TheInvitationOfferIsQueuedForItsAlert)
{
    _QNFriendsLobbyPage* page = ShowPage({});
    ASSERT_NE(page, nullptr);
    _QNGUIButton button;
    page->OnInviteTapped(&button);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{123});
    // Two offers: the second is dropped while the first waits (the leak checker watches the records).
    const std::size_t queued = Manager().GetAlertQueueSize() + (Manager().GetAlert() ? 1 : 0);
    SendSequenced(124, RecordBody().String("key").Byte(3).Int(500).Byte(0).Int(0));
    SendSequenced(124, RecordBody().String("key").Byte(3).Int(500).Byte(0).Int(0));
    Run(0.5);
    EXPECT_EQ(Manager().GetAlertQueueSize() + (Manager().GetAlert() ? 1 : 0), queued + 1);
    const _QNBaseAlertObject* model = Manager().GetAlert() ? Manager().GetAlert()->GetModel()
                                                           : Manager().GetQueuedAlert(Manager().GetAlertQueueSize() - 1);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetFlags() & _QNFriendsLobbyPage::kInviteAlertFlags, _QNFriendsLobbyPage::kInviteAlertFlags);
}

TEST_F(FriendsPage, FriendChangesRefreshWithoutOverlayAndNeverKeepAReleasedFriend)
{
    AddFriend(1, "ann");
    AddFriend(2, "bob");
    _QNFriendsLobbyPage* page = ShowPage({{1, "ann", "", 0, true, 0}, {2, "bob", "", 0, true, 0}});
    ASSERT_NE(page, nullptr);
    // The server removes bob (114): the account releases his entry right after bus 13, and the
    // page's row for him goes before the new list arrives.
    SendSequenced(114, RecordBody().Bool(false).Int(2));
    Run(0.3);
    EXPECT_EQ(RowNames(*page), std::vector<std::string>{"ann"});
    EXPECT_FALSE(OverlayShown(*page));
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{110});
    ui.Redraw();  // the rows are drawn again from what is left
    // The old list still naming bob finds no friend for him.
    SendFriends({{1, "ann", "", 0, true, 0}, {2, "bob", "", 0, true, 0}});
    EXPECT_EQ(RowNames(*page), std::vector<std::string>{"ann"});
    // The last friend goes: the list asked for again under the overlay.
    SendSequenced(114, RecordBody().Bool(false).Int(1));
    Run(0.3);
    EXPECT_TRUE(page->GetFriendIds().empty());
    EXPECT_TRUE(OverlayShown(*page));
}

TEST_F(FriendsPage, AfterALostConnectionTheNextShowCoversThePageAgain)
{
    _QNFriendsLobbyPage* page = ShowPage({});
    ASSERT_NE(page, nullptr);
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    EXPECT_FALSE(page->GetTable()->_visible);
    page->OnShow();
    EXPECT_TRUE(OverlayShown(*page));
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{110});
    SendFriends({});
    page->OnShow();  // shown: refreshed without the overlay
    EXPECT_FALSE(OverlayShown(*page));
    // Without an answer the overlay has no time-out.
    g_QNEventBus->Post(kEventDisconnected, nullptr);
    page->OnShow();
    Run(61.0);
    EXPECT_TRUE(OverlayShown(*page));
}

TEST_F(FriendsPage, HostileListsAreReadSafely)
{
    AddFriend(1, "ann");
    _QNFriendsLobbyPage* page = ShowPage({});
    ASSERT_NE(page, nullptr);
    // A friend whose photo name would leave the cache folder: the default avatar.
    SendFriends({{1, "ann", "../../etc/passwd", 0, true, 0}, {99, "stranger", "", 0, true, 0}});
    EXPECT_EQ(page->GetFriendIds(), std::vector<int32_t>{1}) << "a record for a non-friend is skipped";
    ASSERT_NE(RowOf(*page, 1), nullptr);
    auto* photo = dynamic_cast<_QNPhoto*>(RowOf(*page, 1)->GetSubview(2));
    ASSERT_NE(photo, nullptr);
    EXPECT_FALSE(photo->IsDownloading());
    // Cut short, a count of 2^31 - 1, random bytes: read to the end, nothing more.
    RecordBody cut = FriendsList({{1, "ann", "", 0, true, 0}});
    Bytes bytes = cut.GetBytes();
    bytes.resize(bytes.size() - 3);
    SendSequenced(111, RecordBody().Raw(bytes));
    SendSequenced(111, RecordBody().Int(INT_MAX).Int(1).String("ann"));
    std::mt19937 random(5);
    for (int i = 0; i < 20; ++i)
    {
        Bytes noise(random() % 64);
        for (uint8_t& b : noise)
            b = static_cast<uint8_t>(random());
        SendSequenced(111, RecordBody().Raw(noise));
    }
    Run(0.5);
    EXPECT_LE(page->GetFriendIds().size(), 1u);
    ExpectSessionLives();
}

}  // namespace

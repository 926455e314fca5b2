/*
 * Exercises the friendly match window from its set-up through the invitation to its closing, by
 * taps, server frames and elapsed time. The options in the config fill the set-up, and creating
 * the game turns them into frame 120 and brings up the waiting content. Closing after that sends
 * 120 again with friend id 0 as the withdrawal, while closing earlier sends nothing. Tests discard
 * the written frames between these steps, so that the invitation is not mistaken for the
 * withdrawal.
 */
#include "OnlineScene.h"

#include "QNBaseAlertObject.h"
#include "QNCheckBox.h"
#include "QNComboBox.h"
#include "QNFriendlyMatchWindow.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNMessageAlertObject.h"
#include "QNOnlinePlayer.h"
#include "QNSpinner.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The alert factory is a plain function without access to the fixture, so the offers are collected
// at file scope. The list outlives a test and is cleared in SetUp.
std::vector<std::uint64_t> g_offers;
// Stands in for the view of the coins offer. It keeps the flags, deletes the model it was handed
// and returns null, so no alert covers the window under test.
_QNBaseAlert* RecordOffer(_QNBaseAlertObject* model)
{
    g_offers.push_back(model->GetFlags());
    delete model;
    return nullptr;
}

// The friendly match window as the friends page opens it for a friend, over the menu.
class FriendlyWindow : public OnlineScene
{
protected:
    void SetUp() override
    {
        OnlineScene::SetUp();
        g_offers.clear();
        _QNGUIManager::SetAlertViewFactory(kAlertBegging, &RecordOffer);
        // The options are set before the menu is shown and before a window opens, since the window
        // takes its starting choices from them. Length 999 is the endless match.
        ui.config._friendlyMatchForMoney = false;
        ui.config._friendlyMatchVariant = 1;
        ui.config._friendlyMatchLength = 999;
        ui.config._boardSkin = 2;
        ui.config._stake = 1;
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        ASSERT_NE(GetMenuScreen(), nullptr);
        Written();
    }
    void TearDown() override
    {
        // The factory is registered on the manager class and not on one manager, so it would
        // otherwise stay in place for the tests that follow.
        _QNGUIManager::SetAlertViewFactory(kAlertBegging, nullptr);
        OnlineScene::TearDown();
    }

    // The event is posted by hand to move the menu into its waiting state. The cast gives null
    // when no window came up or one of another kind did, so callers check the result before using
    // it. The window keeps its own copy of the friend, which is why a const one can be passed.
    _QNFriendlyMatchWindow* Open(const _QNOnlinePlayer& mate)
    {
        Manager().ShowAwaitingMatchWindow(1, const_cast<_QNOnlinePlayer*>(&mate));
        g_QNEventBus->Post(kEventAwaitingMatchOpened, nullptr);
        Run(0.5);
        return dynamic_cast<_QNFriendlyMatchWindow*>(Manager().GetAwaitingMatchWindow());
    }
    static std::unique_ptr<_QNOnlinePlayer> Friend(int id, const char* name)
    {
        auto mate = std::make_unique<_QNOnlinePlayer>();
        mate->SetId(id);
        mate->SetName(name);
        return mate;
    }
    // Whether an invitation goes out depends on the set-up: without the coins for the stake the
    // same tap brings the offer instead.
    void Create(_QNFriendlyMatchWindow* window)
    {
        ui.TapOn(window->GetCreateButton());
        Run(0.6);  // past the button's tap guard
    }
};

TEST_F(FriendlyWindow, TheInvitationCarriesTheSetUpAndClosingWithdrawsIt)
{
    const auto mate = Friend(77, "Ilse");
    _QNFriendlyMatchWindow* window = Open(*mate);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kAwaitingMatch);
    EXPECT_TRUE(window->GetLengthBox(5)->IsChecked()) << "the endless length";
    EXPECT_STREQ(static_cast<_QNGUITextBox*>(window->GetLengthBox(5)->GetLabel())->GetText(), "\u221E");
    // The spinner counts from 0 and the boards from 1, so board 2 is at index 1.
    EXPECT_EQ(window->GetTileSpinner()->GetSelectedIndex(), 1) << "board 2";
    EXPECT_FALSE(window->GetWaitingContent()->_visible);
    EXPECT_STREQ(window->GetStatus()->GetText(), "Waiting for Ilse");
    EXPECT_TRUE(WrittenTypes().empty());

    Create(window);
    auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 120);
    // Friend 77 is 4D 00 00 00, then 00 for no coins, 01 for the variant, E7 03 00 00 for length
    // 999 (0x03E7) and 02 for the board.
    EXPECT_EQ(written[0].second, (Bytes{0x4D, 0x00, 0x00, 0x00, 0x00, 0x01, 0xE7, 0x03, 0x00, 0x00, 0x02}));
    EXPECT_TRUE(window->GetWaitingContent()->_visible);
    EXPECT_FALSE(window->GetSetup()->_visible);
    EXPECT_EQ(RowText(1), "~02:00");
    EXPECT_EQ(RowText(0), "00:00");
    EXPECT_STREQ(window->GetSubtitle()->GetText(), "Backgammon");

    ui.Key(kKeyClose);
    Run(1.0);
    written = Written();
    ASSERT_EQ(written.size(), 1u);
    // A withdrawal is the invitation's type with the friend id 0 and nothing after it.
    EXPECT_EQ(written[0], std::make_pair(int32_t{120}, Bytes{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Manager().GetAwaitingMatchWindow(), nullptr);
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kMenu);
}

TEST_F(FriendlyWindow, ClosingBeforeTheInvitationSendsNothing)
{
    const auto mate = Friend(77, "Ilse");
    _QNFriendlyMatchWindow* window = Open(*mate);
    ASSERT_NE(window, nullptr);
    ui.TapOn(window->GetBackButton());
    Run(1.0);
    EXPECT_EQ(Manager().GetAwaitingMatchWindow(), nullptr);
    EXPECT_TRUE(WrittenTypes().empty());
}

// Create already runs 0.6 s after the tap, so the first check falls at about 119.6 s, still inside
// the two minutes, and the second at about 121.6 s, past them.
TEST_F(FriendlyWindow, TwoMinutesWithoutAnAnswerWithdrawTheInvitation)
{
    const auto mate = Friend(77, "Ilse");
    _QNFriendlyMatchWindow* window = Open(*mate);
    ASSERT_NE(window, nullptr);
    Create(window);
    Written();
    Run(119.0);
    EXPECT_NE(Manager().GetAwaitingMatchWindow(), nullptr);
    EXPECT_TRUE(WrittenTypes().empty());
    Run(2.0);
    EXPECT_EQ(Manager().GetAwaitingMatchWindow(), nullptr);
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"GameReadyCanceled"});
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(int32_t{120}, Bytes{0x00, 0x00, 0x00, 0x00}));
}

// Even when the server's answer closes the window, the client still sends its withdrawal. The
// invitation is read away before the answer arrives, so the single 120 left is that withdrawal.
TEST_F(FriendlyWindow, TheServerClosesItWhenTheFriendCannotPlay)
{
    struct Case
    {
        const char* name;
        std::function<void()> answer;
    };
    const Case cases[] = {
        {"friend is busy", [this] { SendSequenced(1002, RecordBody().String("FriendIsBusy")); }},
        {"cannot take notice", [this] { SendSequenced(1002, RecordBody().String("FriendCantTakeNotice")); }},
        {"invitation cancelled", [this] { SendSequenced(125, RecordBody()); }},
    };
    const auto mate = Friend(77, "Ilse");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        _QNFriendlyMatchWindow* window = Open(*mate);
        ASSERT_NE(window, nullptr);
        Create(window);
        Written();
        c.answer();
        Run(1.0);
        EXPECT_EQ(Manager().GetAwaitingMatchWindow(), nullptr);
        EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{120}) << "the withdrawal";
    }
}

// For coins the length is fixed at one point, so the first box alone stays checked and enabled,
// and the tiles switch from the six boards to the five stakes. The stored length is left alone, to
// be there when the box is unticked.
TEST_F(FriendlyWindow, AMatchForCoinsIsOnePointAtAStake)
{
    const auto mate = Friend(77, "Ilse");
    ui.config._friendlyMatchLength = 5;
    _QNFriendlyMatchWindow* window = Open(*mate);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTileSpinner()->GetStrip()->GetSubviewCount(), 6) << "the boards";
    ui.TapOn(window->GetMoneyBox());
    Run(0.5);
    EXPECT_TRUE(ui.config._friendlyMatchForMoney);
    for (int i = 0; i < _QNFriendlyMatchWindow::kLengthCount; ++i)
    {
        EXPECT_EQ(window->GetLengthBox(i)->IsChecked(), i == 0);
        EXPECT_EQ(window->GetLengthBox(i)->_enabled, i == 0);
    }
    EXPECT_EQ(ui.config._friendlyMatchLength, 5) << "the stored length stays";
    EXPECT_EQ(window->GetTileSpinner()->GetStrip()->GetSubviewCount(), 5) << "the stakes";
    EXPECT_EQ(window->GetTileSpinner()->GetSelectedIndex(), 1);

    // Short of coins for the stake: the offer, no invitation.
    Me().SetMoney(40);
    // Stake index 1 is 50 coins: 40 falls short, while exactly 50 is enough further down.
    Create(window);
    EXPECT_TRUE(WrittenTypes().empty());
    ASSERT_EQ(g_offers.size(), 1u);
    // The mask asks that these flags be set and leaves the others open.
    EXPECT_EQ(g_offers[0] & 0x1084u, 0x1084u);
    EXPECT_TRUE(window->GetSetup()->_visible);

    // Enough: one point at stake index 1, whatever length was stored.
    Me().SetMoney(50);
    Create(window);
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    // Compared with a match without coins, the fifth byte is now 01, the length is 1 in place of
    // the stored 5, and the last byte carries the stake index, not the board.
    EXPECT_EQ(written[0].second, (Bytes{0x4D, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01}));

    // Unticking brings the stored length and the boards back.
    ui.config._friendlyMatchForMoney = true;
    ui.Key(kKeyClose);
    Run(1.0);
    Written();
    // The earlier window is gone once closed, so the pointer has to be taken anew.
    window = Open(*mate);
    ui.TapOn(window->GetMoneyBox());
    Run(0.5);
    // Box 2 stands for the stored length 5; box 4 shows that the longer lengths can be chosen
    // again.
    EXPECT_TRUE(window->GetLengthBox(2)->IsChecked());
    EXPECT_TRUE(window->GetLengthBox(4)->_enabled);
    EXPECT_EQ(window->GetTileSpinner()->GetStrip()->GetSubviewCount(), 6);
}

TEST_F(FriendlyWindow, AStakeIndexOutsideTheTilesInvitesNobody)
{
    const auto mate = Friend(77, "Ilse");
    ui.config._friendlyMatchForMoney = true;
    ui.config._stake = -1;  // a broken options file
    _QNFriendlyMatchWindow* window = Open(*mate);
    ASSERT_NE(window, nullptr);
    // The handler is called directly, so its own check of the index must refuse, whatever the
    // button would allow. An index of -1 names no stake, hence neither an invitation nor an offer
    // of coins.
    window->OnCreateGame(nullptr);
    Run(0.5);
    EXPECT_TRUE(WrittenTypes().empty());
    EXPECT_TRUE(g_offers.empty());
    EXPECT_FALSE(window->IsSearching());
}

TEST_F(FriendlyWindow, TheLengthsAreRadioBoxesAndTheVariantIsSaved)
{
    const auto mate = Friend(77, "Ilse");
    _QNFriendlyMatchWindow* window = Open(*mate);
    ASSERT_NE(window, nullptr);
    ui.TapOn(window->GetLengthBox(5));
    Run(0.2);
    EXPECT_TRUE(window->GetLengthBox(5)->IsChecked()) << "a checked box stays checked";
    ui.TapOn(window->GetLengthBox(1));
    Run(0.2);
    EXPECT_TRUE(window->GetLengthBox(1)->IsChecked());
    EXPECT_FALSE(window->GetLengthBox(5)->IsChecked());
    EXPECT_EQ(ui.config._friendlyMatchLength, 3);
    EXPECT_EQ(window->GetVariantBox()->GetItemCount(), 6u) << "Narde to Nardegammon";
    // The tile follows the board picture.
    ui.TapOn(window->GetTileSpinner()->GetNextArea());
    Run(0.5);
    // The next tile moves the index from 1 to 2, which is board 3, and the choice is stored at
    // once.
    EXPECT_EQ(ui.config.GetBoardSkin(), 3);
}

// The quick game's frames arrive on the same session. Were the state taken over, its limit of 5 s
// would close this window within the 10 s run, and the expected time would change to 00:45.
TEST_F(FriendlyWindow, SearchStatesAndOpponentsOfTheQuickGameDoNotConfuseIt)
{
    const auto mate = Friend(77, "Ilse");
    _QNFriendlyMatchWindow* window = Open(*mate);
    ASSERT_NE(window, nullptr);
    Create(window);
    SendSequenced(35, SearchState(0, 5, 45000, 2, {1}));
    SendSequenced(40, RecordBody().Int(100));
    Run(10.0);
    EXPECT_EQ(Manager().GetAwaitingMatchWindow(), window) << "a friendly match waits two minutes";
    EXPECT_EQ(window->GetFriendId(), 77);
    EXPECT_EQ(RowText(1), "~02:00");
    ExpectSessionLives();
}

TEST_F(FriendlyWindow, TheTipsFollowTheFriendlyVariant)
{
    const auto mate = Friend(77, "Ilse");
    for (int variant : {0, 5, 3})
    {
        SCOPED_TRACE(variant);
        ui.config._friendlyMatchVariant = variant;
        _QNFriendlyMatchWindow* window = Open(*mate);
        ASSERT_NE(window, nullptr);
        Create(window);
        // Variants 0 and 5 draw from tips 8 to 22 and variant 3 from 1 to 7, each together with
        // the general ones from 23 on.
        const bool narde = variant != 3;
        for (int i = 0; i < 200; ++i)
        {
            ui.TapOn(window->GetTipFrame());
            const int tip = _QNAwaitingMatchWindow::GetLastTip();
            EXPECT_TRUE(tip >= 23 || (narde ? tip >= 8 : tip <= 7)) << tip;
        }
        ui.Key(kKeyClose);
        Run(1.0);
    }
}

// A waiting text from the packs that expects a number for the name is shown as it stands; a name
// full of conversions is only text.
const char* WrongTemplates(const char* key)
{
    const std::string name = key != nullptr ? key : "";
    return name == "AwaitingFriendDescription" ? "Waiting for %d" : OnlineText(key);
}

TEST_F(FriendlyWindow, TheWaitingTextFillsOnlyWhenItFitsTheName)
{
    // The name is made of printf conversions. It may be passed only as a value: used as a format,
    // %s and %n would read and write through arguments that are not there.
    const auto odd = Friend(78, "%s%n%d");
    _QNFriendlyMatchWindow* window = Open(*odd);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetStatus()->GetText(), "Waiting for %s%n%d");
    ui.Key(kKeyClose);
    Run(1.0);
    // From here the template expects a number. A name does not fit it, so the text must appear
    // unfilled.
    SetTextLookup(&WrongTemplates);
    window = Open(*odd);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetStatus()->GetText(), "Waiting for %d");
}

TEST_F(FriendlyWindow, TheFriendIsCopiedSoLosingHimChangesNothing)
{
    // A friend of the signed-in player, removed from the list (114) while the window is open.
    ASSERT_TRUE(Me().IsFriend(55));
    // The player's list holds this friend through a smart pointer, and the raw one here must not
    // be used after the removal; the later checks ask the window instead.
    const _QNOnlinePlayer* mate = Me().GetFriends().at(55).get();
    _QNFriendlyMatchWindow* window = Open(*mate);
    ASSERT_NE(window, nullptr);
    SendSequenced(114, RecordBody().Bool(false).Int(55));
    Run(0.3);
    // Without this the test could pass merely because the friend had never been removed.
    ASSERT_FALSE(Me().IsFriend(55));
    EXPECT_EQ(window->GetFriendName(), "Mate");
    Create(window);
    // The lobby's friends page asks for the list again (110) after the removal.
    auto written = Written();
    std::erase_if(written, [](const auto& frame) { return frame.first == 110; });
    ASSERT_EQ(written.size(), 1u);
    // The body starts with the friend id, little-endian, so for 55 its first byte is enough.
    EXPECT_EQ(written[0].second[0], 55);
    EXPECT_STREQ(window->GetStatus()->GetText(), "Waiting for Mate");
}

}  // namespace

#include "MenuScene.h"
#include "ServerFixture.h"

#include "QNBadge.h"
#include "QNBaseLobbyPage.h"
#include "QNGUIImage.h"
#include "QNBaseScreen.h"
#include "QNGUIButton.h"
#include "QNLobby.h"
#include "QNLog.h"
#include "QNMenuButtonSet.h"

#include <string>

namespace {

// The menu signed in on the fake game server: the lobby enters, reads and leaves the server's
// lobby, and the intents that need a player go ahead.
class OnlineLobbyTest : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        g_QNNetworkClient = _client;
        ui.Start();
        _QNGUIManager::SetScreenFactory(kScreenShop, &MakeShop);
        LogIn();
        _server->DiscardFrames();
    }
    void TearDown() override
    {
        ui.Stop();
        g_QNNetworkClient = nullptr;
        ServerTest::TearDown();
    }
    static _QNBaseScreen* MakeShop() { return new _QNBaseScreen(); }

    // The clocks, the sockets, the timers and the GUI in frames of 0.05 s.
    void Run(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            Advance(0.05);
            ui.Step(0.05f);
        }
    }
    _QNMenuScreen* StartMenu()
    {
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        return GetMenuScreen();
    }
    // The types of the frames the client wrote meanwhile, without the keep-alive traffic.
    std::vector<int32_t> Sent()
    {
        Settle();
        std::vector<int32_t> types;
        while (_server->PendingFrames() > 0)
        {
            const int32_t type = FrameReader(Next(), false).Type();
            if (type != 1010 && type != 1020)
                types.push_back(type);
        }
        return types;
    }
    size_t Handlers(int32_t type) { return _client->FindDescriptor(type)->GetHandlerCount(); }

    MenuGui ui{false};
};

TEST_F(OnlineLobbyTest, TheLobbyEntersOnceReadsItsStateAndLeavesOnce)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_FLOAT_EQ(menu->GetButtonSet()->GetShopButton()->GetImageLayer()->GetSaturation(), 0.0f);
    const size_t before31 = Handlers(31), before33 = Handlers(33);

    // Two shows before the state arrives: two requests, one handler each.
    menu->SetState(_QNMenuScreen::kLobby);
    menu->SetState(_QNMenuScreen::kLobby);
    Run(0.5);
    EXPECT_EQ(Sent(), (std::vector<int32_t>{30, 30}));
    EXPECT_EQ(Handlers(31), before31 + 1);
    EXPECT_EQ(Handlers(33), before33 + 1);
    _QNLobby* lobby = menu->GetLobby();
    // Signed in, the online page shows and the login panel does not.
    EXPECT_EQ(lobby->GetLoginPanel(), nullptr);
    EXPECT_EQ(lobby->GetPage(0)->GetParent(), lobby->GetPageHolder());

    // The state: badge 3, no tournaments, the quick game block without variants and weekly off.
    SendSequenced(31, RecordBody().Byte(3).Int(0).Byte(0).Bool(false));
    Run(0.2);
    ASSERT_TRUE(lobby->IsEntered());
    auto* badge = static_cast<_QNBadge*>(lobby->GetTab(2)->FindSubviewByTag(_QNLobby::kBadgeTag));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->GetCount(), 3);
    EXPECT_TRUE(badge->_visible);
    EXPECT_EQ(lobby->GetTab(0)->FindSubviewByTag(_QNLobby::kBadgeTag), nullptr);

    // An update without entries changes nothing.
    SendSequenced(33, RecordBody().Int(0));
    Run(0.2);
    EXPECT_EQ(badge->GetCount(), 3);
    EXPECT_TRUE(badge->_visible);
    ExpectSessionLives();

    // The tournaments page hides its own badge.
    ui.TapOn(lobby->GetTab(2));
    Run(0.5);
    EXPECT_EQ(ui.config._lobbyTab, 2);
    EXPECT_FALSE(badge->_visible);

    // Back to the menu: one leave; the menu's end sends no second one.
    ui.Key(33);
    Run(0.5);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
    EXPECT_EQ(Sent(), std::vector<int32_t>{32});
    EXPECT_FALSE(lobby->IsEntered());
    EXPECT_EQ(Handlers(31), before31);
    ui.Restart();
    Run(0.2);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(OnlineLobbyTest, AnUpdateNoPageReadsEndsThatUpdate)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    menu->SetState(_QNMenuScreen::kLobby);
    Run(0.5);
    SendSequenced(31, RecordBody().Byte(0).Int(0).Byte(0).Bool(false));
    Run(0.2);
    _QNLog::Instance().Clear();
    // Two entries of kinds no page reads: the first ends the update, its unknown length unread.
    SendSequenced(33, RecordBody().Int(2).Byte(9).Int(77).Byte(8).Int(78));
    Run(0.2);
    EXPECT_TRUE(_QNLog::Instance().Contains("unknown kind 9"));
    EXPECT_FALSE(_QNLog::Instance().Contains("unknown kind 8"));
    // The packets after it are read as ever.
    ExpectSessionLives();
}

TEST_F(OnlineLobbyTest, TheShopGoesAheadSignedIn)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    ui.TapOn(menu->GetButtonSet()->GetShopButton());
    // The shop screen is asked for, and takes the intent there.
    EXPECT_EQ(ui.manager->_pendingKind, kScreenShop);
    EXPECT_EQ(ui.QueuedCodes(), std::vector<std::uint64_t>{kIntentShop | kIntentNeedsSignIn});
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
    EXPECT_EQ(ui.authorization.shows, 0);
}

}  // namespace

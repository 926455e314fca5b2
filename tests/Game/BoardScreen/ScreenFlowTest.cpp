#include "../Menus/MenuScene.h"

#include "../Match/MatchFixture.h"

#include "QNBaseStatistics.h"
#include "QNBoardScreen.h"
#include "QNEventId.h"
#include "QNGame.h"
#include "QNGameMode.h"
#include "QNGameServices.h"
#include "QNIngameMenu.h"
#include "QNKeyCode.h"
#include "QNLoadingView.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNStartNotification.h"
#include "QNStatisticsWindows.h"

#include <functional>
#include <string>

namespace {

// The engine's services as far as screens go: switches reach the GUI manager, restarts become
// the menu's start-game intent.
struct ScreenServices : fixtures::FakeServices
{
    void SwitchScreen(int kind) override
    {
        fixtures::FakeServices::SwitchScreen(kind);
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->SwitchScreen(kind);
    }
};

int g_released = 0;

// The menu and the board screen under the GUI manager, with the current game driven each frame.
class ScreenFlow : public MenuScene
{
public:
    void SetUp() override
    {
        MenuScene::SetUp();
        InstallGameServices(&services);
        g_released = 0;
    }
    void TearDown() override
    {
        // The screens go first: the board screen reads the game it shows.
        manager->PostIntent(nullptr);
        manager.reset();
        g_QNGUIManager = nullptr;
        DestroyGame();
        InstallGameServices(nullptr);
        MenuScene::TearDown();
    }

    void Run(float seconds)
    {
        const float dt = 0.05f;
        for (float t = 0.0f; t < seconds; t += dt)
        {
            PlatformAdvanceVirtualClock(dt);
            if (g_QNGame != nullptr)
                g_QNGame->Update();
            timers.Update(dt);
            ui.Step(dt);
            manager->DispatchIntents();
        }
    }
    void Post(std::uint64_t code, int mode = 0, _QNIntent::Release release = nullptr)
    {
        auto* intent = new _QNIntent(code, release);
        intent->_words[0] = static_cast<std::uint64_t>(mode);
        manager->PostIntent(intent);
    }
    // From the menu into a computer match, its countdown done.
    _QNBoardScreen* StartComputerMatch()
    {
        StartMenu();
        Post(kIntentStartGame | kIntentForMenu, _QNGameMode::Computer);
        Run(1.5f);
        _QNBoardScreen* board = _QNBoardScreen::GetCurrent();
        if (board != nullptr)
            Run(5.0f);
        return board;
    }

    ScreenServices services;
};

TEST_F(ScreenFlow, AStartGameIntentLeadsToTheBoardAndItsCountdown)
{
    StartMenu();
    Post(kIntentStartGame | kIntentForMenu, _QNGameMode::Computer);
    Run(1.5f);
    _QNBoardScreen* board = _QNBoardScreen::GetCurrent();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(manager->_currentKind, kScreenBoard);
    ASSERT_NE(board->GetStartNotification(), nullptr);
    EXPECT_FALSE(GetCurrentMatch()->_running);
    Run(5.0f);
    EXPECT_EQ(board->GetStartNotification(), nullptr);
    EXPECT_TRUE(GetCurrentMatch()->_running);
}

// Notices for other screens are dropped while the board shows, their payload with them; a new
// game goes through the menu to a new board.
TEST_F(ScreenFlow, TheBoardDropsForeignIntentsAndPassesNewGamesOn)
{
    ASSERT_NE(StartComputerMatch(), nullptr);
    Post(kIntentShop | kIntentNeedsSignIn, 0, [](_QNIntent&) { ++g_released; });
    Run(0.1f);
    EXPECT_EQ(manager->GetIntentCount(), 0u);
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(manager->_currentKind, kScreenBoard);

    const _QNGame* first = g_QNGame;
    Post(kIntentStartGame | kIntentForMenu, _QNGameMode::Computer);
    Run(3.0f);
    EXPECT_EQ(manager->_currentKind, kScreenBoard);
    ASSERT_NE(_QNBoardScreen::GetCurrent(), nullptr);
    EXPECT_NE(g_QNGame, first);
    EXPECT_NE(_QNBoardScreen::GetCurrent()->GetStartNotification(), nullptr);
}

// Taken to the menu by something the player did not choose, an unfinished match on this device is
// kept for later; leaving it through the menu's exit closes it.
TEST_F(ScreenFlow, AnUnchosenSwitchKeepsTheMatch)
{
    ASSERT_NE(StartComputerMatch(), nullptr);
    ASSERT_FALSE(SavedMatchExists(0));
    Post(kIntentTournaments | kIntentForMenu | kIntentNeedsSignIn);
    Run(1.5f);
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
    EXPECT_TRUE(SavedMatchExists(0));
}

TEST_F(ScreenFlow, TheMenusExitClosesTheMatch)
{
    ASSERT_NE(StartComputerMatch(), nullptr);
    g_QNGame->SaveMatch();
    ASSERT_TRUE(SavedMatchExists(0));
    Post(0x802);
    Run(1.5f);
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
    EXPECT_FALSE(SavedMatchExists(0));
}

}  // namespace

namespace {

// The statistics window over the board screen: opened from the in-game menu (bus 43 first), it
// gives the menu back when it closes; after the match's end there is no menu to give back.
class StatisticsOverTheBoard : public ScreenFlow
{
public:
    void SetUp() override
    {
        ScreenFlow::SetUp();
        RegisterStatisticsWindows();
    }
    void TearDown() override
    {
        manager->DestroyStatistics();
        _QNGUIManager::SetStatisticsFactories(nullptr, nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowResetStatistics, nullptr);
        ScreenFlow::TearDown();
    }
    // Bus 43, then the window, shown and closed by its key.
    void ShowAndCloseStatistics(const std::function<void()>& whileShown)
    {
        g_QNEventBus->Post(kEventStatisticsOpening, nullptr);
        manager->ShowStatistics(0, 0);
        Run(1.0f);
        ASSERT_NE(manager->GetStatistics(), nullptr);
        whileShown();
        EXPECT_TRUE(manager->GetStatistics()->OnKeyPress(kKeyClose));
        Run(1.5f);
        EXPECT_EQ(manager->GetStatistics(), nullptr);
        EXPECT_EQ(AwaitingMatchCallback, nullptr);
    }
};

TEST_F(StatisticsOverTheBoard, TheInGameMenuReopensWhenTheWindowCloses)
{
    _QNBoardScreen* board = StartComputerMatch();
    ASSERT_NE(board, nullptr);
    _QNIngameMenu* menu = board->GetIngameMenu();
    board->ShowIngameMenu();
    Run(0.5f);
    ASSERT_EQ(menu->GetParent(), board);
    ShowAndCloseStatistics([&] {
        EXPECT_EQ(menu->GetParent(), nullptr) << "the menu makes room for the window";
        EXPECT_NE(AwaitingMatchCallback, nullptr);
    });
    EXPECT_EQ(menu->GetParent(), board);

    // Once the match is over the result stays on top: no menu comes back.
    menu->Close();
    Run(0.5f);
    GetCurrentMatch()->EndMatch(1, 0, 1);
    Run(2.0f);
    ASSERT_NE(board->GetFinishNotification(), nullptr);
    ShowAndCloseStatistics([] {});
    EXPECT_EQ(menu->GetParent(), nullptr);
}

}  // namespace

namespace {

// A switch to a kind no factory builds (the shop, the gallery) is refused before anything goes:
// the screen, its window and its input stay, and the refusal is logged once per kind.
class RefusedSwitch : public StatisticsOverTheBoard
{
public:
    void SetUp() override
    {
        StatisticsOverTheBoard::SetUp();
        _QNGUIManager::SetScreenFactory(kScreenShop, nullptr);
        _QNGUIManager::SetScreenFactory(kScreenGallery, nullptr);
        _QNLog::Instance().Clear();
    }
    static int Logged(const std::string& text)
    {
        const std::string dump = _QNLog::Instance().Dump();
        int n = 0;
        for (size_t at = dump.find(text); at != std::string::npos; at = dump.find(text, at + 1))
            ++n;
        return n;
    }
    // Asks twice for each kind, by every road there is to it, while the window shows; the screen
    // shown before stays and nothing covers it.
    void RequestTheMissingScreens(_QNBaseScreen* shown, int kind)
    {
        manager->ShowStatistics(0, 0);
        Run(1.0f);
        ASSERT_NE(manager->GetStatistics(), nullptr);
        for (int round = 0; round < 2; ++round)
        {
            manager->SwitchScreen(kScreenShop);
            services.SwitchScreen(kScreenGallery);
            Post(kIntentGalleryItem);
            Run(0.5f);
        }
        EXPECT_EQ(manager->GetScreen(), shown);
        EXPECT_EQ(shown->GetParent(), gui->GetLayer(kLayerScreen));
        EXPECT_EQ(manager->_currentKind, kind);
        EXPECT_EQ(manager->_pendingKind, kScreenNone);
        EXPECT_FALSE(manager->_switching);
        EXPECT_TRUE(manager->GetLoadingView() == nullptr || manager->GetLoadingView()->GetParent() == nullptr);
        EXPECT_EQ(Logged("No screen of kind 4"), 1);
        EXPECT_EQ(Logged("No screen of kind 2"), 1);
        // The window answers its key.
        ASSERT_NE(manager->GetStatistics(), nullptr);
        EXPECT_NE(manager->GetStatistics()->GetParent(), nullptr);
        Key(kKeyClose);
        Run(1.5f);
        EXPECT_EQ(manager->GetStatistics(), nullptr);
    }
};

TEST_F(RefusedSwitch, TheMenuStaysAndAnswers)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    RequestTheMissingScreens(menu, kScreenMenu);
    // Return opens the lobby.
    Key(kKeyReturn);
    Run(1.0f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kLobby);
}

TEST_F(RefusedSwitch, TheBoardStaysAndAnswers)
{
    _QNBoardScreen* board = StartComputerMatch();
    ASSERT_NE(board, nullptr);
    RequestTheMissingScreens(board, kScreenBoard);
    // Escape brings the in-game menu.
    Key(kKeyClose);
    Run(0.5f);
    EXPECT_EQ(board->GetIngameMenu()->GetParent(), board);
}

}  // namespace

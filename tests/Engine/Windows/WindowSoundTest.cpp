/*
 * Checks which window actions make a sound by counting how often each named effect was played. The
 * fixture puts a sound engine beside the phone-sized scene and registers two window factories; the
 * tests then open, tap and close windows and read the counts. Counts add up over a test, so an
 * unchanged number is the proof of silence.
 */
#include "QNBaseAlertWindow.h"
#include "QNBaseScrollWindow.h"
#include "QNGUIButton.h"
#include "QNKeyCode.h"
#include "QNNetworkPacket.h"
#include "ScreenScene.h"
#include "SoundingEngine.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The factory owns the packet it is given; this window has no use for it, so it is freed at once,
// and deleting null is harmless. The unnamed namespace keeps it apart from the factory of the same
// name in WindowTest.cpp.
_QNBaseWindow* MakeOptions(_QNNetworkPacket* packet)
{
    delete packet;
    auto* window = new _QNBaseAlertWindow();
    window->_style = kAlertLarge;
    return window;
}
_QNBaseWindow* MakeBoard(_QNNetworkPacket* packet)
{
    delete packet;
    auto* window = new _QNBaseScrollWindow();
    window->_style = _QNBaseScrollWindow::kInfoBoard;
    return window;
}

// Windows with the sound manager playing into OpenAL's null output.
struct SoundingWindows : ScreenScene
{
    SoundingWindows() : ScreenScene(569, 320, false, 1) {}

    // The menu is the scene's first screen and is built at once, so the tests start with no switch
    // running, which would silence the scroll windows.
    void SetUp() override
    {
        ScreenScene::SetUp();
        engine.emplace(std::initializer_list<const char*>{"button_sound", "wrap_scroll", "mech_movement", "tab_sound"});
        _QNBaseWindow::SetWindowFactory(kWindowOptions, &MakeOptions);
        _QNBaseWindow::SetWindowFactory(kWindowTournamentInfo, &MakeBoard);
        manager->SwitchScreen(kScreenMenu);
    }
    // The factories are static and would stay registered for later tests. The engine goes last, so
    // it is still there while the scene is taken down.
    void TearDown() override
    {
        _QNBaseWindow::SetWindowFactory(kWindowOptions, nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowTournamentInfo, nullptr);
        ScreenScene::TearDown();
        engine.reset();
    }
    std::size_t Played(const char* name) const { return engine->Played(name); }

    std::optional<SoundingEngine> engine;
};

TEST_F(SoundingWindows, TheCloseKeyClicksADimTapIsSilent)
{
    // Stops here if the effect did not load, since the counts below would then prove nothing.
    ASSERT_NE(g_QNSoundManager->Find("button_sound"), nullptr);
    manager->OpenWindow(kWindowOptions, nullptr);
    Frames(60);
    EXPECT_TRUE(gui->HandleKey(kKeyClose));
    EXPECT_EQ(Played("button_sound"), 1u);
    EXPECT_FALSE(manager->IsWindowOpen(kWindowOptions));
    Frames(60);
    // The closing window has to be gone first: opening a type that is still closing is ignored.
    ASSERT_EQ(manager->FindWindow(kWindowOptions), nullptr);

    manager->OpenWindow(kWindowOptions, nullptr);
    Frames(60);
    SimulateClick(manager->FindWindow(kWindowOptions)->GetCloseButton());
    EXPECT_FALSE(manager->IsWindowOpen(kWindowOptions));
    EXPECT_EQ(Played("button_sound"), 1u);
}

TEST_F(SoundingWindows, ScrollWindowsRustleOpenUnlessASwitchRunsOrTheyAreEmbedded)
{
    manager->OpenWindow(kWindowTournamentInfo, nullptr);
    EXPECT_EQ(Played("wrap_scroll"), 1u);
    Frames(60);
    // The information board's exit button closes it with the mechanical sound.
    SimulateClick(manager->FindWindow(kWindowTournamentInfo)->GetBackButton());
    EXPECT_EQ(Played("mech_movement"), 1u);
    Frames(60);

    manager->SwitchScreen(kScreenShop);
    ASSERT_TRUE(manager->_switching);
    manager->OpenWindow(kWindowTournamentInfo, nullptr);
    EXPECT_EQ(Played("wrap_scroll"), 1u);
    Frames(60);

    auto* embedded = new _QNBaseScrollWindow();
    embedded->_embedded = true;
    embedded->BuildUI();
    // The shop has replaced the menu by now, so the window joins the new screen and is not deleted
    // with the old one.
    manager->GetScreen()->AddSubview(embedded);
    embedded->Show();
    EXPECT_EQ(Played("wrap_scroll"), 1u);
}

TEST_F(SoundingWindows, ChangingTabsTurnsThePageAndPlaysTheTabSound)
{
    auto* window = new _QNBaseAlertWindow();
    window->_style = kAlertLarge;
    window->BuildUI();
    window->Show();
    for (int id : {1, 2})
    {
        window->AddTab(id, "test_checker.png");
        window->AddPage(id);
    }
    // Selecting a tab from code is silent too: the count checked below is still 0.
    window->SelectTab(1);
    Frames(60);
    SimulateClick(window->GetTab(1));  // the current tab: nothing
    EXPECT_EQ(Played("tab_sound"), 0u);
    SimulateClick(window->GetTab(2));
    EXPECT_EQ(Played("tab_sound"), 1u);
    EXPECT_EQ(window->GetCurrentTab(), 2);
    EXPECT_EQ(window->GetPage(2)->GetParent(), window->GetContent());
}

}  // namespace

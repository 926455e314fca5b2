/*
 * Drives the GUI manager from screen to screen and checks its state after a given number of 0.01 s
 * frames. The fake screens write their lifecycle events into the scene's log, and TakeLog empties
 * it as it reads, so an event is matched once. The first screen is built inside the call itself; a
 * later switch fades a cover in, swaps the screens under it and fades it out again. The tests
 * disturb that sequence with repeated, changed and impossible requests, and the last one compares
 * drawn frames with a stored picture.
 */
#include "QNGUITextBox.h"
#include "QNLoadingView.h"
#include "QNLog.h"
#include "QNTextureManager.h"
#include "ScreenScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

// A static member needs one definition in the whole program; a second one in another test file
// would break the link. The logging windows of WindowTest.cpp reach the scene's log through this
// pointer.
ScreenScene* ScreenScene::current = nullptr;

namespace {

using Switching = ScreenScene;

TEST_F(Switching, TheFirstSwitchBuildsAtOnceWithoutALoadingView)
{
    manager->Start();  // no resource manager: the packs are not there, so the launch screen
    EXPECT_EQ(TakeLog(), "launch:new, launch:build, launch:show, launch:shown");
    EXPECT_EQ(manager->_currentKind, kScreenLaunch);
    EXPECT_EQ(manager->_pendingKind, kScreenNone);
    EXPECT_FALSE(manager->_switching);
    EXPECT_EQ(manager->GetLoadingView(), nullptr);
    EXPECT_TRUE(OnLayer(kLayerScreen, manager->GetScreen()));
    EXPECT_EQ(manager->GetScreen()->GetWidth(), 240);
    // The clamp goes on and off again within the call, although no frame has run.
    EXPECT_EQ(root.clamps, (std::vector<bool>{true, false}));
    EXPECT_EQ(root.finishInits, 1);
}

TEST_F(Switching, LaterSwitchesCoverReplaceAndRevealOnTheClock)
{
    manager->Start();
    log.clear();
    manager->SwitchScreen(kScreenMenu);
    _QNLoadingView* cover = manager->GetLoadingView();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(OnLayer(kLayerOverlay, cover));
    EXPECT_FALSE(cover->GetPicture()->_visible);  // leaving the launch screen: a plain black cover
    ASSERT_EQ(cover->GetSubviewCount(), 2);
    EXPECT_FALSE(cover->GetSubview(1)->_visible);
    EXPECT_STREQ(static_cast<_QNGUITextBox*>(cover->GetSubview(1))->GetText(), "ScreenLoading");  // no tables loaded
    EXPECT_EQ(TakeLog(), "launch:leave");
    EXPECT_TRUE(root.Clamped());
    EXPECT_EQ(manager->_previousKind, kScreenLaunch);

    Frames(8);
    // After 8 of 15 frames the alpha is about 136; the tolerance of 34 allows for two frames
    // either way.
    EXPECT_NEAR(cover->GetAlpha(), 255 * 0.08f / 0.15f, 255 * 0.02f / 0.15f);  // fading in over 0.15 s
    Frames(7);
    EXPECT_EQ(manager->_currentKind, kScreenLaunch);  // 0.15 s: covered, not replaced yet
    EXPECT_EQ(Log(), "");
    Frames(2);
    // The old screen is deleted before the new one is created, so the two never exist together.
    // The number after "replace" is the kind coming in: 0 is the menu here, 4 the shop further
    // down.
    EXPECT_EQ(TakeLog(), "launch:replace 0, launch:delete, menu:new, menu:build, menu:show");
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
    EXPECT_TRUE(OnLayer(kLayerScreen, manager->GetScreen()));
    EXPECT_EQ(cover->_tag, 1);  // revealing
    EXPECT_EQ(root.finishInits, 2);

    Frames(4);
    EXPECT_FLOAT_EQ(cover->GetAlpha(), 255);  // the fade-out waits 0.05 s
    Frames(26);
    // 30 frames after the swap: 0.05 s of waiting, then 0.25 s of a 0.5 s fade, so about half is
    // left.
    EXPECT_NEAR(cover->GetAlpha(), 255 * 0.5f, 255 * 0.05f);
    EXPECT_TRUE(manager->_switching);
    EXPECT_TRUE(root.Clamped());
    Frames(26);
    EXPECT_EQ(TakeLog(), "menu:shown");
    EXPECT_FALSE(manager->_switching);
    EXPECT_FALSE(root.Clamped());
    EXPECT_EQ(cover->GetParent(), nullptr);  // kept for the next switch
    EXPECT_EQ(cover->_tag, 0);

    // The next switch reuses the cover, with its picture this time.
    manager->SwitchScreen(kScreenShop);
    EXPECT_EQ(manager->GetLoadingView(), cover);
    EXPECT_TRUE(cover->GetPicture()->_visible);
    // Asking again for the kind already pending changes nothing.
    manager->SwitchScreen(kScreenShop);
    // One second outlasts a whole switch (0.15 + 0.05 + 0.5 s). Had the repeated request started
    // over, the log would hold a second "menu:leave".
    Frames(100);
    EXPECT_EQ(TakeLog(), "menu:leave, menu:replace 4, menu:delete, shop:new, shop:build, shop:show, shop:shown");
}

TEST_F(Switching, RequestsWhileCoveringBuildOnlyTheLastOne)
{
    manager->Start();
    manager->SwitchScreen(kScreenMenu);
    // 0.05 s is still inside the 0.15 s fade-in, so nothing has been built yet and the pending
    // kind can simply be exchanged.
    Frames(5);
    manager->SwitchScreen(kScreenShop);
    Frames(100);
    EXPECT_EQ(manager->_currentKind, kScreenShop);
    // The log was not cleared after Start, so it is searched for the one entry that must be
    // missing instead of being compared whole.
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "menu:new"));
    EXPECT_EQ(log.back(), "shop:shown");
}

TEST_F(Switching, AScreenStillLoadingWhenAnotherIsAskedForIsNeverShown)
{
    // Holds back the board's ready report until SetReady is called, which keeps the switch waiting
    // with its cover opaque.
    notReady[kScreenBoard] = true;
    manager->Start();
    manager->SwitchScreen(kScreenBoard);
    Frames(30);
    auto* board = static_cast<FakeScreen*>(manager->GetScreen());
    ASSERT_EQ(board->Kind(), kScreenBoard);
    EXPECT_FALSE(OnLayer(kLayerScreen, board));  // waiting, under the cover
    EXPECT_FLOAT_EQ(manager->GetLoadingView()->GetAlpha(), 255);
    manager->SwitchScreen(kScreenShop);  // building: only the pending kind moves
    Frames(30);
    log.clear();
    board->SetReady();
    // The board gets "leave" where "show" would have come, because the shop is already pending
    // when it reports.
    EXPECT_EQ(TakeLog(), "board:leave");
    EXPECT_FALSE(OnLayer(kLayerScreen, board));
    // The cover is opaque already, so no new fade-in delays the swap. The board is deleted here
    // and its pointer must not be used afterwards.
    Frames(2);  // 0.01 s later
    EXPECT_EQ(TakeLog(), "board:replace 4, board:delete, shop:new, shop:build, shop:show");
    EXPECT_EQ(manager->_currentKind, kScreenShop);
}

TEST_F(Switching, AReadyScreenReportsOnceAndASwitchDuringTheRevealStartsOver)
{
    notReady[kScreenHelp] = true;
    manager->Start();
    manager->SwitchScreen(kScreenHelp);
    Frames(30);
    auto* help = static_cast<FakeScreen*>(manager->GetScreen());
    log.clear();
    help->SetReady();
    help->SetReady();
    EXPECT_EQ(TakeLog(), "help:show");
    // 0.2 s into the reveal: 0.05 s of waiting and 0.15 s of the 0.5 s fade leave an alpha of
    // about 178.
    Frames(20);  // revealing
    ASSERT_EQ(manager->GetLoadingView()->_tag, 1);
    const float shown = manager->GetLoadingView()->GetAlpha();
    manager->SwitchScreen(kScreenMenu);
    EXPECT_EQ(TakeLog(), "help:leave");
    EXPECT_TRUE(manager->_switching);
    Frames(2);
    // A fade-in restarted from zero has reached about 34 after 0.02 s, well below the 178 or so
    // before.
    EXPECT_LT(manager->GetLoadingView()->GetAlpha(), shown);  // covering again from transparent
    Frames(100);
    // The interrupted reveal never finished: help was never told it was shown.
    EXPECT_EQ(TakeLog(), "help:replace 0, help:delete, menu:new, menu:build, menu:show, menu:shown");
    EXPECT_FALSE(root.Clamped());
}

TEST_F(Switching, TheOldScreensTexturesGoWhenTheNewOneIsReadyButTheCoverKeepsItsPanda)
{
    withPicture[kScreenMenu] = true;
    manager->SwitchScreen(kScreenMenu);
    // Leaving the menu, not the launch screen, gives the cover its picture, which is what brings
    // the panda texture into the cache.
    manager->SwitchScreen(kScreenShop);
    ASSERT_TRUE(host.Textures().IsCached("test_checker.png"));
    ASSERT_TRUE(host.Textures().IsCached("loading_panda.png"));
    Frames(17);
    EXPECT_EQ(manager->_currentKind, kScreenShop);
    // 0.17 s is just past the swap: the menu's texture is gone while the cover is still revealing
    // the shop.
    EXPECT_FALSE(host.Textures().IsCached("test_checker.png"));
    EXPECT_TRUE(host.Textures().IsCached("loading_panda.png"));
    Frames(100);
    manager->SwitchScreen(kScreenMenu);  // the detached cover is shown again with its picture
    Frames(17);
    EXPECT_TRUE(host.Textures().IsCached("loading_panda.png"));
    EXPECT_NE(manager->GetLoadingView()->GetPicture()->GetTexture(), nullptr);
}

TEST_F(Switching, AKindThatCannotBeBuiltLeavesEverythingAsItIs)
{
    _QNLog::Instance().Clear();
    _QNGUIManager::SetScreenFactory(kScreenLaunch, nullptr);
    // With its factory set to null, the kind counts as one that cannot be built.
    manager->Start();  // asks for the launch screen, which nobody builds
    EXPECT_EQ(manager->GetScreen(), nullptr);
    EXPECT_EQ(manager->GetLoadingView(), nullptr);
    EXPECT_FALSE(root.Clamped());
    EXPECT_EQ(manager->_currentKind, kScreenNone);
    EXPECT_EQ(_QNLog::Instance().GetLineCount(), 0u);  // a start without screens is quiet
    // Still the first screen that can be built, so it appears at once and leaves no loading view
    // behind to confuse the check below.
    manager->SwitchScreen(kScreenMenu);
    _QNBaseScreen* menu = manager->GetScreen();
    _QNGUIManager::SetScreenFactory(kScreenHelp, nullptr);
    manager->SwitchScreen(kScreenHelp);
    manager->SwitchScreen(kScreenHelp);
    EXPECT_EQ(manager->GetScreen(), menu);
    EXPECT_EQ(manager->GetLoadingView(), nullptr);
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
    EXPECT_FALSE(manager->_switching);
    EXPECT_EQ(_QNLog::Instance().GetLineCount(), 1u);  // once per kind
    EXPECT_TRUE(_QNLog::Instance().Contains("No screen of kind 1"));
}

TEST_F(Switching, AKindOutsideTheScreenKindsIsFatal)
{
    // Each death test runs the call in a child process, so the manager here stays unchanged for
    // the next kind. The text is matched against the error output and has to follow the name of
    // the failing check.
    for (int kind : {-1, 5, 6, 8})
        EXPECT_DEATH(manager->SwitchScreen(kind), "IsScreenKind");
}

TEST_F(Switching, TimelineOfASwitch)
{
    manager->SwitchScreen(kScreenMenu);
    Frames(1);
    manager->SwitchScreen(kScreenShop);
    // Seconds after the second request: the start, two thirds of the fade-in, about where the
    // reveal begins and about where it ends.
    const float samples[] = {0.0f, 0.1f, 0.2f, 0.7f};
    const int count = static_cast<int>(std::size(samples));
    const int width = 240, height = 150;
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(width) * count * height * 4);
    int frames = 0;
    for (int sample = 0; sample < count; ++sample)
    {
        // Half a frame of slack keeps rounding from adding or losing a step: for 0.1, nine frames
        // give 0.095 and one more runs, ten give 0.105 and the loop stops.
        while (frames * 0.01f + 0.005f < samples[sample])
        {
            Frames(1);
            ++frames;
        }
        // Updates without letting time pass, so even the sample at 0.0 is updated before it is
        // drawn.
        gui->Update(0);
        host.Render().Clear(0, 0, 0, 1);
        gui->Draw();
        std::vector<std::uint8_t> frame = host.Pixels();
        // Copies the frame row by row into its column of the strip. Row 1 of sample 2 starts at
        // pixel 1 * 960 + 2 * 240 = 1440, which is byte 5760.
        for (int y = 0; y < height; ++y)
            std::copy_n(&frame[static_cast<std::size_t>(y) * width * 4], width * 4,
                        &strip[(static_cast<std::size_t>(y) * width * count + sample * width) * 4]);
    }
    EXPECT_TRUE(MatchesReference(strip, width * count, height, "Engine/Windows", "switch_timeline"));
}

}  // namespace

#include "CoreFixture.h"
#include "QNBaseScreen.h"
#include "QNBaseWindow.h"
#include "QNDoublingAlert.h"
#include "QNMessageAlertObject.h"
#include "QNNetworkPacket.h"
#include "QNEngineServices.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNIntent.h"

#include <gtest/gtest.h>

namespace {

// What the services looked like when the manager let go of what it owned at shutdown.
struct ShutdownState
{
    bool seen = false;
    bool animationsGone = false;
    bool guiAlive = false;
};
ShutdownState g_atManagerEnd;

void NoteShutdown(_QNIntent&)
{
    g_atManagerEnd = {true, g_QNGUIAnimationManager == nullptr, g_QNGUI != nullptr};
}

_QNBaseScreen* MakePlainScreen()
{
    return new _QNBaseScreen();
}

TEST_F(CoreTest, TheGUIManagerLivesBetweenTheAnimationManagerAndTheGUIRoot)
{
    ASSERT_NE(g_QNGUIManager, nullptr);
    // No screen is built yet: the manager stays idle, and frames are not held back.
    EXPECT_EQ(g_QNGUIManager->GetScreen(), nullptr);
    EXPECT_EQ(g_QNGUIManager->GetLoadingView(), nullptr);
    EXPECT_FALSE(core->IsClamped());

    // With screens, the start opens one on layer 0 at once.
    _QNGUIManager::SetScreenFactory(kScreenMenu, &MakePlainScreen);
    _QNGUIManager::SetScreenFactory(kScreenLaunch, &MakePlainScreen);
    core.reset();
    Start();
    ASSERT_NE(g_QNGUIManager->GetScreen(), nullptr);
    EXPECT_EQ(g_QNGUI->GetLayer(kLayerScreen)->GetSubview(0), g_QNGUIManager->GetScreen());
    EXPECT_FALSE(core->IsClamped());
    // A switch holds the frame step back until the new screen shows.
    g_QNGUIManager->SwitchScreen(g_QNGUIManager->_currentKind == kScreenMenu ? kScreenLaunch : kScreenMenu);
    EXPECT_TRUE(core->IsClamped());
    for (int i = 0; i < 60; ++i)
        core->Update(0.05f);
    EXPECT_FALSE(core->IsClamped());

    g_QNGUIManager->PostIntent(new _QNIntent(0x400003, &NoteShutdown));
    g_atManagerEnd = {};
    core.reset();
    _QNGUIManager::SetScreenFactory(kScreenMenu, nullptr);
    _QNGUIManager::SetScreenFactory(kScreenLaunch, nullptr);
    EXPECT_TRUE(g_atManagerEnd.seen);
    EXPECT_TRUE(g_atManagerEnd.animationsGone);
    EXPECT_TRUE(g_atManagerEnd.guiAlive);
    EXPECT_EQ(g_QNGUIManager, nullptr);
}

TEST_F(CoreTest, TheStartRegistersTheGamesDoublingAlertWithTheAlertQueue)
{
    // Forgotten, then registered again by a new root's start.
    _QNGUIManager::SetAlertViewFactory(kAlertDoubling, nullptr);
    core.reset();
    Start();
    auto* model = new _QNMessageAlertObject();
    model->SetText("Bob doubles");
    model->SetLeftButtonText("Decline")->SetRightButtonText("Accept");
    model->AddFlags(kAlertDoubling | kAlertUnique | kAlertSmallWindow);
    g_QNGUIManager->EnqueueAlert(model);
    EXPECT_NE(dynamic_cast<_QNDoublingAlert*>(g_QNGUIManager->GetAlert()), nullptr);
}

TEST_F(CoreTest, TheServerClientPostsIntentsToTheGUIManager)
{
    _QNEngineServices services;
    EXPECT_TRUE(services.HasGUIManager());
    services.PostIntent(0x4002);
    ASSERT_EQ(g_QNGUIManager->GetIntentCount(), 1u);  // no screen takes it yet
    EXPECT_EQ(g_QNGUIManager->GetIntent(0)->GetCode(), 0x4002u);
    EXPECT_EQ(services.GetCurrentScreenKind(), -1);
    services.SwitchScreen(5);  // not a screen kind: refused here, never fatal
    EXPECT_FALSE(services.IsWindowOpen(kWindowProfile));
    services.OpenWindow(kWindowProfile, std::make_unique<_QNNetworkPacket>(8));  // nobody builds it: deleted
    services.CloseWindow(kWindowProfile);
    core.reset();
    EXPECT_FALSE(services.HasGUIManager());
    services.PostIntent(0x4002);  // nobody to take it: nothing happens
}

}  // namespace

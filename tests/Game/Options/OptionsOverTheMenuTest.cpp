// The options window opened from the menu: the menu makes room for it and takes its state back
// when it closes.

#include "../Menus/MenuScene.h"

#include "QNGUIButton.h"
#include "QNKeyCode.h"
#include "QNMenuButtonSet.h"
#include "QNOptions.h"
#include "QNPlayButton.h"

namespace {

class OptionsOverTheMenu : public MenuScene
{
public:
    void SetUp() override
    {
        MenuScene::SetUp();
        _QNOptions::Register();
    }
    void TearDown() override
    {
        _QNBaseWindow::SetWindowFactory(kWindowOptions, nullptr);
        MenuScene::TearDown();
    }
};

TEST_F(OptionsOverTheMenu, TheMenuComesBackWhenTheWindowCloses)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    TapOn(menu->GetButtonSet()->GetSettingsButton());
    Wait(1.0f);
    auto* window = dynamic_cast<_QNOptions*>(manager->FindWindow(kWindowOptions));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kOptionsShown);
    EXPECT_NE(AwaitingMatchCallback, nullptr);
    EXPECT_FALSE(menu->GetPlayButton()->_visible);

    EXPECT_TRUE(window->OnKeyPress(kKeyClose));
    Wait(1.0f);
    EXPECT_EQ(manager->FindWindow(kWindowOptions), nullptr);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
    EXPECT_EQ(AwaitingMatchCallback, nullptr);
    EXPECT_TRUE(menu->GetPlayButton()->_visible);
    EXPECT_FLOAT_EQ(menu->GetPlayButton()->GetY(), 10.0f);
    EXPECT_FLOAT_EQ(menu->GetButtonSet()->GetY(), 0.0f);

    // Opened and closed again, it does the same: the menu leaves a new action each time.
    TapOn(menu->GetButtonSet()->GetSettingsButton());
    Wait(1.0f);
    ASSERT_NE(manager->FindWindow(kWindowOptions), nullptr);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kOptionsShown);
    EXPECT_TRUE(manager->FindWindow(kWindowOptions)->OnKeyPress(kKeyClose));
    Wait(1.0f);
    EXPECT_EQ(menu->GetState(), _QNMenuScreen::kMenu);
}

}  // namespace

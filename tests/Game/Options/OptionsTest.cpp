/*
 * Checks the options window from control to stored file: which rows it shows, how sliders, check
 * boxes and layout buttons change the global config, which bus events follow and when the file is
 * written. Tests set the config fields before opening the window, act on its controls, then
 * compare the config, the counters in posts or the bytes on disk. One last test compares the drawn
 * tab with a reference picture.
 */
#include "OptionsScene.h"

#include <gtest/gtest.h>

namespace {

// The same window on a 1024 by 768 tablet, for the row that depends on the screen width.
struct OptionsOnATablet : OptionsWindow
{
    OptionsOnATablet() : OptionsWindow(1024, 768, true) {}
};

}  // namespace


TEST_F(OptionsWindow, SignedOutOnlyTheGeneralTabWithItsRowsAndTheShownHookPostsEventZero)
{
    _QNOptions* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->GetTab(_QNOptions::kTabGeneral), nullptr);
    EXPECT_EQ(window->GetTab(_QNOptions::kTabAccount), nullptr);
    EXPECT_EQ(window->GetCurrentTab(), _QNOptions::kTabGeneral);
    EXPECT_FALSE(window->GetCloseButton()->_visible);
    // Opening alone posts the event once; SetUp subscribed its counter before the window existed.
    EXPECT_EQ(posts[kEventOptionsChanged].count, 1);
    // The loop relies on the tags from the sound slider to the language button being consecutive,
    // the layout row among them. A tag added between the two is then expected in the window as
    // well.
    for (int tag = _QNOptions::kSoundSlider; tag <= _QNOptions::kLanguageButton; ++tag)
        EXPECT_NE(window->FindControl(tag), nullptr) << tag;
}

TEST_F(OptionsOnATablet, WithoutRoomForSidePanelsTheLayoutRowIsAbsent)
{
    // 1024 - 1028 leaves no room for the tablet's 270 points of panels.
    EXPECT_FALSE(_QNOptions::HasRoomForSidePanels());
    _QNOptions* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->FindControl(_QNOptions::kLayoutButtons), nullptr);
    EXPECT_NE(window->FindControl(_QNOptions::kLanguageButton), nullptr);
}

TEST_F(OptionsWindow, DraggingASliderStoresTruncatedPercentsAndPostsEveryChange)
{
    _QNOptions* window = Open();
    auto* sound = dynamic_cast<_QNGUISlider*>(window->FindControl(_QNOptions::kSoundSlider));
    auto* music = dynamic_cast<_QNGUISlider*>(window->FindControl(_QNOptions::kMusicSlider));
    ASSERT_TRUE(sound && music);
    EXPECT_FLOAT_EQ(sound->_value, 1.0f);  // the stored 100

    const float* b = sound->GetBounds();
    // The drag starts 30 inside the right edge and moves left by the full width, so it ends 30
    // beyond the left edge. A slider from 100 to 300 is dragged from 270 to 70, and the value has
    // to stop at 0 rather than go below it.
    Drag(b[2] - 30, MidY(sound), -(b[2] - b[0]), 0, 10);
    Touch(kTouchEnded);
    Frame();
    EXPECT_EQ(g_QNConfig->_soundVolume, 0);
    EXPECT_GE(posts[kEventVolumesChanged].count, 5);
    EXPECT_EQ(g_QNConfig->_musicVolume, 100);

    // Every step stores its own percent, the boundary one included.
    for (int percent : {29, 57, 100, 0})
    {
        // Some hundredths have no exact float. 0.29f lies slightly under 0.29, so cutting off its
        // exact product with 100 would give 28 instead of 29.
        music->_value = static_cast<float>(percent) / 100.0f;
        // The value was written straight into the field, so the callback a drag would cause is
        // invoked by hand.
        music->_changeCallback->Invoke(music);
        EXPECT_EQ(g_QNConfig->_musicVolume, percent);
    }
}

TEST_F(OptionsWindow, CheckBoxesToggleTheirOptionsAndTheWoodenBoardTellsTheBus)
{
    // Set before opening, because the boxes take their first state from the config.
    g_QNConfig->_chatNotification = true;
    g_QNConfig->_autoLogin = true;
    g_QNConfig->_woodenBoardByDefault = false;
    _QNOptions* window = Open();
    const struct
    {
        int tag;
        bool* option;
    } rows[] = {
        {_QNOptions::kChatNotificationBox, &g_QNConfig->_chatNotification},
        {_QNOptions::kAutoLoginBox, &g_QNConfig->_autoLogin},
        {_QNOptions::kWoodenBoardBox, &g_QNConfig->_woodenBoardByDefault},
    };
    for (const auto& row : rows)
    {
        auto* box = dynamic_cast<_QNCheckBox*>(window->FindControl(row.tag));
        ASSERT_NE(box, nullptr) << row.tag;
        // Copied before the tap, since the row points at the live option that the tap changes.
        const bool before = *row.option;
        EXPECT_EQ(box->IsChecked(), before) << row.tag;
        TapOn(box);
        EXPECT_EQ(*row.option, !before) << row.tag;
        EXPECT_EQ(box->IsChecked(), !before) << row.tag;
    }
    // Three boxes were tapped but one post is expected: the other two options do not raise this
    // event.
    EXPECT_EQ(posts[kEventWoodenBoardToggled].count, 1);
}

TEST_F(OptionsWindow, ALayoutTapStoresItsModeAndLightsItsPictureTheCurrentOneChangesNothing)
{
    g_QNConfig->_uiMode = 1;
    _QNOptions* window = Open();
    _QNGUIComponent* buttons = window->FindControl(_QNOptions::kLayoutButtons);
    ASSERT_NE(buttons, nullptr);
    window->GetGeneralBox()->ScrollToBottom();  // the row lies below the fold
    Frame();
    // The image is looked up anew at each call, so the name is the one shown after the latest tap.
    // A missing button gives an empty string, which fails the comparison instead of crashing.
    auto picture = [&](int tag) {
        auto* image = dynamic_cast<_QNGUIImage*>(buttons->FindSubviewByTag(tag));
        return image ? image->GetImageName() : std::string();
    };
    EXPECT_EQ(picture(1), "button_ui_set3_on.png");
    EXPECT_EQ(picture(0), "button_ui_set2_off.png");
    EXPECT_EQ(picture(2), "button_ui_set3_off.png");

    TapOn(buttons->FindSubviewByTag(2));
    EXPECT_EQ(g_QNConfig->_uiMode, 2);
    EXPECT_EQ(picture(1), "button_ui_set3_off.png");
    EXPECT_EQ(picture(2), "button_ui_set3_on.png");
    // A second tap on the mode already chosen must neither switch it off nor move on to another.
    TapOn(buttons->FindSubviewByTag(2));
    EXPECT_EQ(g_QNConfig->_uiMode, 2);
    TapOn(buttons->FindSubviewByTag(0));
    EXPECT_EQ(g_QNConfig->_uiMode, 0);
    EXPECT_EQ(picture(0), "button_ui_set2_on.png");
}

TEST_F(OptionsWindow, TheFileIsWrittenWhenTheWindowHasClosedAndHoldsTheNewChoices)
{
    // Each starting value differs from the one expected at the end, so a choice that was not saved
    // cannot pass by chance: sign-in goes from true to false, the board from false to true, the
    // layout from 1 to 2.
    g_QNConfig->_autoLogin = true;
    g_QNConfig->_woodenBoardByDefault = false;
    g_QNConfig->_uiMode = 1;
    _QNOptions* window = Open();
    const float* b = window->FindControl(_QNOptions::kSoundSlider)->GetBounds();
    Drag(b[2] - 30, MidY(window->FindControl(_QNOptions::kSoundSlider)), -(b[2] - b[0]), 0, 5);
    Touch(kTouchEnded);
    Frame();
    TapOn(window->FindControl(_QNOptions::kAutoLoginBox));
    TapOn(window->FindControl(_QNOptions::kWoodenBoardBox));
    window->GetGeneralBox()->ScrollToBottom();
    Frame();
    TapOn(window->FindControl(_QNOptions::kLayoutButtons)->FindSubviewByTag(2));
    EXPECT_FALSE(fs::exists(dataDir / _QNConfig::kFileName));  // nothing is written while it is open

    Close();
    const std::vector<unsigned char> bytes = ConfigBytes();
    // An assertion that stops the test, because the bytes below are read by fixed offsets up to
    // 114.
    ASSERT_GT(bytes.size(), 130u);
    EXPECT_EQ(bytes[114], 0);  // sound volume
    EXPECT_EQ(bytes[27], 1);   // wooden board
    EXPECT_EQ(bytes[43], 0);   // automatic sign-in
    EXPECT_EQ(bytes[17], 2);   // in-game layout

    // A fresh config reads the saved file as it is constructed, which proves that the bytes can be
    // read back and not just written.
    _QNConfig reloaded;
    EXPECT_EQ(reloaded._soundVolume, 0);
    EXPECT_TRUE(reloaded._woodenBoardByDefault);
    EXPECT_FALSE(reloaded._autoLogin);
    EXPECT_EQ(reloaded._uiMode, 2);
}

TEST_F(OptionsWindow, TheGeneralTabAsDrawn)
{
    // What the tab draws depends on these values, so they are fixed to match the reference
    // picture.
    g_QNConfig->_soundVolume = 40;
    g_QNConfig->_musicVolume = 100;
    g_QNConfig->_woodenBoardByDefault = true;
    g_QNConfig->_uiMode = 1;
    g_QNConfig->SetLanguage(0);
    // If the table did not load, the picture would differ for a reason that has nothing to do with
    // the window; this stops the test first.
    ASSERT_STREQ(g_QNLocalization->GetText("SoundChange"), "Sound");
    ASSERT_NE(Open(), nullptr);
    Frame();
    EXPECT_TRUE(MatchesReference(host->Pixels(), screen[0], screen[1], "Game/Options", "options_phone"));
    EXPECT_TRUE(Reads());
}

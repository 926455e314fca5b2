/*
 * Checks two choices in the options window: the sound preview of the volume sliders and the
 * language popover. The sound tests count how often samples were played, and the language tests
 * replace the engine restart with a counter, so that a choice can be followed to its end inside
 * the test. The language fixture starts from language 0 with the window open and scrolled down to
 * the language button.
 */
#include "OptionsScene.h"
#include "QNCommunicationChannel.h"
#include "QNCommunicationManager.h"
#include "QNGame.h"
#include "QNPopover.h"

#include <gtest/gtest.h>

namespace {

// Global because the restart hook is a plain function without an object; SetUp sets it back to 0
// for each test.
int g_restarts = 0;
void CountRestart()
{
    ++g_restarts;
}

// The phone window with the sound manager playing into OpenAL's null output.
struct SoundingOptions : OptionsWindow
{
    // Set in the constructor so that it is in place before SetUp runs.
    SoundingOptions() { withSounds = true; }
};

// The language button and its popover; the restart is counted instead of done.
struct LanguageChoice : OptionsWindow
{
    void SetUp() override
    {
        OptionsWindow::SetUp();
        g_restarts = 0;
        _QNOptions::SetRestartHook(&CountRestart);
        g_QNConfig->SetLanguage(0);
        window = Open();
        ASSERT_NE(window, nullptr);
        window->GetGeneralBox()->ScrollToBottom();
        Frame();
        button = window->FindControl(_QNOptions::kLanguageButton);
        ASSERT_NE(button, nullptr);
    }
    void TearDown() override
    {
        _QNOptions::SetRestartHook(nullptr);
        // Frees the game that one test creates; in the others the pointer is null and delete does
        // nothing.
        delete g_QNGame;
        g_QNGame = nullptr;
        OptionsWindow::TearDown();
    }
    // Finds a choice by its picture, "ru" by button_language_ru.png. It searches the open popover,
    // so the language button has to be tapped first.
    _QNGUIButton* Choice(const char* code)
    {
        return FindButton(manager->GetPopover(), std::string("button_language_") + code + ".png");
    }

    _QNOptions* window = nullptr;
    _QNGUIComponent* button = nullptr;
};

}  // namespace

TEST_F(SoundingOptions, TheSoundPreviewPlaysOnceAtTheReleaseNotWhileDragging)
{
    // Without the loaded sample the zero counts below would prove nothing.
    ASSERT_NE(g_QNSoundManager->Find("checker_move_3"), nullptr);
    _QNOptions* window = Open();
    _QNGUIComponent* sound = window->FindControl(_QNOptions::kSoundSlider);
    const float* b = sound->GetBounds();
    const int before = posts[kEventVolumesChanged].count;
    // The drag leaves the finger down. The volume is announced along the way, but the preview
    // waits for the separate release below.
    Drag(b[0] + 40, MidY(sound), 100, 0, 8);
    EXPECT_GT(posts[kEventVolumesChanged].count, before + 3);
    EXPECT_EQ(Played("checker_move_3"), 0u);
    EXPECT_EQ(Played("dice_pair_3"), 0u);
    Touch(kTouchEnded);
    EXPECT_EQ(Played("checker_move_3"), 1u);
    EXPECT_EQ(Played("dice_pair_3"), 1u);

    // The music slider plays no preview.
    _QNGUIComponent* music = window->FindControl(_QNOptions::kMusicSlider);
    Drag(music->GetBounds()[0] + 40, MidY(music), 60, 0, 4);
    Touch(kTouchEnded);
    // Still the one play from the sound slider; a preview here would make it 2.
    EXPECT_EQ(Played("checker_move_3"), 1u);
}

TEST_F(LanguageChoice, TheCurrentLanguageOnlyHidesThePopover)
{
    TapOn(button);
    ASSERT_NE(manager->GetPopover(), nullptr);
    _QNGUIButton* english = Choice("en");
    ASSERT_NE(english, nullptr);
    for (const char* code : {"ru", "de", "tr", "pt"})
        EXPECT_NE(Choice(code), nullptr) << code;
    TapOn(english);
    Frames(30);
    EXPECT_EQ(manager->GetPopover(), nullptr);
    EXPECT_EQ(g_QNConfig->GetLanguage(), 0);
    EXPECT_EQ(g_restarts, 0);
}

TEST_F(LanguageChoice, AnotherLanguageEmptiesTheNewsChannel)
{
    _QNCommunicationManager chat;
    g_QNCommunicationManager = &chat;
    chat.GetNewsChannel()->AddNewsUnit(1, 0, "old language", 1700000000, 0);
    TapOn(button);
    // First the current language, which must leave the news alone, so the emptied channel below is
    // due to the change.
    TapOn(Choice("en"));
    Frames(30);
    EXPECT_EQ(chat.GetNewsChannel()->GetUnits().size(), 1u);
    TapOn(button);
    TapOn(Choice("ru"));
    EXPECT_TRUE(chat.GetNewsChannel()->GetUnits().empty());
    // The manager is a local object, so the global pointer must not outlive it.
    g_QNCommunicationManager = nullptr;
}

TEST_F(LanguageChoice, AnotherLanguageIsStoredAndRestartsTheEngine)
{
    TapOn(button);
    _QNGUIButton* russian = Choice("ru");
    ASSERT_NE(russian, nullptr);
    TapOn(russian);
    // No frames run after the tap: storing the language and asking for the restart both happen
    // within it.
    EXPECT_EQ(g_QNConfig->GetLanguage(), 1);
    EXPECT_EQ(g_restarts, 1);
}

TEST_F(LanguageChoice, DuringAGameTheButtonOnlyToasts)
{
    // An existing game object is enough to count as being in a game; TearDown deletes it.
    g_QNGame = new _QNGame();
    TapOn(button);
    EXPECT_EQ(manager->GetPopover(), nullptr);
    ASSERT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_STREQ(manager->GetToasts()[0]->GetText(), "Not available during a game");
    TapOn(button);  // unique: still one
    Frames(40);
    EXPECT_EQ(manager->GetToasts().size(), 1u);
    EXPECT_EQ(g_restarts, 0);
}

TEST_F(LanguageChoice, TheLanguagesAsDrawn)
{
    TapOn(button);
    Frames(40);
    EXPECT_TRUE(MatchesReference(host->Pixels(), screen[0], screen[1], "Game/Options", "options_languages"));
    EXPECT_TRUE(Reads());
}

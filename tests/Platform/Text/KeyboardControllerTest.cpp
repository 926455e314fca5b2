/*
 * Drives the on-screen keyboard controller through direct calls and made-up SDL events, and checks
 * the text, cursor and key codes it reports. The fixture registers three callbacks that append to
 * vectors, so a test compares what was sent as well as what the controller holds. Cursor indexes
 * count from the end of the text, which makes 0 the last position. Hiding finishes in a later main
 * loop turn, so those tests run the loop by hand.
 */
#include "DeviceClass.h"
#include "KeyboardController.h"
#include "MainLoop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The controller with its reports recorded: texts (null as nullopt) and key codes.
struct Keyboard : ::testing::Test
{
    std::vector<std::optional<std::string>> texts;
    std::vector<int> keys;
    std::vector<int> cursors;
    KeyboardController* k = nullptr;

    void SetUp() override
    {
        // The callbacks capture this fixture, so TearDown must replace them before the fixture is
        // destroyed.
        KeyboardController::SetReceiver({[this](const char* text) {
                                             // A std::string cannot be built from a null pointer,
                                             // and null has to stay distinct from an empty text.
                                             texts.push_back(text ? std::optional<std::string>(text) : std::nullopt);
                                         },
                                         [this](int code) { keys.push_back(code); },
                                         [this](int index) { cursors.push_back(index); }});
        k = KeyboardController::sharedInstance();
    }
    void TearDown() override
    {
        KeyboardController::dispose();
        KeyboardController::SetReceiver({});
        // The docked height and KeyboardHeight are not members of the disposed object, so they are
        // put back by hand for the next test.
        KeyboardController::SetDockedHeightForTests(0);
        KeyboardHeight = -1.0f;
        MainLoop::dispose();
    }
    void Show(const char* text, int limit = 9999, int index = 0, int inputType = 0)
    {
        k->showKeyboard(limit, text, index, inputType, 2, 0, 0);
    }
    static SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event Typed(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // snprintf cuts a text longer than SDL's fixed event buffer and still ends it with a zero.
        std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
        return e;
    }
};

// An edit is judged by the length it would leave: replacing one of five characters gives 5 - 1 + 1
// = 5 and passes. The range 4 + 2 = 6 runs past a text of five and is refused.
TEST_F(Keyboard, TheLimitCountsCharactersNotBytes)
{
    Show("abcd", 5);
    EXPECT_TRUE(k->typeText("e"));
    EXPECT_FALSE(k->typeText("f"));  // a sixth character
    EXPECT_EQ(k->text(), "abcde");
    EXPECT_TRUE(k->changeCharacters(4, 1, "x"));  // five for five
    EXPECT_EQ(k->text(), "abcdx");
    EXPECT_FALSE(k->changeCharacters(4, 2, "y"));  // past the end
    ASSERT_TRUE(k->backspace());
    // A thumbs-up with a skin tone is one character of several code units.
    EXPECT_TRUE(k->typeText("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"));
    EXPECT_EQ(KeyboardController::CharacterCount(k->text()), 5);
    EXPECT_FALSE(k->typeText("z"));
    // Four edits succeeded: "e", "x", the backspace and the emoji. The refused ones reported
    // nothing.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(*texts.back(), "abcd\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
}

TEST_F(Keyboard, EditingKeysWorkAtTheCursorCountedFromTheEnd)
{
    Show("abcd", 9999, 2);  // the cursor after "ab"
    k->handleEvent(Typed("X"));
    EXPECT_EQ(k->text(), "abXcd");
    // Two characters still follow the cursor after the insertion, so the index is unchanged.
    EXPECT_EQ(k->index(), 2);
    k->handleEvent(Key(SDLK_LEFT));
    // Left moved the cursor between "b" and "X", so backspace takes "b" and the delete below takes
    // "X".
    k->handleEvent(Key(SDLK_BACKSPACE));
    EXPECT_EQ(k->text(), "aXcd");
    k->handleEvent(Key(SDLK_DELETE));
    EXPECT_EQ(k->text(), "acd");
    k->handleEvent(Key(SDLK_HOME));
    k->handleEvent(Typed(">"));
    k->handleEvent(Key(SDLK_END));
    k->handleEvent(Typed("<"));
    k->handleEvent(Key(SDLK_RIGHT));  // at the end already
    EXPECT_EQ(k->text(), ">acd<");
    // An index past the text puts the cursor at the end.
    Show("ab", 9999, 7);
    EXPECT_EQ(k->index(), 0);
}

TEST_F(Keyboard, ClearingSendsNullAndReturnIsKey3)
{
    Show("a");
    EXPECT_TRUE(k->backspace());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0].has_value());
    EXPECT_FALSE(k->backspace());  // nothing before the cursor
    // Showing the keyboard has already recorded key 1.
    keys.clear();
    EXPECT_TRUE(k->handleEvent(Key(SDLK_RETURN)));
    EXPECT_EQ(keys, std::vector<int>{3});
    EXPECT_FALSE(k->handleEvent(Key(SDLK_ESCAPE)));  // the view's close key, not the field's
}

TEST_F(Keyboard, ShowSendsKey1OnceAndHideKey2OnTheNextLoopTurn)
{
    Show("");
    Show("again");
    EXPECT_EQ(keys, std::vector<int>{1});
    EXPECT_EQ(KeyboardHeight, 0.0f);  // undocked: it covers nothing
    k->hideKeyboard();
    EXPECT_TRUE(k->isKeyboardVisible());
    MainLoop::sharedInstance()->RunOnce(0);
    EXPECT_EQ(keys, (std::vector<int>{1, 2}));
    EXPECT_FALSE(k->handleEvent(Typed("x")));  // hidden: typing reaches nothing
    EXPECT_TRUE(texts.empty());
}

TEST_F(Keyboard, ADockedKeyboardReportsItsHeightAndKeepsItAfterHiding)
{
    KeyboardController::SetDockedHeightForTests(216);
    Show("");
    EXPECT_EQ(GetKeyboardHeight(), 216);
    KeyboardController::SetDockedHeightForTests(230);
    Show("");  // a new height while shown: key 1 again
    // The second show reports again because the height went from 216 to 230.
    EXPECT_EQ(keys, (std::vector<int>{1, 1}));
    k->hideKeyboard();
    MainLoop::sharedInstance()->RunOnce(0);
    EXPECT_EQ(GetKeyboardHeight(), 230);
}

TEST_F(Keyboard, InputType2TakesDigitsOnlyAndOtherSettingsAreKept)
{
    k->showKeyboard(10, "", 0, 2, 3, 1, 2);
    EXPECT_FALSE(k->typeText("abc"));
    // The letter and the line break are dropped and the digits kept, while "abc" leaves nothing to
    // insert and returns false.
    EXPECT_TRUE(k->paste("1a2\n3"));
    EXPECT_EQ(k->text(), "123");
    EXPECT_EQ(k->capitalizationType(), 3);
    EXPECT_EQ(k->predictionType(), 1);
    EXPECT_EQ(k->returnType(), 2);
}

TEST_F(Keyboard, ArrowsReportTheCursorSoTheDrawnBarFollows)
{
    Show("abc");
    for (SDL_Keycode key : {SDLK_LEFT, SDLK_LEFT, SDLK_RIGHT, SDLK_HOME, SDLK_END, SDLK_RIGHT})
        EXPECT_TRUE(k->handleEvent(Key(key)));
    // From 0 in "abc", two lefts give 1 and 2, right gives 1, home 3 and end 0. The last right
    // cannot move but still reports 0.
    EXPECT_EQ(cursors, (std::vector<int>{1, 2, 1, 3, 0, 0}));
    EXPECT_TRUE(texts.empty()) << "no text changed";
}

}  // namespace

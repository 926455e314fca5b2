/*
 * Checks how SDL keys map to engine key codes: unlisted keys give 0, and so do the game's keys
 * held with Ctrl, Alt or the GUI modifier, while Shift leaves C unchanged.
 */
#include "AppDelegate.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(DesktopKeys, TheGamesKeysAndNothingElse)
{
    struct Case
    {
        int key, modifiers, code;
    } cases[] = {
        {SDLK_ESCAPE, 0, 33}, {SDLK_RETURN, 0, 3},        {SDLK_KP_ENTER, 0, 3},      {SDLK_LEFT, 0, 9},
        {SDLK_RIGHT, 0, 10},  {SDLK_c, 0, 15},            {SDLK_c, KMOD_LSHIFT, 15},  {SDLK_c, KMOD_LCTRL, 0},
        {SDLK_RETURN, KMOD_LALT, 0}, {SDLK_LEFT, KMOD_LGUI, 0}, {SDLK_a, 0, 0}, {SDLK_UP, 0, 0},
        {SDLK_F5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::EngineKeyCode(c.key, c.modifiers), c.code) << c.key << " " << c.modifiers;
}

// The profile window drawn headless as a player reaches it, compared with references looked at by
// eye; every text reads on what is behind it.

#include "FriendsScene.h"

#include "EnglishTexts.h"
#include "Legibility.h"
#include "QNGUIEditBox.h"
#include "QNPlatformClock.h"
#include "QNPlayerStandard.h"
#include "QNTextInput.h"

namespace {

// Checks the profile window alone, for another player and for the account's own rename, on both
// screen sizes. SetUp brings up the menu before a profile is opened, because the own profile can
// be edited just there. A script then sends packet 22, moves through the window by taps and typed
// names, and compares a picture after each step. The device name is fixed by the constructor and
// picks the references.
class ProfileRender : public FriendsScene
{
public:
    explicit ProfileRender(bool tablet) : FriendsScene(tablet), _device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        FriendsScene::SetUp();
        SetTextLookup(&LookupEnglish);
        Me().SetChatExempt(0);
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
    }

    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Friends", name + "_" + _device, 8, 400);
        // A picture that differs ends the check with its own message, so legibility is measured on
        // a picture known to match.
        if (!picture)
            return picture;
        return AllLegible(MeasureTextContrast(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); }));
    }

    void DrawForeign()
    {
        ProfileState state;
        state.relation = 1;
        state.joined = PlatformWallClock() - 40 * 86400;
        // Points above zero add the tournament row; with four zeros the window has no such row.
        state.points[1] = 5;
        state.points[3] = 2;
        _QNProfile* window = OpenProfile(state);
        ASSERT_NE(window, nullptr);
        Run(1.0);
        EXPECT_TRUE(Shows("profile_foreign"));
        ui.TapOn(window->GetPlate()->GetTouchArea());
        Run(1.0);
        EXPECT_TRUE(Shows("profile_large_photo"));
    }

    void DrawOwn()
    {
        ProfileState state;
        state.id = 4242;
        state.name = "Player";
        state.colour = 3;
        // Less than 60 minutes, so the game time row reads "< 1 hour" and not a count.
        state.minutes = 30;
        state.joined = PlatformWallClock() - 86400;
        _QNProfile* window = OpenProfile(state);
        ASSERT_NE(window, nullptr);
        Run(1.0);
        EXPECT_TRUE(Shows("profile_own"));
        ui.TapOn(window->GetChangeNameButton());
        Run(1.0);
        const std::pair<const char*, const char*> statuses[] = {
            {"a", "too_short"}, {"ab@", "forbidden"}, {"abcdefghijklmnop", "max_length"}};
        for (const auto& [text, name] : statuses)
        {
            window->GetNameInput()->GetEditBox()->SetText(text);
            // Shorter than the pause before the server is asked, so the pictures show the local
            // check's own status.
            Run(0.2);
            EXPECT_TRUE(Shows(std::string("rename_") + name)) << name;
        }
        window->GetNameInput()->GetEditBox()->SetText("Vera");
        Run(0.7);
        SendSequenced(167, RecordBody().Bool(true));
        Run(0.3);
        EXPECT_TRUE(Shows("rename_available"));
        window->GetNameInput()->GetEditBox()->SetText("Oleg");
        // The new name needs its own question first: the answer below counts for the text that was
        // last asked about.
        Run(0.7);
        SendSequenced(167, RecordBody().Bool(false));
        Run(0.3);
        EXPECT_TRUE(Shows("rename_exists"));
        ui.TapOn(window->GetColourButton());
        Run(1.0);
        EXPECT_TRUE(Shows("rename_colours"));
    }

private:
    // Set from the same flag that goes to the base, and used by this class's Shows, which hides
    // the one in FriendsScene that goes by the screen width.
    std::string _device;
};

class ProfilePhone : public ProfileRender
{
public:
    ProfilePhone() : ProfileRender(false) {}
};

class ProfileTablet : public ProfileRender
{
public:
    ProfileTablet() : ProfileRender(true) {}
};

TEST_F(ProfilePhone, AnotherPlayersProfile) { DrawForeign(); }
TEST_F(ProfileTablet, AnotherPlayersProfile) { DrawForeign(); }
TEST_F(ProfilePhone, TheOwnProfileAndItsRename) { DrawOwn(); }
TEST_F(ProfileTablet, TheOwnProfileAndItsRename) { DrawOwn(); }

}  // namespace

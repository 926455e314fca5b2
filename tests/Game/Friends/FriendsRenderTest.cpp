// The friends page and the profile window drawn headless as a player reaches them, compared with
// references looked at by eye; every text reads on what is behind it.

#include "FriendsScene.h"

#include "EnglishTexts.h"
#include "QNGUIEditBox.h"
#include "QNPlatformClock.h"
#include "QNPlayerStandard.h"
#include "QNTextInput.h"

namespace {

// Walks the friends page and the profile window through fixed scripts and checks a picture at each
// stop. The scripts are methods of the shared fixture, and the two subclasses differ just in the
// tablet flag they pass down, so each script runs once per device against that device's
// references. The steps of a script build on one another: a picture shows what the taps, typed
// texts and packets before it have left. Server answers are sent by hand, and Run gives the scene
// the frames to take them in.
class FriendsRender : public FriendsScene
{
public:
    explicit FriendsRender(bool tablet) : FriendsScene(tablet) {}

    void SetUp() override
    {
        FriendsScene::SetUp();
        SetTextLookup(&LookupEnglish);
        // A friend left over in the account would put a row of its own into the friends_empty
        // picture.
        Me().RemoveFriend(55);
    }

    void DrawPage()
    {
        _QNFriendsLobbyPage* page = OpenFriendsPage();
        ASSERT_NE(page, nullptr);
        SendFriends({});
        Run(1.0);
        EXPECT_TRUE(Shows("friends_empty"));
        AddFriend(1, "bob");
        AddFriend(2, "Alice");
        AddFriend(3, "carl");
        // AddFriend goes straight to the account without a packet, so one event, for the last
        // friend added, tells the open page about the change.
        g_QNEventBus->Post(kEventFriendChanged, Me().FindFriend(3));
        SendFriends({{1, "bob", "", 1, false, 0}, {2, "Alice", "", 6, false, 0}, {3, "carl", "", 3, true, 17}});
        Run(1.0);
        // Scrolled down as far as it goes, so that the invitation block is whole on phones.
        page->GetTable()->ScrollToBottom();
        Run(1.0);
        EXPECT_TRUE(Shows("friends_three"));
    }

    void ShowMenu()
    {
        // With 0 the viewer is not privileged, so another player's label shows the relation
        // instead of the id.
        Me().SetChatExempt(0);
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
    }

    void DrawForeign()
    {
        ShowMenu();
        ProfileState state;
        state.relation = 1;
        // Counted back from the clock, so the day count in the picture does not grow with the date
        // of the run.
        state.joined = PlatformWallClock() - 40 * 86400;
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
        ShowMenu();
        ProfileState state;
        state.id = 4242;
        state.name = "Player";
        state.colour = 3;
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
            Run(0.2);
            EXPECT_TRUE(Shows(std::string("rename_") + name)) << name;
        }
        window->GetNameInput()->GetEditBox()->SetText("Vera");
        // Outlasts the pause after typing, so the question for this text is already out; an answer
        // that came during the pause would be dropped as belonging to the older text.
        Run(0.7);
        SendSequenced(167, RecordBody().Bool(true));
        Run(0.3);
        EXPECT_TRUE(Shows("rename_available"));
        window->GetNameInput()->GetEditBox()->SetText("Oleg");
        Run(0.7);
        SendSequenced(167, RecordBody().Bool(false));
        Run(0.3);
        EXPECT_TRUE(Shows("rename_exists"));
        ui.TapOn(window->GetColourButton());
        Run(1.0);
        EXPECT_TRUE(Shows("rename_colours"));
    }

};

class PhoneRender : public FriendsRender
{
public:
    PhoneRender() : FriendsRender(false) {}
};

class TabletRender : public FriendsRender
{
public:
    TabletRender() : FriendsRender(true) {}
};

TEST_F(PhoneRender, TheFriendsPage) { DrawPage(); }
TEST_F(TabletRender, TheFriendsPage) { DrawPage(); }
TEST_F(PhoneRender, AnotherPlayersProfile) { DrawForeign(); }
TEST_F(TabletRender, AnotherPlayersProfile) { DrawForeign(); }
TEST_F(PhoneRender, TheOwnProfileAndItsRename) { DrawOwn(); }
TEST_F(TabletRender, TheOwnProfileAndItsRename) { DrawOwn(); }

}  // namespace

// The friends page drawn headless as a player reaches it, compared with references looked at by
// eye; every text reads on what is behind it.

#include "FriendsScene.h"

#include "EnglishTexts.h"
#include "Legibility.h"

namespace {

class FriendsRender : public FriendsScene
{
public:
    explicit FriendsRender(bool tablet) : FriendsScene(tablet), _device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        FriendsScene::SetUp();
        SetTextLookup(&LookupEnglish);
        Me().RemoveFriend(55);
    }

    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Friends", name + "_" + _device, 8, 400);
        if (!picture)
            return picture;
        return AllLegible(MeasureTextContrast(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); }));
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
        g_QNEventBus->Post(kEventFriendChanged, Me().FindFriend(3));
        SendFriends({{1, "bob", "", 1, false, 0}, {2, "Alice", "", 6, false, 0}, {3, "carl", "", 3, true, 17}});
        Run(1.0);
        // Scrolled down as far as it goes, so that the invitation block is whole on phones.
        page->GetTable()->ScrollToBottom();
        Run(1.0);
        EXPECT_TRUE(Shows("friends_three"));
    }

private:
    std::string _device;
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

}  // namespace

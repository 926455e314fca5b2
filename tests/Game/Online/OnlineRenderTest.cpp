/*
 * Draws the quick game page, the settings, the waiting window and the friendly match window, and
 * compares each drawing with a stored reference. The phone and tablet fixtures differ in the flag
 * they hand to the shared base, whose two Draw methods hold the steps. The steps build on each
 * other: every picture shows what the taps, packets and waits before it have left on the screen.
 */
#include "OnlineScene.h"

#include "QNOnlinePlayer.h"
#include "TextFit.h"

#include <map>
#include <memory>
#include <string>

namespace {

// The game's English table (in a language run, that language's), as a player reads the screens.
const char* EnglishText(const char* key)
{
    // Built on the first call and kept for the whole run, so the c_str pointers handed out below
    // stay valid.
    static const std::map<std::string, std::string> texts = LocaleTable("en");
    const auto it = texts.find(key != nullptr ? key : "");
    return it != texts.end() ? it->second.c_str() : nullptr;
}

// The online screens drawn headless, as the player reaches them, compared with references looked
// at by eye.
class OnlineRender : public OnlineScene
{
public:
    explicit OnlineRender(bool tablet) : OnlineScene(tablet), _device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        OnlineScene::SetUp();
        // Replaces the lookup the base SetUp has just installed, so it has to come after that
        // call.
        SetTextLookup(&EnglishText);
    }

    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        // The device is part of the reference's name: "settings" on a tablet is compared with
        // "settings_tablet".
        return ui.host.Matches("Game/Online", name + "_" + _device, 8, 400);
    }

    void DrawSearch()
    {
        ui.config._enabledVariants = {5, 0, 1};
        ui.config._stake = 2;
        _QNQuickLobbyPage* page = OpenQuickPage();
        ASSERT_NE(page, nullptr);
        SendLobbyState({0, 1, 5});
        Run(1.0);
        EXPECT_TRUE(Shows("quick_page"));

        ui.TapOn(page->GetSettingsButton());
        Run(1.0);
        EXPECT_TRUE(Shows("settings"));
        ui.Key(33);
        Run(1.0);

        SendSequenced(35, SearchState(0, 90, 45000, 3, {5, 0, 1}));
        Run(1.0);
        // Continue flag 1 and stake index 2 after 3: the same search goes on with a lower stake.
        SendSequenced(35, SearchState(1, 90, 45000, 2, {5, 0, 1}));
        Run(3.5);  // the lowered stake's toast is gone, the spyglass still wanders
        EXPECT_TRUE(Shows("waiting"));
        SendSequenced(40, RecordBody().Int(100));
        Run(2.0);
        EXPECT_TRUE(Shows("waiting_found"));
    }

    void DrawFriendly()
    {
        ui.config._friendlyMatchVariant = 0;
        ui.config._friendlyMatchLength = 5;
        ui.config._boardSkin = 3;
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        _QNOnlinePlayer mate;
        mate.SetId(55);
        mate.SetName("Mate");
        Manager().ShowAwaitingMatchWindow(1, &mate);
        g_QNEventBus->Post(kEventAwaitingMatchOpened, nullptr);
        Run(1.0);
        EXPECT_TRUE(Shows("friendly"));
    }

private:
    std::string _device;
};

class PhoneRender : public OnlineRender
{
public:
    PhoneRender() : OnlineRender(false) {}
};

class TabletRender : public OnlineRender
{
public:
    TabletRender() : OnlineRender(true) {}
};

TEST_F(PhoneRender, TheSearchForAnOpponent)
{
    DrawSearch();
}

TEST_F(TabletRender, TheSearchForAnOpponent)
{
    DrawSearch();
}

TEST_F(PhoneRender, TheFriendlyMatchSetUp)
{
    DrawFriendly();
}

TEST_F(TabletRender, TheFriendlyMatchSetUp)
{
    DrawFriendly();
}

}  // namespace

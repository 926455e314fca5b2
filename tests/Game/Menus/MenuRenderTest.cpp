#include "MenuScene.h"
#include "../ShownTexts.h"

#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNLaunchScreen.h"
#include "QNLobby.h"
#include "QNTips.h"

#include <map>
#include <string>

namespace {

// The downloads halfway, or failed for good.
struct HalfwayDownloads : _QNDownloads
{
    bool IsComplete() const override { return false; }
    long long GetDone() const override { return 1572864; }
    long long GetTotal() const override { return 3145728; }
    int GetRetries() const override { return 2; }
    void Start() override {}
    void Retry(bool) override {}
    bool IsInternetAvailable() const override { return true; }
};

// The menu, the lobby and the launch screen drawn headless, compared with references looked at by
// eye, on a phone and on a tablet.
class MenuRender : public MenuScene
{
public:
    explicit MenuRender(bool tablet) : MenuScene(tablet), _device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        MenuScene::SetUp();
        SetTextLookup(&LookupEnglish);
        _QNTips::SetDraw(&First);
        _QNLaunchScreen::SetDownloads(&downloads);
    }
    void TearDown() override
    {
        _QNLaunchScreen::SetDownloads(nullptr);
        _QNTips::SetDraw(nullptr);
        SetTextLookup(nullptr);
        MenuScene::TearDown();
    }
    static int First(int) { return 0; }

    // The picture, and the texts of the English table reading on what they are drawn on.
    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Menus", name + "_" + _device, 8, 400);
        if (!picture)
            return picture;
        return ReadsWell(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); });
    }

    void DrawAll()
    {
        _QNMenuScreen* menu = StartMenu();
        ASSERT_NE(menu, nullptr);
        // No game server answers here: the connection icon shows in the corner beside the buttons.
        manager->SetConnectionState(2);
        Wait(0.5f);
        EXPECT_TRUE(Shows("menu"));

        menu->SetState(_QNMenuScreen::kLobby);
        Wait(1.0f);
        EXPECT_TRUE(Shows("lobby_login"));

        Key(10);
        Wait(1.0f);
        EXPECT_TRUE(Shows("lobby_training"));

        manager->SetConnectionState(0);
        manager->SwitchScreen(kScreenLaunch);
        Wait(1.0f);
        bus.Post(kEventDownloadProgress, nullptr);
        Wait(0.2f);
        EXPECT_TRUE(Shows("launch_progress"));

        bus.Post(kEventDownloadFailed, nullptr);
        Wait(0.2f);
        EXPECT_TRUE(Shows("launch_retry"));
    }

    HalfwayDownloads downloads;

private:
    std::string _device;
};

class PhoneRender : public MenuRender
{
public:
    PhoneRender() : MenuRender(false) {}
};

class TabletRender : public MenuRender
{
public:
    TabletRender() : MenuRender(true) {}
};

TEST_F(PhoneRender, MenuLobbyAndLaunchScreen)
{
    DrawAll();
}

TEST_F(TabletRender, MenuLobbyAndLaunchScreen)
{
    DrawAll();
}

}  // namespace

/*
 * Draws the menu, the lobby and the launch screen without a window and judges the pixels. Some
 * tests compare whole pictures with stored references; others draw the same moment with and
 * without certain buttons and compare the two, which needs no reference. The shared checks take
 * the fixture, and each runs once for the phone and once for the tablet. Texts, tips and download
 * figures are pinned so that a picture comes out the same on every run.
 */
#include "../ShownTexts.h"
#include "MenuScene.h"

#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNLaunchScreen.h"
#include "QNLobby.h"
#include "QNMenuButtonSet.h"
#include "QNTips.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The downloads halfway, or failed for good.
struct HalfwayDownloads : _QNDownloads
{
    bool IsComplete() const override { return false; }
    // Exactly half of the total below: 1572864 of 3145728 bytes.
    long long GetDone() const override { return 1572864; }
    long long GetTotal() const override { return 3145728; }
    int GetRetries() const override { return 2; }
    // Start and Retry do nothing, so the figures stand still while the launch screen is being
    // drawn.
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
        // Tips are otherwise drawn by chance; always taking index 0 keeps the launch screen's
        // picture repeatable.
        _QNTips::SetDraw(&First);
        _QNLaunchScreen::SetDownloads(&downloads);
    }
    void TearDown() override
    {
        // The launch screen holds a pointer to a member of this fixture, so it is cleared before
        // the fixture goes away.
        _QNLaunchScreen::SetDownloads(nullptr);
        _QNTips::SetDraw(nullptr);
        SetTextLookup(nullptr);
        MenuScene::TearDown();
    }
    static int First(int) { return 0; }

    // The picture, and the texts of the English table reading on what they are drawn on.
    ::testing::AssertionResult Shows(const std::string& name)
    {
        // Draws without advancing anything, so the picture shows the state the last Wait left.
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Menus", name + "_" + _device, 8, 400);
        // A mismatch is reported by itself; the texts are examined only on a picture that matches.
        if (!picture)
            return picture;
        return ReadsWell(*ui.gui, ui.host.Render());
    }

    // One walk through the screens in which each step starts from the state the previous one left,
    // so the order matters. The pictures use EXPECT, so one mismatch does not keep the later ones
    // from being compared.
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

        // Key 10 opens the training section, whose pages show without anyone signed in.
        Key(10);
        Wait(1.0f);
        EXPECT_TRUE(Shows("lobby_training"));

        manager->SetConnectionState(0);
        manager->SwitchScreen(kScreenLaunch);
        Wait(1.0f);
        // The event carries no data; the amounts are those of the installed downloads.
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

// A test fixture needs a constructor without arguments, hence one class for each device.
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

// The page tabs tuck their right ends under the page: nothing of them shows through it, on either
// section of the lobby.
void PageCoversTabs(MenuRender& t)
{
    _QNMenuScreen* menu = t.StartMenu();
    ASSERT_NE(menu, nullptr);
    menu->SetState(_QNMenuScreen::kLobby);
    t.Wait(1.0f);
    _QNLobby* lobby = menu->GetLobby();
    for (int section : {0, 1})
    {
        if (section == 1)
        {
            t.Key(10);
            t.Wait(1.0f);
        }
        const float* page = lobby->GetPageHolder()->GetBounds();
        // Picture pixels per GUI unit, to turn component bounds into pixel positions.
        const float scale = t.ui.host.Render().PixelWidth() / static_cast<float>(t.ui.width);
        std::vector<_QNGUIButton*> shown;
        for (int i = 0; i < 5; ++i)
            if (lobby->GetTab(i)->_visible)
                shown.push_back(lobby->GetTab(i));
        ASSERT_FALSE(shown.empty());
        // Redraw lays out with a time step of 0, so the two pictures can differ only by the tabs.
        t.ui.Redraw();
        const std::vector<std::uint8_t> withTabs = t.ui.host.Pixels();
        for (_QNGUIButton* tab : shown)
            tab->_visible = false;
        t.ui.Redraw();
        const std::vector<std::uint8_t> without = t.ui.host.Pixels();
        // Put back before the checks, since a failed ASSERT leaves the function at once.
        for (_QNGUIButton* tab : shown)
            tab->_visible = true;
        for (_QNGUIButton* tab : shown)
        {
            const float* b = tab->GetBounds();
            // Rounded inwards to pixels wholly inside both rectangles: an overlap from 10.2 to
            // 20.8 at scale 1 gives columns 11 to 19. Edge pixels, partly tab and partly not,
            // would count as showing through.
            const int left = static_cast<int>(std::ceil(std::max(b[0], page[0]) * scale));
            const int right = static_cast<int>(std::floor(std::min(b[2], page[2]) * scale));
            const int top = static_cast<int>(std::ceil(std::max(b[1], page[1]) * scale));
            const int bottom = static_cast<int>(std::floor(std::min(b[3], page[3]) * scale));
            // With no overlap the loops below would run over nothing and the check would pass
            // without testing anything.
            ASSERT_LT(left, right) << "the tab reaches under the page";
            int through = 0;
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                {
                    // Four bytes a pixel, row after row: at a width of 569, x 3 and y 2 start at
                    // byte (2 * 569 + 3) * 4 = 4564. The fourth byte is not compared.
                    const size_t p = (static_cast<size_t>(y) * t.ui.host.Render().PixelWidth() + x) * 4;
                    for (int c = 0; c < 3; ++c)
                        through += withTabs[p + c] != without[p + c];
                }
            EXPECT_EQ(through, 0) << "section " << section << ", tab " << tab->_tag;
        }
    }
}

// The mailbox and the shop hang side by side: each picture whole with nothing drawn over it, and a
// tap anywhere on it reaches that button.
void SignsStandApart(MenuRender& t)
{
    _QNMenuScreen* menu = t.StartMenu();
    ASSERT_NE(menu, nullptr);
    t.Wait(0.5f);
    _QNMenuButtonSet* set = menu->GetButtonSet();
    _QNGUIButton* signs[2] = {set->GetMailboxButton(), set->GetShopButton()};
    const auto frame = [&t] {
        t.ui.Redraw();
        return t.ui.host.Pixels();
    };
    // Four pictures of one moment: both signs, none, and each alone. Their differences tell which
    // pixels belong to which sign.
    const std::vector<std::uint8_t> both = frame();
    for (_QNGUIButton* sign : signs)
        sign->_visible = false;
    const std::vector<std::uint8_t> none = frame();
    std::vector<std::uint8_t> alone[2];
    for (int i = 0; i < 2; ++i)
    {
        signs[i]->_visible = true;
        alone[i] = frame();
        signs[i]->_visible = false;
    }
    // Both must be visible again for the tap search below, which skips hidden children.
    for (_QNGUIButton* sign : signs)
        sign->_visible = true;

    const int width = t.ui.host.Render().PixelWidth(), height = t.ui.host.Render().PixelHeight();
    const float scale = width / static_cast<float>(t.ui.width);
    const auto differ = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, size_t p, int by) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a[p + c]) - int(b[p + c])) > by)
                return true;
        return false;
    };
    for (int i = 0; i < 2; ++i)
    {
        int area = 0, covered = 0, elsewhere = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t p = (static_cast<size_t>(y) * width + x) * 4;
                // A pixel belongs to the sign when some colour channel moves by more than 8 from
                // the empty picture: 100 to 109 counts, 100 to 108 does not. This leaves out the
                // faintest edges.
                if (!differ(alone[i], none, p, 8))
                    continue;
                ++area;
                // Covered means that adding the other sign changes the pixel by more than 3 in a
                // channel; smaller shifts are tolerated.
                covered += differ(both, alone[i], p, 3);
                // The button a tap here reaches: the topmost child of the set under it.
                const float px = (x + 0.5f) / scale, py = (y + 0.5f) / scale;
                _QNGUIComponent* reached = nullptr;
                // Runs from the last subview down and stops at the first hit, because later
                // subviews lie on top.
                for (int k = set->GetSubviewCount() - 1; k >= 0 && !reached; --k)
                {
                    _QNGUIComponent* child = set->GetSubview(k);
                    if (child->_visible && child->_touchable && child->ContainsPoint(px, py))
                        reached = child;
                }
                // A pixel where no child takes the tap counts as well, since reached is then null.
                elsewhere += reached != signs[i];
            }
        // A sign that was not drawn has no pixels, and the two checks below would then pass
        // emptily.
        EXPECT_GT(area, 0);
        EXPECT_EQ(covered, 0) << (i == 0 ? "mailbox" : "shop") << ": pixels drawn over it";
        EXPECT_EQ(elsewhere, 0) << (i == 0 ? "mailbox" : "shop") << ": pixels whose tap goes elsewhere";
    }
}

TEST_F(PhoneRender, TheMailboxAndTheShopStandApart)
{
    SignsStandApart(*this);
}

TEST_F(TabletRender, TheMailboxAndTheShopStandApart)
{
    SignsStandApart(*this);
}

TEST_F(PhoneRender, ThePageCoversTheTuckedEndsOfItsTabs)
{
    PageCoversTabs(*this);
}

TEST_F(TabletRender, ThePageCoversTheTuckedEndsOfItsTabs)
{
    PageCoversTabs(*this);
}

TEST_F(PhoneRender, MenuLobbyAndLaunchScreen)
{
    DrawAll();
}

// The same walk as on the phone, compared with its own references, whose names end in _tablet.
TEST_F(TabletRender, MenuLobbyAndLaunchScreen)
{
    DrawAll();
}

}  // namespace

// The shop with a sale and the free offers, the shop with nothing on offer, and the lobby's top
// panel with the bonus money button in each state, drawn headless on a phone and a tablet with the
// English table, compared with reference pictures; every text in them must read.

#include "ShopFixture.h"
#include "ShownTexts.h"

#include "QNBonusMoney.h"
#include "QNLobby.h"
#include "RenderHost.h"

namespace {

class ShopPictures : public ShopTest
{
public:
    explicit ShopPictures(bool tablet = false) : ShopTest(tablet), _suffix(tablet ? "_tablet" : "_phone") {}

    ::testing::AssertionResult Drawn(const std::string& name, double settle = 1.5)
    {
        Run(settle);
        ui.gui->Update(0);
        ui.Draw();
        ::testing::AssertionResult picture = MatchesReference(
            ui.host.Pixels(), ui.host.Render().PixelWidth(), ui.host.Render().PixelHeight(), "Game/Shop/Screen",
            name + _suffix);
        return picture ? ReadsWell(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); }) : picture;
    }
    void Signal(int32_t money, int64_t bonusIn)
    {
        const int64_t now = CurrentTime();
        SendSequenced(132, RecordBody().Int(1).Nested(
                               0, RecordBody().Int(0).Long(now + 3600).Int(25).Int(money).Long(now + bonusIn)));
        Run(0.2);
    }

    void Pictures()
    {
        ASSERT_NE(OpenShop(Offer(7200, 30)), nullptr);
        EXPECT_TRUE(Drawn("shop_sale"));
        // Further down: the free offers.
        Shop()->GetList()->ScrollToBottom();
        EXPECT_TRUE(Drawn("shop_free_coins"));

        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.5);
        ASSERT_NE(OpenShop({}), nullptr);
        EXPECT_TRUE(Drawn("shop_empty"));

        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.5);
        GetMenuScreen()->SetState(_QNMenuScreen::kLobby);
        Run(1.0);
        const struct
        {
            int32_t money;
            int64_t bonusIn;
            const char* name;
        } kStates[] = {{0, -1, "bonus_ready"}, {40, -1, "bonus_money"}, {0, 5025, "bonus_countdown"}};
        for (const auto& state : kStates)
        {
            Signal(state.money, state.bonusIn);
            EXPECT_TRUE(Drawn(std::string("lobby_") + state.name, 0.6)) << state.name;
        }
    }

private:
    std::string _suffix;
};

class TabletShopPictures : public ShopPictures
{
public:
    TabletShopPictures() : ShopPictures(true) {}
};

TEST_F(ShopPictures, OnAPhone)
{
    Pictures();
}

TEST_F(TabletShopPictures, OnATablet)
{
    Pictures();
}

}  // namespace

// The chest and the money transfer window drawn headless as a player reaches them, compared with
// references looked at by eye; every text reads on what is behind it. Particles follow the
// scene's seeded generator.

#include "RewardsScene.h"

#include "EnglishTexts.h"
#include "Legibility.h"
#include "QNGUIEditBox.h"
#include "QNTextInput.h"

namespace {

// Drives the chest and the transfer window to chosen moments and compares each frame with a stored
// picture for the device. The drawing steps live in the base fixture, and the phone and tablet
// fixtures differ only in the flag they pass, so both devices go through the same sequence.
class RewardsRender : public RewardsScene
{
public:
    explicit RewardsRender(bool tablet) : RewardsScene(tablet) {}

    void SetUp() override
    {
        RewardsScene::SetUp();
        // Must follow the base SetUp, which installs the lookup with the tests' own formats; the
        // pictures need the English texts.
        SetTextLookup(&LookupEnglish);
    }

    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        const std::string device = ui.width == 569 ? "phone" : "tablet";
        ::testing::AssertionResult picture = ui.host.Matches("Game/Rewards", name + "_" + device, 8, 400);
        // A picture mismatch is returned at once, so contrast is measured only on a frame that
        // already matches.
        if (!picture)
            return picture;
        return AllLegible(MeasureTextContrast(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); }));
    }

    void DrawChest()
    {
        _QNChest* chest = ChestFromServer(ChestBody({{3001, 1}, {-250, 3}, {4001, 2}, {3002, 0}}));
        ASSERT_NE(chest, nullptr);
        Run(0.6);
        EXPECT_TRUE(Shows("chest_drop"));
        ASSERT_TRUE(RunUntil(chest, _QNChest::kReady));
        TapChest();
        ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
        Run(1.0);
        EXPECT_TRUE(Shows("chest_open"));
        TapChest();
        // 0.3 s after the tap the card is still in flight; another second lets it land for the
        // next picture.
        Run(0.3);
        ASSERT_NE(chest->GetCurrentCard(), nullptr);
        EXPECT_TRUE(chest->GetCurrentCard()->IsFlying());
        EXPECT_TRUE(Shows("chest_card_flight"));
        Run(1.0);
        EXPECT_TRUE(Shows("chest_card_landed"));
        // One card is already out, so the loop takes the other three. It waits for the open state
        // before each tap, since a card may still be being revealed.
        while (chest->GetCardsLeft() > 0)
        {
            ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
            TapChest();
        }
        ASSERT_TRUE(RunUntil(chest, _QNChest::kOpen));
        TapChest();
        ASSERT_TRUE(RunUntil(chest, _QNChest::kLaidOut));
        Run(1.5);
        EXPECT_TRUE(Shows("chest_laid_out"));
    }

    void DrawTransfer()
    {
        Manager().SwitchScreen(kScreenMenu);
        Run(1.0);
        auto* record = new _QNNetworkPacket(64);
        record->WriteLong(1234);
        record->WriteString("carl");
        record->Build(kWindowTransferMoney, 0);
        Manager().OpenWindow(kWindowTransferMoney, record);
        Run(1.0);
        auto* window = dynamic_cast<_QNTransferMoney*>(Manager().FindWindow(kWindowTransferMoney));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(Shows("transfer_empty"));
        window->GetInput()->GetEditBox()->SetText("500");
        Run(0.5);
        EXPECT_TRUE(Shows("transfer_500"));
    }
};

class PhoneRender : public RewardsRender
{
public:
    // The test framework builds fixtures without arguments, so the device flag is fixed here.
    PhoneRender() : RewardsRender(false) {}
};

class TabletRender : public RewardsRender
{
public:
    TabletRender() : RewardsRender(true) {}
};

TEST_F(PhoneRender, TheChestFromDropToLayout) { DrawChest(); }
TEST_F(TabletRender, TheChestFromDropToLayout) { DrawChest(); }
TEST_F(PhoneRender, TheMoneyTransferWindow) { DrawTransfer(); }
TEST_F(TabletRender, TheMoneyTransferWindow) { DrawTransfer(); }

}  // namespace

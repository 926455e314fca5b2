// The account tab and the rating, invitation and not-enough-money alerts drawn headless on a phone
// and a tablet with the English table, each settled after its animations, compared with
// reference pictures.

#include "AccountFixture.h"
#include "../ShownTexts.h"

#include "QNBaseSignal.h"
#include "QNFormat.h"
#include "QNGUIImage.h"
#include "QNGUIScroll.h"
#include "QNMessageAlertObject.h"
#include "RenderHost.h"

namespace {

class AccountPictures : public AccountTest
{
public:
    explicit AccountPictures(bool tablet = false) : AccountTest(tablet), _suffix(tablet ? "_tablet" : "_phone") {}

    void SetUp() override
    {
        AccountTest::SetUp();
        SignIn();
        StartMenu();
    }

    // The frame settled and drawn matches its reference and every text in it reads (ShownTexts.h).
    ::testing::AssertionResult Drawn(const std::string& name, double settle = 1.5)
    {
        ::testing::AssertionResult picture = DrawnAlone(name, settle);
        return picture ? Reads() : picture;
    }
    ::testing::AssertionResult DrawnAlone(const std::string& name, double settle)
    {
        Run(settle);
        ui.gui->Update(0);
        ui.Draw();
        return MatchesReference(ui.host.Pixels(), ui.host.Render().PixelWidth(), ui.host.Render().PixelHeight(),
                                "Game/Account", name + _suffix);
    }
    ::testing::AssertionResult Reads()
    {
        return ReadsWell(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); });
    }

    void TheAccountPages()
    {
        _QNLinkAccount* panel = OpenAccount(Settings({"", "", "", "tw-1", ""}));
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(Drawn("promo"));
        ui.TapOn(panel->GetLinkButton());
        Run(0.5);
        Type(panel->GetEmailInput(), "ann@example.org");
        EXPECT_TRUE(Drawn("link_form"));
        ui.TapOn(panel->GetContinueButton());
        Run(0.1);
        SendSequenced(16, RecordBody().Byte(1).String("ann@example.org"));
        Run(0.5);
        Type(panel->GetPinInput(), "12");
        EXPECT_TRUE(DrawnAlone("link_pin", 1.5));
        // The blinking caret is no text, yet the contrast measure would count it among the PIN's
        // glyphs: the texts are measured without it.
        panel->GetPinInput()->GetEditBox()->Unfocus();
        EXPECT_TRUE(Reads());
        Type(panel->GetPinInput(), "1234");
        ui.TapOn(panel->GetContinueButton());
        Run(0.1);
        SendSequenced(16, RecordBody().Byte(3).Byte(0));
        Run(3.0);  // past the toast
        EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kLinked);
        EXPECT_TRUE(Drawn("linked"));
        // The networks further down: Twitter linked, the others not.
        panel->GetScroll()->ScrollToBottom();
        EXPECT_TRUE(Drawn("social"));
    }

    void TheAlerts()
    {
        ui.manager->ShowVoteAlert();
        Run(1.0);
        auto* voting = dynamic_cast<_QNVotingAlert*>(Alert());
        ASSERT_NE(voting, nullptr);
        ui.TapOn(voting->GetStar(2));
        EXPECT_TRUE(Drawn("voting", 0.5));
        ui.manager->ClearAlerts();

        ShareTemplate("https://velmora.example/invite?key=%s&amp;lang=%s");
        ui.manager->EnqueueAlert(Invitation(RecordBody().String("ABCDEFGH").Byte(5).Int(100).Byte(2).Int(0)));
        EXPECT_TRUE(Drawn("invitation"));
        ui.manager->ClearAlerts();

        ui.manager->ShowNotEnoughMoneyAlert(Text("NoMoreGold"), kScreenNone);
        EXPECT_TRUE(Drawn("begging"));
        ui.manager->ClearAlerts();

        SetSignalClass(0, &TestVideoSignal::Make);
        VideoSignal(25, 0);
        ui.manager->ShowNotEnoughMoneyAlert(Text("NoMoreGold"), kScreenNone);
        EXPECT_TRUE(Drawn("begging_watch"));
        ui.manager->ClearAlerts();
        SetSignalClass(0, nullptr);
    }

private:
    std::string _suffix;
};

class TabletAccountPictures : public AccountPictures
{
public:
    TabletAccountPictures() : AccountPictures(true) {}
};

TEST_F(AccountPictures, TheAccountPages)
{
    TheAccountPages();
}

TEST_F(TabletAccountPictures, TheAccountPages)
{
    TheAccountPages();
}

TEST_F(AccountPictures, TheAlerts)
{
    TheAlerts();
}

TEST_F(TabletAccountPictures, TheAlerts)
{
    TheAlerts();
}

}  // namespace

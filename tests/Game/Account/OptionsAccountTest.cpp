// The options window of a signed-in player: the menu's settings button asks the server, its answer
// opens the window with the account tab.

#include "AccountFixture.h"

#include "QNGUIScroll.h"

namespace {

// Drives the options window with taps and prepared server answers, then reads back its tabs, the
// account tab's pages and labels, and the player's state. The fixtures share one base and differ
// in signing in: with a signed-in player the window gets an account tab, without one it has the
// general tab alone. Each tap or answer sent directly in a test is followed by Run, so that frames
// pass before the results are read.
class OptionsAccount : public AccountTest
{
protected:
    void SetUp() override
    {
        // This override hides the base SetUp, so it has to call it itself, before signing in.
        AccountTest::SetUp();
        SignIn();
    }
};

TEST_F(OptionsAccount, TheSettingsAnswerOpensBothTabsAndTheAccountTabShowsThePromo)
{
    _QNOptions* options = OpenOptions();
    ASSERT_NE(options, nullptr);
    ASSERT_NE(options->GetTab(_QNOptions::kTabGeneral), nullptr);
    ASSERT_NE(options->GetTab(_QNOptions::kTabAccount), nullptr);
    EXPECT_EQ(options->GetCurrentTab(), _QNOptions::kTabGeneral);
    EXPECT_EQ(TextOf(dynamic_cast<_QNGUITextBox*>(options->GetTitle())), Text("GeneralSettings"));

    ui.TapOn(options->GetTab(_QNOptions::kTabAccount));
    Run(0.5);
    EXPECT_EQ(options->GetCurrentTab(), _QNOptions::kTabAccount);
    EXPECT_EQ(TextOf(dynamic_cast<_QNGUITextBox*>(options->GetTitle())), Text("Account"));
    _QNLinkAccount* panel = options->GetLinkAccount();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kPromo);

    // A second answer while the window is open changes nothing.
    SendSequenced(18, Settings({"x@y.z", "", "", "", ""}, true, true));
    Run(0.5);
    EXPECT_EQ(ui.manager->GetWindowCount(), 1u);
    EXPECT_EQ(Player()->GetLinkedAccount(0), nullptr);
    EXPECT_FALSE(Player()->HasFlag(_QNLinkAccount::kFlagNoSocialLinks));
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kPromo);
}

TEST_F(OptionsAccount, TheAnswersAccountsAndFlagsChooseThePageAndTheSocialSection)
{
    _QNLinkAccount* panel = OpenAccount(Settings({"ann@example.org", "", "", "", "g-7"}, true));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kLinked);
    EXPECT_EQ(TextOf(panel->GetLinkedEmailText()), "ann@example.org");
    EXPECT_TRUE(panel->GetNewsletterBox()->IsChecked());
    ASSERT_NE(panel->GetSocialLabel(4), nullptr);
    // The list index is the network number: "g-7" in slot 4 links network 4, while the empty slot
    // 1 leaves network 1 unlinked.
    EXPECT_EQ(TextOf(panel->GetSocialLabel(4)), Text("Linked!"));
    EXPECT_EQ(TextOf(panel->GetSocialLabel(1)), Text("Unlinked"));
}

TEST_F(OptionsAccount, WithSocialLinkingOffThereIsNoSocialSectionLogoutOrLabel)
{
    _QNLinkAccount* panel = OpenAccount(Settings({"", "f-1", "", "", ""}, false, true));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetSocialFrame(), nullptr);
    EXPECT_EQ(panel->GetLogoutButton(), nullptr);
    // Networks count from 1 because slot 0 is the e-mail.
    for (int network = 1; network <= 4; ++network)
    {
        EXPECT_EQ(panel->GetSocialButton(network), nullptr);
        EXPECT_EQ(panel->GetSocialLabel(network), nullptr);
    }
    // The e-mail alone picks the page: network 1 has "f-1", yet the empty slot 0 still gives the
    // promo.
    EXPECT_EQ(panel->GetShownPage(), _QNLinkAccount::kPromo);
    ASSERT_NE(panel->GetSuspensionText(), nullptr);
}

// Signed out, the window opens at once with the general tab only.
class SignedOutOptions : public AccountTest
{
};

TEST_F(SignedOutOptions, OnlyTheGeneralTabAndNoRequest)
{
    _QNMenuScreen* menu = StartMenu();
    ASSERT_NE(menu, nullptr);
    ui.TapOn(menu->GetButtonSet()->GetSettingsButton());
    Run(1.0);
    auto* options = dynamic_cast<_QNOptions*>(ui.manager->FindWindow(kWindowOptions));
    ASSERT_NE(options, nullptr);
    EXPECT_NE(options->GetTab(_QNOptions::kTabGeneral), nullptr);
    EXPECT_EQ(options->GetTab(_QNOptions::kTabAccount), nullptr);
    EXPECT_EQ(options->GetLinkAccount(), nullptr);
}

TEST_F(SignedOutOptions, WithoutAPlayerShowAttachesNoPage)
{
    _QNLinkAccount panel;
    panel.SetSize(400, 300);
    panel.BuildUI();
    panel.Show();
    // -1 means that no page is attached. Asking for the link form by name below must not get past
    // the missing player either.
    EXPECT_EQ(panel.GetShownPage(), -1);
    panel.ShowPage(_QNLinkAccount::kLinkForm);
    EXPECT_EQ(panel.GetShownPage(), -1);
}

}  // namespace

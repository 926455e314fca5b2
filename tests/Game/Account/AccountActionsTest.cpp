// The newsletter, logging out and the first steps of deleting the account on the account tab.

#include "AccountFixture.h"

#include "QNCheckBox.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUIScroll.h"
#include "QNMediaAlert.h"

namespace {

class AccountActions : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        SignIn();
    }
    // Brings the lower end of the panel into view and runs ten frames, so that the logout button
    // or the suspension text can be tapped afterwards.
    void ScrollDown(_QNLinkAccount* panel)
    {
        panel->GetScroll()->ScrollToBottom();
        Run(0.5);
    }
};

TEST_F(AccountActions, TheNewsletterAsksBeforeItStopsAndSendsEachChoice)
{
    _QNLinkAccount* panel = OpenAccount(Settings({"ann@example.org", "", "", "", ""}, true));
    ASSERT_NE(panel, nullptr);
    _QNCheckBox* box = panel->GetNewsletterBox();
    ASSERT_TRUE(box->IsChecked());

    // Unchecked, then "Cancel": nothing sent, checked again.
    ui.TapOn(box);
    Run(0.2);
    EXPECT_EQ(AlertText(), Text("UnsubscribeAlert"));
    Answer(0);
    EXPECT_TRUE(box->IsChecked());
    // Written() empties what the client has sent so far, so each later check sees just the frames
    // since the one before.
    EXPECT_TRUE(Written(19).empty());
    EXPECT_TRUE(Player()->HasFlag(_QNLinkAccount::kFlagNewsletter));

    // Unchecked, then "Yes".
    ui.TapOn(box);
    Run(0.2);
    Answer(1);
    EXPECT_FALSE(box->IsChecked());
    // The second byte carries the choice, 0 for off and 1 for on; the first is 1 in both frames.
    EXPECT_EQ(Written(19), (std::vector<Bytes>{{0x01, 0x00}}));
    EXPECT_FALSE(Player()->HasFlag(_QNLinkAccount::kFlagNewsletter));

    // Checked: sent at once.
    ui.TapOn(box);
    Run(0.2);
    EXPECT_EQ(Alert(), nullptr);
    EXPECT_EQ(Written(19), (std::vector<Bytes>{{0x01, 0x01}}));
    EXPECT_TRUE(Player()->HasFlag(_QNLinkAccount::kFlagNewsletter));
}

TEST_F(AccountActions, LoggingOutNeedsALinkThenTheServerSignsOut)
{
    _QNLinkAccount* panel = OpenAccount();
    ASSERT_NE(panel, nullptr);
    ScrollDown(panel);
    ui.TapOn(panel->GetLogoutButton());
    Run(0.2);
    EXPECT_EQ(AlertText(), Text("Can'tLogoutNeedToLink"));
    Answer(0);
    EXPECT_TRUE(Written(3).empty());

    // Any link will do for this step: slot 2 is set straight on the player, and the same button
    // now asks for confirmation instead of a link.
    Player()->SetLinkedAccount(2, "vk-9");
    ui.TapOn(panel->GetLogoutButton());
    Run(0.2);
    EXPECT_EQ(AlertText(), Text("Logout"));
    Answer(0);  // "No"
    EXPECT_TRUE(Written(3).empty());
    ui.TapOn(panel->GetLogoutButton());
    Run(0.2);
    Answer(1);
    EXPECT_EQ(Written(3), std::vector<Bytes>{Bytes{}});

    // The server's answer ends the session and asks for a sign-in.
    SendSequenced(4, RecordBody());
    Run(0.3);
    EXPECT_FALSE(_client->_connected);
    Run(1.0);
    EXPECT_EQ(GetMenuScreen()->GetState(), _QNMenuScreen::kSignIn);
}

TEST_F(AccountActions, TheSuspensionLinkLeadsThroughTwoAlertsToPacketTwenty)
{
    _QNLinkAccount* panel = OpenAccount();
    ASSERT_NE(panel, nullptr);
    ScrollDown(panel);
    _QNGUIHyperTextBox* text = panel->GetSuspensionText();
    ASSERT_EQ(text->GetLinks().size(), 1u);
    ui.TapOn(text->GetLinks()[0].overlay);
    Run(0.6);
    auto* question = dynamic_cast<_QNMediaAlert*>(Alert());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetModel()->GetFlags(), 0x4A4u | kAlertRightPrimary);
    EXPECT_EQ(question->GetPicture()->GetImageName(), "panda_3.png");
    EXPECT_EQ(AlertText(), Text("AccountSuspensionConfirmation"));
    // The "Yes" sends nothing yet but queues the second alert, which is up by the time Answer()
    // has run its frames.
    Answer(1);

    auto* last = dynamic_cast<_QNAccountSuspensionAlert*>(Alert());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetModel()->GetFlags(), 0x800A4u | kAlertRightPrimary);
    EXPECT_EQ(last->GetModel()->GetUserData(), Player());
    EXPECT_EQ(AlertText(), g_QNLocalization->Format("AccountSuspensionConfirmation2", {"Ann"}));
    // The word comes from the language table, so the test does not depend on its wording. The
    // short run gives the alert frames to take in the text before the button is tapped.
    last->GetWordInput()->GetEditBox()->SetText(Text("DeleteWord"));
    Run(0.1);
    Answer(1);
    EXPECT_EQ(Written(20), std::vector<Bytes>{Bytes{}});
}

TEST_F(AccountActions, TheDeletionQuestionsCancelSendsNothing)
{
    _QNLinkAccount* panel = OpenAccount();
    ASSERT_NE(panel, nullptr);
    // Calls the link's handler directly, which spares the scrolling and the search for the link.
    panel->OnSuspendLinkTapped(nullptr);
    Run(0.6);
    Answer(0);
    EXPECT_EQ(Alert(), nullptr);
    EXPECT_TRUE(Written(20).empty());
}

TEST_F(AccountActions, AnAnswerAfterTheWindowClosedDoesNothing)
{
    _QNLinkAccount* panel = OpenAccount(Settings({"ann@example.org", "", "", "", ""}, true));
    ASSERT_NE(panel, nullptr);
    ui.TapOn(panel->GetNewsletterBox());
    Run(0.6);
    ASSERT_NE(Alert(), nullptr);
    // The window goes while its question is still up.
    ui.manager->DestroyWindow(kWindowOptions);
    Run(0.1);
    Answer(1);
    EXPECT_TRUE(Written(19).empty());
}

}  // namespace

// Linking the signed-in account to a social network on the account tab, through the simulated
// sign-in of the development configuration: only the network's user id goes to the server.

#include "AccountFixture.h"

#include "QNGUIScroll.h"
#include "QNLoading.h"

namespace {

// Taps a network's button, lets a simulated sign-in answer it, and checks the request, the busy
// overlay, the label and the alerts. SetUp installs the sign-ins from a small identities file and
// a switchable internet source before the account signs in. A test then picks the next outcome or
// turns the internet off around the tap, and plays the server's answer with record 16. The switch
// is shared by all tests here, so SetUp turns it on again each time.
bool g_internet = true;
bool Internet()
{
    return g_internet;
}

class LinkSocial : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        const std::string identities = _folder + "/dev_identities.json";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before InstallAll gets its path.
        std::ofstream(identities) << R"({"google": {"id": "g1", "name": "Ann G"}, "twitter": {"id": "t1"}})";
        SimulatedSocialSignIn::InstallAll(identities);
        g_internet = true;
        SetInternetSource(&Internet);
        SignIn();
    }
    void TearDown() override
    {
        // The source is set outside this object and would otherwise stay in place for tests that
        // follow.
        SetInternetSource(nullptr);
        AccountTest::TearDown();
    }
    // Scrolls down so that the network buttons are in view for a tap. A panel that did not open is
    // returned as null for the test to assert on.
    _QNLinkAccount* Open(const RecordBody& settings = Settings())
    {
        _QNLinkAccount* panel = OpenAccount(settings);
        if (panel)
        {
            panel->GetScroll()->ScrollToBottom();
            Run(0.5);
        }
        return panel;
    }
    static SimulatedSocialSignIn* Simulated(int network)
    {
        return dynamic_cast<SimulatedSocialSignIn*>(GetSocialController(network));
    }
    // An overlay that does not exist counts as not shown.
    bool Overlay() const { return ui.manager->GetBusyOverlay() && ui.manager->GetBusyOverlay()->_visible; }
    static void InternetGoes(bool available) { g_internet = available; }
};

TEST_F(LinkSocial, ASignInOfTheNetworkLinksItsUserId)
{
    _QNLinkAccount* panel = Open();
    ASSERT_NE(panel, nullptr);
    ui.TapOn(panel->GetSocialButton(4));
    Run(0.1);
    EXPECT_EQ(panel->GetNetwork(), 4);
    // 2 asks for a link and 4 is the network; the length 2 and the two characters of "g1" follow.
    // The name from the identities file is not sent.
    EXPECT_EQ(Written(15), (std::vector<Bytes>{{0x02, 0x04, 0x02, 0x00, 0x00, 0x00, 0x67, 0x31}}));
    EXPECT_TRUE(Overlay());
    // Signing in to the network is not enough: the label changes when the server confirms with
    // status 3.
    EXPECT_EQ(TextOf(panel->GetSocialLabel(4)), Text("Unlinked"));

    SendSequenced(16, RecordBody().Byte(3).Byte(4));
    Run(0.5);
    EXPECT_FALSE(Overlay());
    EXPECT_TRUE(Toasted("YourAccountLinked"));
    EXPECT_EQ(TextOf(panel->GetSocialLabel(4)), Text("Linked!"));
    EXPECT_STREQ(Player()->GetLinkedAccount(4), "g1");
    // A wrong-PIN answer while a network was asked for blocks nothing.
    SendSequenced(16, RecordBody().Byte(4).Int(30));
    Run(0.2);
    EXPECT_FALSE(panel->GetForm()->IsBusy());
    EXPECT_FALSE(panel->GetForm()->IsBlocked());

    // Linked now: its button does nothing more.
    Run(0.6);
    // The pause before this tap rules out the tap guard, so it is the linked state that makes the
    // button do nothing.
    ui.TapOn(panel->GetSocialButton(4));
    Run(0.2);
    EXPECT_TRUE(Written(15).empty());
    EXPECT_FALSE(Overlay());
}

// When the server rejects the network account, the local sign-in is undone too, so its user id
// does not linger as if it were linked.
TEST_F(LinkSocial, ANetworkAccountOfAnotherAccountIsSignedOutAgain)
{
    _QNLinkAccount* panel = Open();
    ASSERT_NE(panel, nullptr);
    ui.TapOn(panel->GetSocialButton(4));
    Run(0.1);
    ASSERT_EQ(Written(15).size(), 1u);
    ASSERT_TRUE(social->IsLoggedIn(4));
    SendSequenced(16, RecordBody().Byte(5).Byte(4));
    Run(0.6);
    EXPECT_FALSE(social->IsLoggedIn(4));
    EXPECT_EQ(social->GetUserId(4), nullptr);
    EXPECT_FALSE(Overlay());
    EXPECT_EQ(AlertText(), Text("SocNetworkAlreadyExistException"));
    EXPECT_EQ(Player()->GetLinkedAccount(4), nullptr);
    EXPECT_EQ(TextOf(panel->GetSocialLabel(4)), Text("Unlinked"));
}

TEST_F(LinkSocial, AnAlreadyLinkedNetworksButtonDoesNothing)
{
    // The position in the list is the network number: four empty entries for 0 to 3, then "g-old"
    // for 4.
    _QNLinkAccount* panel = Open(Settings({"", "", "", "", "g-old"}));
    ASSERT_NE(panel, nullptr);
    ui.TapOn(panel->GetSocialButton(4));
    Run(0.2);
    EXPECT_FALSE(Overlay());
    EXPECT_FALSE(social->IsLoggedIn(4));
    EXPECT_TRUE(Written(15).empty());
}

// An alert is expected for a time-out, and for a failure while the internet is gone; a cancelled
// sign-in or a plain failure ends quietly.
TEST_F(LinkSocial, FailuresWithoutInternetAndTimeOutsSayErrorWebText)
{
    struct Case
    {
        const char* what;
        int network;
        int outcome;
        bool internet;
        bool error;
    };
    const Case cases[] = {
        {"failed without internet", 3, SimulatedSocialSignIn::kFailed, false, true},
        {"failed with internet", 3, SimulatedSocialSignIn::kFailed, true, false},
        {"cancelled", 3, SimulatedSocialSignIn::kCancelled, true, false},
        {"timed out", 3, SimulatedSocialSignIn::kTimedOut, true, true},
    };
    _QNLinkAccount* panel = Open();
    ASSERT_NE(panel, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The tap itself needs the internet, since without it the attempt would end before the
        // chosen outcome is used.
        InternetGoes(true);
        Simulated(c.network)->SetNextOutcome(c.outcome);
        Run(0.6);
        ui.TapOn(panel->GetSocialButton(c.network));
        // Switched after the tap and before Run, so the first case loses its connection while the
        // sign-in is under way.
        InternetGoes(c.internet);
        Run(0.6);
        EXPECT_FALSE(Overlay());
        EXPECT_EQ(Alert() != nullptr, c.error);
        if (c.error)
        {
            EXPECT_EQ(AlertText(), Text("ErrorWebText"));
        }
        EXPECT_TRUE(Written(15).empty());
        // An alert left standing would make the next case, which may expect none, fail.
        ui.manager->ClearAlerts();
    }
}

TEST_F(LinkSocial, NoInternetAtTheTapAndASignInThatNeverAnswers)
{
    _QNLinkAccount* panel = Open();
    ASSERT_NE(panel, nullptr);
    InternetGoes(false);
    ui.TapOn(panel->GetSocialButton(3));
    Run(0.6);
    EXPECT_FALSE(Overlay());
    EXPECT_EQ(AlertText(), Text("ErrorWebText"));
    ui.manager->ClearAlerts();

    // A back end that never answers: the overlay's own minute ends it.
    InternetGoes(true);
    SetSocialController(1, nullptr);
    // Overrides LogIn with an empty body, so neither success nor failure is ever reported and only
    // the overlay's time limit can end the wait.
    class Silent : public SocialSignInController
    {
        void LogIn() override {}
        void LogOut() override {}
        bool IsLoggedIn() const override { return false; }
    };
    SetSocialController(1, std::make_unique<Silent>());
    Run(0.6);
    ui.TapOn(panel->GetSocialButton(1));
    // 59 seconds stay just below the limit; the 2 that follow make 61 and cross it.
    RunAnswering(59);
    EXPECT_TRUE(Overlay());
    EXPECT_EQ(Alert(), nullptr);
    RunAnswering(2);
    EXPECT_FALSE(Overlay());
    EXPECT_EQ(AlertText(), Text("ErrorWebText"));
}

}  // namespace

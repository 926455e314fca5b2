// Facebook and Google over scripted clients, and Facebook's browser path.

#include "FacebookController.h"
#include "GoogleSignInController.h"
#include "SocialControllers.h"
#include "SocialFixture.h"

namespace {

// Drives the Facebook and Google controllers with clients that record requests and keep the
// handler or delegate, so that a test decides when and how an answer arrives. The fixture shares
// each client with the controller it installs in a numbered slot, 1 for Facebook and 4 for Google,
// then compares the accounts and results the controller reports. Browser sign-ins run through the
// fixture's pages and hosts instead. A result is the slot number plus a power of two: 1 + 8 = 9
// for a Facebook sign-in, 4 + 8 = 12 for a Google one.
class ScriptedFacebook : public FacebookClient
{
public:
    // Gives no answer itself: the handler waits in login until the test calls it, and a later
    // request replaces it.
    void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginHandler handler) override
    {
        asked.push_back(permissions);
        login = std::move(handler);
    }
    void LogOut() override
    {
        // The count shows that the controller went through the client; without the reset, its
        // isLoggedIn would stay true.
        ++logOuts;
        token.reset();
    }
    std::optional<std::string> CurrentTokenUserId() const override { return token; }
    void GraphRequest(const std::string& path, const std::map<std::string, std::string>& parameters,
                      GraphHandler handler) override
    {
        // Path, space, fields: "me id, name, email". A request without "fields" makes at() throw.
        graphs.push_back(path + " " + parameters.at("fields"));
        graph = std::move(handler);
    }
    bool OpenURL(const std::string& url) override { return url.rfind("fb123://", 0) == 0; }

    // Holds a user id, not an access token: "f7" turns up as the id of the reported account.
    std::optional<std::string> token;
    std::vector<std::vector<std::string>> asked;
    std::vector<std::string> graphs;
    LoginHandler login;
    GraphHandler graph;
    int logOuts = 0;
};

class ScriptedGoogle : public GoogleSignInClient
{
public:
    void Configure(const std::string& clientId, Delegate* d) override
    {
        configuredWith = clientId;
        // Not owned. It points at the controller, so a test may call it only while that controller
        // is alive.
        delegate = d;
    }
    bool HasPreviousSignIn() const override { return previous; }
    // Restoring and signing in are only noted down; the outcome comes when the test calls
    // DidSignIn on the delegate.
    void RestorePreviousSignIn() override { calls.push_back("restore"); }
    void SignIn() override { calls.push_back("sign in"); }
    void SignOut() override { calls.push_back("sign out"); }
    bool HandleURL(const std::string& url) override { return url == "g-client:/callback"; }

    std::string configuredWith;
    Delegate* delegate = nullptr;
    bool previous = false;
    std::vector<std::string> calls;
};

class Clients : public SocialTest
{
protected:
    FacebookController& MakeFacebook()
    {
        auto controller = std::make_unique<FacebookController>(facebook, hosts);
        // Taken before the move, which empties the unique_ptr but leaves the object where it is.
        // The reference holds as long as the controller stays installed.
        FacebookController& made = *controller;
        SetSocialController(1, std::move(controller));
        return made;
    }
    GoogleSignInController& MakeGoogle()
    {
        auto controller = std::make_unique<GoogleSignInController>(google);
        GoogleSignInController& made = *controller;
        SetSocialController(4, std::move(controller));
        return made;
    }
    // Shared with the controller, so a test can still set the token or call a kept handler after
    // the controller is made.
    std::shared_ptr<ScriptedFacebook> facebook = std::make_shared<ScriptedFacebook>();
    std::shared_ptr<ScriptedGoogle> google = std::make_shared<ScriptedGoogle>();
};

FacebookClient::LoginResult Granted(std::vector<std::string> permissions)
{
    FacebookClient::LoginResult result;
    result.grantedPermissions = std::move(permissions);
    return result;
}

}  // namespace

// The held token supplies the id and the user defaults the name and e-mail, so logIn reports its
// result before it returns, with no client, graph or host request.
TEST_F(Clients, FacebookWithAHeldTokenSignsInAtOnceFromTheStoredProfile)
{
    UserDefaults::SetString("facebook_user_name", "Fay");
    // Stored as empty on purpose: the account must then show "-" for the e-mail.
    UserDefaults::SetString("facebook_user_email", "");
    facebook->token = "f7";
    FacebookController& fb = MakeFacebook();
    EXPECT_TRUE(fb.isLoggedIn());
    fb.logIn();
    EXPECT_EQ(table.accounts, (std::vector<Account>{{1, "f7", "Fay", "-"}}));
    EXPECT_EQ(table.results, std::vector<int>{9});
    EXPECT_TRUE(facebook->asked.empty());
    EXPECT_TRUE(facebook->graphs.empty());
    EXPECT_TRUE(hosts->requests.empty());
}

// Each case goes as far as the login handler. Only a grant that includes "email" leads on to a
// graph request; until that is answered, no result is reported.
TEST_F(Clients, FacebookLoginOutcomes)
{
    struct Case
    {
        const char* what;
        FacebookClient::LoginResult login;
        std::vector<int> results;
        int logOuts;
        bool graph;
    };
    FacebookClient::LoginResult error, cancelled;
    error.error = true;
    cancelled.cancelled = true;
    // A client error also signs out, while a cancel or a missing e-mail grant does not. "granted"
    // has to stay last, because the code after the loop answers the graph request it leaves open.
    const Case cases[] = {
        {"error", error, {33}, 1, false},
        {"cancelled", cancelled, {65}, 0, false},
        {"no e-mail granted", Granted({"public_profile"}), {33}, 0, false},
        {"granted", Granted({"public_profile", "email"}), {}, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The client and the table outlive each case, so their records are emptied here. The asked
        // list keeps growing, which is why only its last entry is compared.
        table.results.clear();
        facebook->logOuts = 0;
        facebook->graphs.clear();
        FacebookController& fb = MakeFacebook();
        fb.logIn();
        ASSERT_TRUE(facebook->login);
        EXPECT_EQ(facebook->asked.back(), std::vector<std::string>{"email"});
        facebook->login(c.login);
        EXPECT_EQ(table.results, c.results);
        EXPECT_EQ(facebook->logOuts, c.logOuts);
        EXPECT_EQ(facebook->graphs, c.graph ? std::vector<std::string>{"me id, name, email"} : std::vector<std::string>{});
    }
    // The profile: the graph's error signs out and fails; a result signs in.
    facebook->graph(true, {});
    // The "granted" case left no results and no sign-outs, so both the 33 and the single sign-out
    // come from the graph's error.
    EXPECT_EQ(table.results, std::vector<int>{33});
    EXPECT_EQ(facebook->logOuts, 1);

    table.results.clear();
    MakeFacebook().logIn();
    facebook->login(Granted({"email"}));
    // Set between the grant and the profile, because the account id is read from the client's
    // token: the graph's answer below has no id.
    facebook->token = "f9";
    facebook->graph(false, {{"name", ""}, {"email", "f@x.test"}});
    EXPECT_EQ(table.accounts.back(), (Account{1, "f9", "-", "f@x.test"}));
    EXPECT_EQ(table.results, std::vector<int>{9});
    EXPECT_EQ(Default("facebook_user_name"), "<none>");  // an empty name is not stored
    EXPECT_EQ(Default("facebook_user_email"), "f@x.test");

    // Signing out goes through the client and says nothing.
    table.results.clear();
    GetSocialController(1)->LogOut();
    // One sign-out from the graph's error and one from this call.
    EXPECT_EQ(facebook->logOuts, 2);
    EXPECT_TRUE(table.results.empty());
    EXPECT_FALSE(GetSocialController(1)->IsLoggedIn());
}

// Here the token comes from the address of the finished page and the profile from a host request,
// with the SDK client left out until the grant expires.
TEST_F(Clients, FacebookThroughTheBrowser)
{
    FacebookController& fb = MakeFacebook();
    WebBrowserController::showBrowser("https://www.fb.test/dialog/oauth", &fb);
    pages->Finish("https://www.fb.test/connect/login_success.html#access_token=FBT&expires_in=60");
    // The value ends at the "&", so expires_in is not taken into the stored token.
    EXPECT_EQ(Secret("facebook_access_token"), "FBT");
    ASSERT_EQ(hosts->requests.size(), 1u);
    EXPECT_EQ(hosts->Last().url, "https://graph.fb.test/v11.0/me?access_token=FBT&fields=id,name,email");
    EXPECT_EQ(hosts->Last().type, "SelfID");
    hosts->Answer(R"({"id":"55","name":"Fay","email":"f@x.test"})");
    EXPECT_EQ(table.accounts, (std::vector<Account>{{1, "55", "Fay", "f@x.test"}}));
    EXPECT_EQ(table.results, std::vector<int>{9});
    EXPECT_EQ(Default("facebook_user_id"), "55");

    struct Case
    {
        const char* what;
        std::function<void(Clients&)> step;
        std::vector<int> results;
    };
    // Looks the controller up at each call, as every step begins a new browser sign-in.
    auto open = [] { WebBrowserController::showBrowser("https://www.fb.test/dialog/oauth", FacebookController::sharedInstance()); };
    // Stops with the profile request sent and unanswered, so each case can choose its own answer.
    auto toProfile = [open](Clients& t) {
        open();
        t.pages->Finish("https://www.fb.test/connect/login_success.html#access_token=FBT");
    };
    // Closing the page and a refusal both count as a cancel, 1 + 64 = 65; the timeout gives 1 +
    // 128 = 129, and a failed or unreadable profile 1 + 32 = 33. An empty answer reports nothing
    // at all.
    const Case cases[] = {
        {"closed", [&](Clients& t) { open(); t.pages->CloseByPlayer(); }, {65}},
        {"timed out", [&](Clients& t) { open(); t.Advance(16); }, {129}},
        {"refused", [&](Clients& t) { open(); t.pages->Finish("https://www.fb.test/connect/login_success.html?error_reason=x"); }, {65}},
        {"error", [&](Clients& t) { toProfile(t); t.hosts->AnswerFailure("reset"); }, {33}},
        {"status other than 200", [&](Clients& t) { toProfile(t); t.hosts->AnswerFailure(nullptr); }, {33}},
        {"not JSON", [&](Clients& t) { toProfile(t); t.hosts->Answer("{\"id\":"); }, {33}},
        {"empty", [&](Clients& t) { toProfile(t); t.hosts->Answer(""); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        table.results.clear();
        c.step(*this);
        EXPECT_EQ(table.results, c.results);
    }

    // An expired grant signs out and signs in again through the client.
    facebook->asked.clear();
    toProfile(*this);
    hosts->Answer(R"({"error":{"type":"OAuthException","message":"expired"}})");
    // The client holds no token, so the new sign-in has to ask it; with a token held, logIn would
    // finish without a request.
    EXPECT_EQ(facebook->asked.size(), 1u);
    fb.webViewFacebookSignedOut();
    // Signing out in the web view is reported, 1 + 16 = 17, unlike the silent LogOut through the
    // client.
    EXPECT_EQ(table.results.back(), 17);
}

TEST_F(Clients, AKeptBrowserTokenIsLongerThanTwoCharacters)
{
    KeychainWrapper::StoreUsername("facebook_access_token", "ab", "vlm", nullptr, true);
    MakeFacebook();
    EXPECT_FALSE(GetSocialController(1)->IsLoggedIn());  // the client's token decides
    EXPECT_TRUE(FacebookController::HandleOpenURL("fb123://authorize"));
    EXPECT_FALSE(FacebookController::HandleOpenURL("velmora://?oauth_token=1"));
}

// One controller is taken through sign-out, restore, a failed sign-in, an empty user and a
// disconnect; calls and results pile up across the steps, so their order matters.
TEST_F(Clients, GoogleSignInRestoreAndSignOut)
{
    GoogleSignInController& g = MakeGoogle();
    EXPECT_EQ(google->configuredWith, "g-client");
    ASSERT_EQ(google->delegate, &g);

    // Nobody signed in: signing out still says so.
    g.signOut();
    EXPECT_EQ(table.results, std::vector<int>{20});

    google->previous = true;
    g.signIn();
    // A previous sign-in is restored without asking the player; the first entry is from the
    // sign-out above.
    EXPECT_EQ(google->calls, (std::vector<std::string>{"sign out", "restore"}));
    google->delegate->DidSignIn(GoogleSignInClient::User{"g1", "Ann", "a@x.test"}, 0);
    EXPECT_EQ(table.accounts, (std::vector<Account>{{4, "g1", "Ann", "a@x.test"}}));
    EXPECT_EQ(table.results, (std::vector<int>{20, 12}));
    EXPECT_TRUE(g.isLoggedIn());

    google->previous = false;
    g.signIn();
    EXPECT_EQ(google->calls.back(), "sign in");
    // No user and a nonzero code end in 4 + 32 = 36, and the earlier sign-in no longer counts.
    google->delegate->DidSignIn(std::nullopt, -4);
    EXPECT_FALSE(g.isLoggedIn());
    EXPECT_EQ(table.results.back(), 36);

    google->delegate->DidSignIn(GoogleSignInClient::User{"", "", ""}, 0);
    // Only an empty id is replaced by "-"; an empty name and e-mail are passed on as they are.
    EXPECT_EQ(table.accounts.back(), (Account{4, "-", "", ""}));
    google->delegate->DidDisconnect();
    EXPECT_FALSE(g.isLoggedIn());
    EXPECT_EQ(table.results.back(), 36);

    EXPECT_TRUE(g.openURL("g-client:/callback"));
    EXPECT_FALSE(g.openURL("velmora://x"));
}

// Slot 2 is VK and slot 3 the microblog. Each is installed on its own settings alone, so a missing
// consumer secret empties slot 3 and leaves slot 2 filled.
TEST_F(Clients, TheProductInstallsOnlyTheWebSignInsWhoseSettingsAreComplete)
{
    struct Case
    {
        const char* what;
        std::function<void(SocialSettings&)> change;
        bool vk, microblog;
    };
    const Case cases[] = {
        {"shipped: all empty", [](SocialSettings& s) { s = SocialSettings(); }, false, false},
        {"complete", [](SocialSettings&) {}, true, true},
        {"no consumer secret", [](SocialSettings& s) { s.microblogConsumerSecret.clear(); }, true, false},
        {"no VK client", [](SocialSettings& s) { s.vkClientId.clear(); }, false, true},
    };
    // Read once and copied for each case, so that a field cleared in one case is back in the next.
    const SocialSettings complete = GetSocialSettings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this, a controller installed by the case before could still fill a slot that
        // should now be empty.
        ResetSocialControllers();
        SocialSettings settings = complete;
        c.change(settings);
        InstallSocialControllers(settings);
        EXPECT_EQ(GetSocialController(2) != nullptr, c.vk);
        EXPECT_EQ(GetSocialController(3) != nullptr, c.microblog);
        // No client of either network exists here.
        EXPECT_EQ(GetSocialController(1), nullptr);
        EXPECT_EQ(GetSocialController(4), nullptr);
    }
}

// The VK sign-in over scripted pages and recorded hosts.

#include "LinkOpener.h"
#include "QNLog.h"
#include "SocialFixture.h"
#include "VKontakteController.h"

namespace {

// Built from the fixture's OAuth host and client id 123; the empty scope is part of the expected
// text.
const char* kAuthorize = "https://oauth.vk.test/authorize?client_id=123&scope=&redirect_uri=https://oauth.vk.test/"
                         "blank.html&display=popup&v=5.131&response_type=token&revoke=1&sdk_version=1.0.8.6";
// The grant arrives in the fragment after #: T and 42 return in kProfile as access_token and
// user_id.
const char* kResult = "https://oauth.vk.test/blank.html#access_token=T&expires_in=0&user_id=42";
const char* kProfile =
    "https://api.vk.test/method/users.get?user_id=42&fields=photo_max_orig,city&v=5.131&access_token=T";

// Puts a fresh VKontakteController into slot 2 for each Make; its sign-in has one page and then
// one request, for the profile.
class VKontakte : public SocialTest
{
protected:
    VKontakteController& Make()
    {
        auto controller = std::make_unique<VKontakteController>(hosts);
        VKontakteController& made = *controller;
        SetSocialController(2, std::move(controller));
        return made;
    }
    // Signs in through the page up to the profile request.
    VKontakteController& ThroughThePage()
    {
        // Leaves the profile request unanswered, so the caller decides how the sign-in ends.
        VKontakteController& vk = Make();
        vk.logIn();
        pages->Finish(kResult);
        return vk;
    }
};

}  // namespace

TEST_F(VKontakte, ThePageThenTheProfileSignsIn)
{
    VKontakteController& vk = Make();
    EXPECT_FALSE(vk.isLoggedIn());
    vk.logIn();
    EXPECT_EQ(pages->loads, std::vector<std::string>{kAuthorize});
    EXPECT_EQ(VKontakteController::AuthorizeURL(), kAuthorize);
    pages->Finish(kResult);
    ASSERT_EQ(hosts->requests.size(), 1u);
    EXPECT_EQ(hosts->Last().method, "GET");
    EXPECT_EQ(hosts->Last().url, kProfile);
    EXPECT_EQ(hosts->Last().type, "SelfID");
    // Both are stored before the profile is answered: the token in the keychain, the user id in
    // UserDefaults.
    EXPECT_EQ(Secret("vk_access_token"), "T");
    EXPECT_EQ(Default("vk_user_id"), "42");
    hosts->Answer(R"({"response":[{"first_name":"A","last_name":"B"}]})");
    EXPECT_EQ(table.accounts, (std::vector<Account>{{2, "42", "A B", "-"}}));
    EXPECT_EQ(table.results, std::vector<int>{10});
    EXPECT_TRUE(vk.isLoggedIn());
    // Well past the 15.5 seconds that time a page out: the finished page must have ended its
    // timer, or 130 would follow.
    Advance(30);
    EXPECT_EQ(table.results, std::vector<int>{10});
}

TEST_F(VKontakte, PageOutcomesAndTheHostsFailures)
{
    struct Case
    {
        const char* what;
        std::function<void(VKontakte&)> step;
        std::vector<int> results;
    };
    // What goes wrong at the page gives one code: 66 for an error or a closed page, 130 for a
    // timeout. A bad profile answer signs out with 18 and then fails with 34; an empty body gives
    // nothing.
    const Case cases[] = {
        {"error page", [](VKontakte& t) { t.pages->Finish("https://oauth.vk.test/blank.html#error=access_denied"); }, {66}},
        {"closed", [](VKontakte& t) { t.pages->CloseByPlayer(); }, {66}},
        {"timed out", [](VKontakte& t) { t.Advance(15.5); }, {130}},
        {"transport error", [](VKontakte& t) { t.pages->Finish(kResult); t.hosts->AnswerFailure("timeout"); }, {18, 34}},
        {"status other than 200", [](VKontakte& t) { t.pages->Finish(kResult); t.hosts->AnswerFailure(nullptr); }, {18, 34}},
        {"not JSON", [](VKontakte& t) { t.pages->Finish(kResult); t.hosts->Answer("<html>"); }, {18, 34}},
        {"empty body", [](VKontakte& t) { t.pages->Finish(kResult); t.hosts->Answer(""); }, {}},
        {"other error code", [](VKontakte& t) { t.pages->Finish(kResult); t.hosts->Answer(R"({"error":{"error_code":6}})"); }, {18, 34}},
        {"wrong types", [](VKontakte& t) { t.pages->Finish(kResult); t.hosts->Answer(R"({"response":{"first_name":1}})"); }, {18, 34}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        table.results.clear();
        VKontakteController& vk = Make();
        vk.logIn();
        c.step(*this);
        EXPECT_EQ(table.results, c.results);
        // The controller goes before its token, so the next case starts with neither.
        ResetSocialControllers();
        KeychainWrapper::DeleteItem("vk_access_token", "vlm", nullptr);
    }
}

TEST_F(VKontakte, AuthorisationFailedSignsOutAndShowsThePageAgain)
{
    VKontakteController& vk = ThroughThePage();
    hosts->Answer(R"({"error":{"error_code":5,"error_msg":"User authorization failed"}})");
    // Code 5 signs out without the 34 that code 6 brings, because a new grant starts instead.
    EXPECT_EQ(table.results, std::vector<int>{18});
    EXPECT_FALSE(vk.isLoggedIn());
    EXPECT_EQ(Secret("vk_access_token"), "");
    EXPECT_EQ(pages->loads, (std::vector<std::string>{kAuthorize, kAuthorize}));
}

TEST_F(VKontakte, APageWithoutAUserIdAsksForNoProfile)
{
    VKontakteController& vk = Make();
    vk.logIn();
    pages->Finish("https://oauth.vk.test/blank.html#access_token=T&expires_in=0");
    EXPECT_TRUE(hosts->requests.empty());
    EXPECT_TRUE(table.results.empty());
    // For a grant just made the token is enough to count as signed in; a kept one also needs the
    // user id.
    EXPECT_TRUE(vk.isLoggedIn());
}

TEST_F(VKontakte, AKeptSignInNeedsAUserIdAndALongerToken)
{
    struct Case
    {
        const char* token;
        const char* userId;
        bool restored;
    };
    // Two characters are too short for a kept token, three are enough, and an empty user id spoils
    // a good token.
    for (const Case& c : {Case{"ab", "42", false}, Case{"abc", "42", true}, Case{"abc", "", false}})
    {
        SCOPED_TRACE(c.token + std::string("/") + c.userId);
        KeychainWrapper::StoreUsername("vk_access_token", c.token, "vlm", nullptr, true);
        UserDefaults::SetString("vk_user_id", c.userId);
        EXPECT_EQ(Make().isLoggedIn(), c.restored);
    }
    // A kept sign-in goes straight to the profile.
    UserDefaults::SetString("vk_user_id", "42");
    // The token abc is still stored from the last case, where only the user id was missing.
    Make().logIn();
    EXPECT_TRUE(pages->loads.empty());
    ASSERT_EQ(hosts->requests.size(), 1u);
    // A result of 0 means the address starts with this text; what follows is left open.
    EXPECT_EQ(hosts->Last().url.find("https://api.vk.test/method/users.get?user_id=42&"), 0u);

    // Signing out forgets both and says so.
    table.results.clear();
    GetSocialController(2)->LogOut();
    EXPECT_EQ(table.results, std::vector<int>{18});
    EXPECT_EQ(Secret("vk_access_token"), "");
    EXPECT_EQ(Default("vk_user_id"), "");
}

TEST_F(VKontakte, HostileAnswers)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string big = R"({"response":[{"first_name":")" + std::string(4 << 20, 'x') + R"(","last_name":"B"}]})";
    // Nesting too deep, two texts cut short, an error that is not an object, and three valid texts
    // without a usable response entry: each counts as a failed profile.
    const std::string cases[] = {deep, R"({"response":[{"first_name":"A","last_name":"B")", R"({"response":[)",
                                 R"({"error":"text"})", R"([1,2,3])", R"("response")", R"({"response":[null]})"};
    for (const std::string& body : cases)
    {
        table.results.clear();
        ThroughThePage();
        hosts->Answer(body);
        EXPECT_EQ(table.results, (std::vector<int>{18, 34})) << body.substr(0, 40);
        ResetSocialControllers();
    }
    table.results.clear();
    table.accounts.clear();
    ThroughThePage();
    hosts->Answer(big);
    EXPECT_EQ(table.results, std::vector<int>{10});
    ASSERT_EQ(table.accounts.size(), 1u);
    // 4194304 letters, then the space and "B".
    EXPECT_EQ(table.accounts[0].name.size(), (4u << 20) + 2);
}

TEST_F(VKontakte, WithoutAHostThatWatchesPagesTheGrantFailsAtOnce)
{
    // The system browser: the grant's result page would never be seen.
    std::vector<std::vector<std::string>> launched;
    // Returns true as if the browser had opened, so only the empty list shows that nothing was
    // launched.
    SetLinkLauncher([&launched](const std::vector<std::string>& arguments) {
        launched.push_back(arguments);
        return true;
    });
    // Takes the scripted pages away; the fixture's pages pointer is not to be used from here on.
    SetWebPageHost(nullptr);
    _QNLog::Instance().Clear();
    VKontakteController& vk = Make();
    vk.logIn();
    EXPECT_EQ(table.results, std::vector<int>{34});
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(WebBrowserController::current(), nullptr);
    EXPECT_TRUE(_QNLog::Instance().Contains("[VK] Sign-in needs a browser that reports its pages"));
    Advance(60);
    EXPECT_EQ(table.results, std::vector<int>{34});
    EXPECT_FALSE(vk.isLoggedIn());

    // A kept sign-in needs no page and still signs in; its refused authorisation signs out, and
    // the fresh grant fails as the first did.
    table.results.clear();
    KeychainWrapper::StoreUsername("vk_access_token", "abc", "vlm", nullptr, true);
    UserDefaults::SetString("vk_user_id", "42");
    // The same controller, made before these values were stored: logIn must look at the stores
    // again.
    vk.logIn();
    ASSERT_EQ(hosts->requests.size(), 1u);
    hosts->Answer(R"({"error":{"error_code":5}})");
    EXPECT_EQ(table.results, (std::vector<int>{18, 34}));
    EXPECT_TRUE(launched.empty());
    // The launcher refers to the local launched, so it is taken out before that goes.
    SetLinkLauncher(nullptr);
}

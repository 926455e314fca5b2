// The microblog sign-in over scripted pages and recorded hosts: the OAuth road, the callback and
// the screening of answers.

#include "SocialFixture.h"
#include "TwitterController.h"

namespace {

// RT is the token of the scripted request-token answer, so a match with the loaded page shows the
// token was carried into its address.
const char* kAuthenticate = "https://api.example.test/oauth/authenticate?oauth_token=RT";
const char* kCredentials = R"({"screen_name":"","name":"Bob","id_str":"7"})";

// Puts a TwitterController into slot 3 and leads it up to the authenticate page; hosts outlives
// each replaced controller, so request numbers keep rising within a test.
class Twitter : public SocialTest
{
protected:
    TwitterController& Make()
    {
        auto controller = std::make_unique<TwitterController>(hosts);
        // The OAuth signature covers the nonce and the time; with both fixed, the first test can
        // compare it with a constant.
        controller->SetNonceSource([] { return std::string("abcdefghijklmnopqrstuvwxyz012345"); });
        controller->SetClock([] { return int64_t{1700000000}; });
        // Taken before the move: the object stays where it is on the heap, and the reference holds
        // until slot 3 gets another controller.
        TwitterController& made = *controller;
        SetSocialController(3, std::move(controller));
        return made;
    }
    // Up to the authenticate page.
    TwitterController& ToThePage()
    {
        TwitterController& twitter = Make();
        twitter.logIn();
        hosts->Answer("oauth_token=RT&oauth_token_secret=S&oauth_callback_confirmed=true");
        return twitter;
    }
    std::string Header(size_t request) const
    {
        const HTTPHeaders& headers = hosts->requests.at(request).headers;
        return headers.size() == 1 && headers[0].first == "Authorization" ? headers[0].second : "<none>";
    }
};

}  // namespace

TEST_F(Twitter, TheWholeRoadSignsIn)
{
    TwitterController& twitter = Make();
    twitter.logIn();
    ASSERT_EQ(hosts->requests.size(), 1u);
    EXPECT_EQ(hosts->Last().method, "POST");
    EXPECT_EQ(hosts->Last().url, "https://api.example.test/oauth/request_token");
    EXPECT_EQ(hosts->Last().type, "RequestToken");
    // Depends on the nonce, the clock and the microblog keys and host of the fixture; changing one
    // of these calls for a new expected value.
    EXPECT_NE(Header(0).find("oauth_signature=\"vyWLNncDWnAnf%2BwZr5lEOZKEQHY%3D\""), std::string::npos);
    hosts->Answer("oauth_token=RT&oauth_token_secret=S&oauth_callback_confirmed=true");
    EXPECT_EQ(pages->loads, std::vector<std::string>{kAuthenticate});
    pages->Finish(kAuthenticate);

    EXPECT_TRUE(twitter.openURL("velmora://?oauth_token=RT&oauth_verifier=V"));
    EXPECT_EQ(WebBrowserController::current(), nullptr);
    ASSERT_EQ(hosts->requests.size(), 2u);
    EXPECT_EQ(hosts->Last().url, "https://api.example.test/oauth/access_token");
    EXPECT_EQ(hosts->Last().type, "RequestAccessToken");
    EXPECT_NE(Header(1).find("oauth_token=\"RT\",oauth_verifier=\"V\""), std::string::npos) << Header(1);
    hosts->Answer("oauth_token=AT&oauth_token_secret=ATS&user_id=7");
    EXPECT_EQ(Secret("twitter_access_token"), "AT");
    EXPECT_EQ(Secret("twitter_access_token_secret"), "ATS");

    ASSERT_EQ(hosts->requests.size(), 3u);
    EXPECT_EQ(hosts->Last().method, "GET");
    EXPECT_EQ(hosts->Last().url, "https://api.example.test/1.1/account/verify_credentials.json");
    EXPECT_NE(Header(2).find("oauth_token=\"AT\""), std::string::npos);
    hosts->Answer(kCredentials);
    EXPECT_EQ(table.accounts, (std::vector<Account>{{3, "7", "Bob", "-"}}));
    // Codes here are one above those VKontakteTest expects for the same ending: 11 against 10 for
    // a sign-in, 19 against 18 for a sign-out, 67 against 66 for a closed page.
    EXPECT_EQ(table.results, std::vector<int>{11});
    EXPECT_TRUE(twitter.isLoggedIn());
    // Not waiting any more: a later link is not the callback.
    EXPECT_FALSE(twitter.openURL("velmora://?oauth_token=RT&oauth_verifier=V"));
}

TEST_F(Twitter, CallbacksThatDoNotMatchCloseAsCancelled)
{
    // In turn: a foreign token, a refusal, no parameters, no verifier, and a token name without a
    // value. The link is still taken each time, since a page is waiting, but it ends the sign-in.
    for (const char* callback : {"velmora://?oauth_token=OTHER&oauth_verifier=V", "velmora://?denied=RT",
                                 "velmora://", "velmora://?oauth_token=RT", "velmora://?oauth_verifier=V&oauth_token"})
    {
        SCOPED_TRACE(callback);
        table.results.clear();
        ToThePage();
        EXPECT_TRUE(TwitterController::sharedInstance()->openURL(callback));
        EXPECT_EQ(WebBrowserController::current(), nullptr);
        EXPECT_EQ(table.results, std::vector<int>{67});
        EXPECT_EQ(hosts->Unanswered(), 0u);
    }
    // No page open: the link is not taken.
    EXPECT_FALSE(TwitterController::sharedInstance()->openURL("velmora://?oauth_token=RT&oauth_verifier=V"));
}

TEST_F(Twitter, CredentialNames)
{
    struct Case
    {
        const char* body;
        Account account;
    };
    // A non-empty screen_name wins and gets an @, then name is used, then none. Values that are
    // not strings count as absent: 5 falls through to "Bob", and the number 7 gives no id.
    const Case cases[] = {
        {R"({"screen_name":"x","name":"Bob","id_str":"7"})", {3, "7", "@x", "-"}},
        {R"({"screen_name":"","name":"","id_str":"7"})", {3, "7", "-", "-"}},
        {R"({"screen_name":5,"name":"Bob","id_str":7})", {3, "-", "Bob", "-"}},
        // A name that holds "error" is a name.
        {R"({"screen_name":"","name":"Errorist","id_str":"8","description":"an error"})", {3, "8", "Errorist", "-"}},
        {"not json at all", {3, "-", "-", "-"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        table.accounts.clear();
        table.results.clear();
        // Both secrets are stored before Make, so the new controller already counts as signed in
        // and logIn goes straight to the credentials.
        KeychainWrapper::StoreUsername("twitter_access_token", "AT", "vlm", nullptr, true);
        KeychainWrapper::StoreUsername("twitter_access_token_secret", "ATS", "vlm", nullptr, true);
        TwitterController& twitter = Make();
        EXPECT_TRUE(twitter.isLoggedIn());
        twitter.logIn();
        EXPECT_EQ(hosts->Last().type, "VerifyCredentials");
        hosts->Answer(c.body);
        EXPECT_EQ(table.accounts, std::vector<Account>{c.account});
        // Even an answer that is not JSON ends in a sign-in; the credentials only supply the name
        // and id.
        EXPECT_EQ(table.results, std::vector<int>{11});
    }
}

TEST_F(Twitter, ScreeningOfAnswers)
{
    struct Case
    {
        const char* what;
        std::function<void(RecordedHosts&)> answer;
        std::vector<int> results;
    };
    // Each answer is given to the request for a token. A failure reports 19 and then 35, an empty
    // body reports nothing, and the cut-off answer fails because its confirmation field is
    // incomplete.
    const Case cases[] = {
        {"transport error", [](RecordedHosts& h) { h.AnswerFailure("refused"); }, {19, 35}},
        {"status other than 200", [](RecordedHosts& h) { h.AnswerFailure(nullptr); }, {19, 35}},
        {"empty body", [](RecordedHosts& h) { h.Answer(""); }, {}},
        {"JSON errors", [](RecordedHosts& h) { h.Answer(R"({"errors":[{"code":32,"message":"Could not authenticate"}]})"); }, {19, 35}},
        {"JSON error", [](RecordedHosts& h) { h.Answer(R"({"error":"Bad"})"); }, {19, 35}},
        {"not confirmed", [](RecordedHosts& h) { h.Answer("oauth_token=RT&oauth_callback_confirmed=false"); }, {19, 35}},
        {"cut off", [](RecordedHosts& h) { h.Answer("oauth_token=RT&oauth_callback_conf"); }, {19, 35}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        table.results.clear();
        Make().logIn();
        c.answer(*hosts);
        EXPECT_EQ(table.results, c.results);
        EXPECT_EQ(hosts->Unanswered(), 0u);
    }
}

TEST_F(Twitter, AnExpiredTokenStartsOneFreshSignInPerPlayerAction)
{
    KeychainWrapper::StoreUsername("twitter_access_token", "AT", "vlm", nullptr, true);
    KeychainWrapper::StoreUsername("twitter_access_token_secret", "ATS", "vlm", nullptr, true);
    TwitterController& twitter = Make();
    const char* expired = R"({"errors":[{"code":89,"message":"Invalid or expired token."}]})";
    twitter.logIn();
    // The stored tokens led to VerifyCredentials; its expired answer signs out with 19 and sends a
    // RequestToken request by itself.
    hosts->Answer(expired);
    // Signed out, then a fresh sign-in from a request token.
    EXPECT_EQ(table.results, std::vector<int>{19});
    EXPECT_EQ(hosts->Last().type, "RequestToken");
    // A key that stays revoked does not loop.
    hosts->Answer(R"({"errors":[{"code":89,"message":"INVALID OR EXPIRED TOKEN"}]})");
    // The first 19 is from the expired credentials; the second refusal adds 19 and 35 and sends
    // nothing more.
    EXPECT_EQ(table.results, (std::vector<int>{19, 19, 35}));
    EXPECT_EQ(hosts->Unanswered(), 0u);
    // The player's next tap may try once more.
    twitter.logIn();
    hosts->Answer(expired);
    // The tap's own request was answered as expired, so the one left open is the retry this tap
    // was allowed.
    EXPECT_EQ(hosts->Unanswered(), 1u);
    EXPECT_EQ(hosts->Last().type, "RequestToken");
}

TEST_F(Twitter, BrowserEndingsAndSigningOut)
{
    ToThePage();
    // Virtual seconds, enough for a page that never finishes to time out.
    Advance(15.5);
    EXPECT_EQ(table.results, std::vector<int>{131});
    table.results.clear();
    TwitterController& twitter = ToThePage();
    pages->CloseByPlayer();
    EXPECT_EQ(table.results, std::vector<int>{67});
    // The page was closed: a late callback is not taken.
    EXPECT_FALSE(twitter.openURL("velmora://?oauth_token=RT&oauth_verifier=V"));

    table.results.clear();
    KeychainWrapper::StoreUsername("twitter_access_token", "AT", "vlm", nullptr, true);
    KeychainWrapper::StoreUsername("twitter_access_token_secret", "ATS", "vlm", nullptr, true);
    TwitterController& kept = Make();
    kept.logOut();
    EXPECT_EQ(table.results, std::vector<int>{19});
    EXPECT_FALSE(kept.isLoggedIn());
    EXPECT_EQ(Secret("twitter_access_token"), "");
    EXPECT_EQ(Secret("twitter_access_token_secret"), "");
}

TEST_F(Twitter, HostileCallbacksAndAnswers)
{
    const std::string separators(100000, '&');
    const std::string huge(1 << 20, 'v');
    // The first three lack a matching token or a verifier; the last has both, but a bare denied
    // still refuses the sign-in.
    for (const std::string& callback :
         {"velmora://?" + separators, "velmora://?oauth_token=RT&" + separators + "oauth_verifier",
          "velmora://?" + huge + "&oauth_token=RT", "velmora://?oauth_token=RT&oauth_verifier=" + huge + "&denied"})
    {
        table.results.clear();
        ToThePage();
        EXPECT_TRUE(TwitterController::sharedInstance()->openURL(callback));
        EXPECT_EQ(table.results, std::vector<int>{67});
    }
    // A huge verifier at the end is a verifier.
    ToThePage();
    EXPECT_TRUE(TwitterController::sharedInstance()->openURL("velmora://?oauth_token=RT&oauth_verifier=" + huge));
    EXPECT_EQ(hosts->Last().type, "RequestAccessToken");
    // The brackets balance, so only the depth of 100000 arrays is unusual.
    const std::string deep = "{\"errors\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    table.results.clear();
    hosts->Answer(deep);  // not JSON to the screening: taken as a form answer without a token
    EXPECT_EQ(hosts->Last().type, "VerifyCredentials");
    // Here errors is a plain string with no code 89, behind 3145728 spaces, and it still counts as
    // an expired token.
    hosts->Answer(R"({"errors":)" + std::string(3 << 20, ' ') + R"("Invalid or expired token"})");
    EXPECT_EQ(table.results, std::vector<int>{19});
    EXPECT_EQ(hosts->Last().type, "RequestToken");
}

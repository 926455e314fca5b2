// The microblog sign-in against its hosts on a loopback TLS server, through HTTPClient with the
// server's certificate as its only authority (verification on), and the callback through the
// application's order of URL receivers.

#include "AppDelegate.h"
#include "HTTPClient.h"
#include "LoopbackHttpsServer.h"
#include "SocialFixture.h"
#include "TwitterController.h"

#include <chrono>
#include <thread>

namespace {

// Runs the microblog sign-in over real HTTPS requests to a local server, while the browser pages
// stay under the test's control. The request token leads to the authentication page, the callback
// link brings the verifier, and the access token and credentials follow. The main loop has to be
// turned for the answers to arrive, which RunUntil does. HTTP settings are shared by the process,
// so the fixture puts them back after each test.
class LoopbackRoad : public SocialTest
{
public:
    void SetUp() override
    {
        // The base comes first because the settings changed below are the ones it has prepared.
        SocialTest::SetUp();
        ASSERT_TRUE(server.Ok());
        SocialSettings settings = GetSocialSettings();
        settings.microblogApiHost = server.Host();
        SetSocialSettings(settings);
        HTTPClient::SetAttemptTimeout(5);
        server.Serve("/oauth/request_token", "oauth_token=RT&oauth_token_secret=S&oauth_callback_confirmed=true");
        // screen_name is empty here and in the credentials, so the account has to take its name
        // from "name", which is Bob.
        server.Serve("/oauth/access_token", "oauth_token=AT&oauth_token_secret=ATS&screen_name=");
        server.Serve("/1.1/account/verify_credentials.json", R"({"screen_name":"","name":"Bob","id_str":"7"})");
    }
    void TearDown() override
    {
        // Controllers go before the HTTP client they send through, and the base's own cleanup
        // comes last.
        ResetSocialControllers();
        HTTPClient::dispose();
        // The authority and the timeout are static and would otherwise carry over into later
        // tests.
        HTTPClient::SetCertificateAuthority(std::string());
        HTTPClient::SetAttemptTimeout(10);
        SocialTest::TearDown();
    }
    TwitterController& Make()
    {
        // HTTPSocialHosts sends through HTTPClient, where the other tests use scripted hosts.
        auto controller = std::make_unique<TwitterController>(std::make_shared<HTTPSocialHosts>());
        TwitterController& made = *controller;
        SetSocialController(3, std::move(controller));
        return made;
    }
    template <class Done>
    bool RunUntil(Done done)
    {
        // A steady clock keeps the 30 second limit unaffected by changes to the system time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end)
            MainLoop::sharedInstance()->RunOnce(0.05);
        // Asked once more, so a condition met in the very last turn still counts.
        return done();
    }

    LoopbackHttpsServer server;
};

}  // namespace

TEST_F(LoopbackRoad, RequestTokenPageCallbackAccessTokenCredentials)
{
    // Each test sets the authority itself before signing in, as the choice of certificate is what
    // tells them apart.
    HTTPClient::SetCertificateAuthority(server.CertificateFile());
    Make().logIn();
    ASSERT_TRUE(RunUntil([&] { return !pages->loads.empty(); }));
    EXPECT_EQ(pages->loads.back(), "https://" + server.Host() + "/oauth/authenticate?oauth_token=RT");
    // Only ends the page load; the verifier arrives with the link below.
    pages->Finish(pages->loads.back());
    // The link comes back through the application: not an invitation, not Facebook's.
    EXPECT_TRUE(AppDelegate::openURL("velmora://?oauth_token=RT&oauth_verifier=V9"));
    ASSERT_TRUE(RunUntil([&] { return !table.results.empty(); }));
    // Slot 3 plus 8 for signed in.
    EXPECT_EQ(table.results, std::vector<int>{11});
    EXPECT_EQ(table.accounts, (std::vector<Account>{{3, "7", "Bob", "-"}}));

    const auto requests = server.Requests();
    // The authentication page is loaded by the scripted browser, so the server sees just the two
    // token requests and the credential check.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header("Authorization").rfind("OAuth oauth_nonce=\"", 0), 0u);
    // The server's library hands header values over percent-decoded.
    EXPECT_NE(requests[0].Header("Authorization").find("oauth_callback=\"velmora://\""), std::string::npos)
        << requests[0].Header("Authorization");
    // Shows that the token and verifier taken from the link are sent on in the second request.
    EXPECT_NE(requests[1].Header("Authorization").find("oauth_token=\"RT\",oauth_verifier=\"V9\""), std::string::npos);
    EXPECT_EQ(requests[2].method, "GET");
    // From here the access token AT has taken the place of the request token RT.
    EXPECT_NE(requests[2].Header("Authorization").find("oauth_token=\"AT\""), std::string::npos);
    // A fresh nonce for each request.
    EXPECT_NE(requests[0].Header("Authorization").substr(0, 50), requests[2].Header("Authorization").substr(0, 50));
    EXPECT_EQ(Secret("twitter_access_token"), "AT");
}

// The authority belongs to a second server, so the handshake fails before any HTTP request is
// sent. That is why the first server has none recorded and no page is opened.
TEST_F(LoopbackRoad, AnUntrustedCertificateFailsTheSignIn)
{
    LoopbackHttpsServer other;
    ASSERT_TRUE(other.Ok());
    HTTPClient::SetCertificateAuthority(other.CertificateFile());
    Make().logIn();
    ASSERT_TRUE(RunUntil([&] { return !table.results.empty(); }));
    // 3 + 16 = 19 for signed out, then 3 + 32 = 35 for failed.
    EXPECT_EQ(table.results, (std::vector<int>{19, 35}));
    EXPECT_TRUE(pages->loads.empty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(LoopbackRoad, AStatusOtherThan200AndACutOffAnswerEndTheSignIn)
{
    HTTPClient::SetCertificateAuthority(server.CertificateFile());
    // The body still holds a token and the confirmation, so it is the status alone that must end
    // the sign-in.
    server.Serve("/oauth/request_token", "oauth_token=RT&oauth_callback_confirmed=true", 401);
    Make().logIn();
    ASSERT_TRUE(RunUntil([&] { return !table.results.empty(); }));
    EXPECT_EQ(table.results, (std::vector<int>{19, 35}));

    table.results.clear();
    server.Handle("/oauth/request_token", [](const httplib::Request&, httplib::Response& response) {
        // Announces 500 bytes but delivers 34, so the transfer ends short. The part that arrives
        // already holds a token, which must not be used.
        response.set_header("Content-Length", "500");
        response.body = "oauth_token=RT&oauth_callback_conf";
    });
    Make().logIn();
    ASSERT_TRUE(RunUntil([&] { return !table.results.empty(); }));
    EXPECT_EQ(table.results.back(), 35);
}

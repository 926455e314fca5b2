#pragma once
// Sign-in to the microblog (network 3) with OAuth 1.0a: a request token, the authenticate page in
// the browser, the callback under the application's scheme, the access token and a credential
// check.

#include "HTTPClient.h"
#include "OAuth1.h"
#include "SocialHosts.h"
#include "SocialSignIn.h"
#include "WebBrowserController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TwitterController : public SocialSignInController, public HTTPResponseDelegate, public WebBrowserDelegate
{
public:
    static constexpr int kNetwork = 3;
    static constexpr const char* kCallback = "velmora://";

    // Restores a kept sign-in (a token and its secret, both non-empty).
    explicit TwitterController(std::shared_ptr<SocialHosts> hosts);
    ~TwitterController() override;
    static TwitterController* sharedInstance();

    // A player's sign-in: an expired token may start one fresh sign-in of its own.
    void logIn();
    void logOut();
    bool isLoggedIn() const { return _logged; }
    // The callback of the authenticate page; true when taken.
    bool openURL(const std::string& url);

    void LogIn() override { logIn(); }
    void LogOut() override { logOut(); }
    bool IsLoggedIn() const override { return _logged; }

    void ResponseAccepted(const std::string& type, const std::string* data, const std::string* error) override;
    void webViewTimeout() override;
    void webViewClosed() override;

    // The headers of the three requests, for the given nonce and time.
    static std::string RequestTokenHeader(const std::string& url, const std::string& nonce, int64_t timestamp);
    static std::string AccessTokenHeader(const std::string& url, const std::string& nonce, int64_t timestamp,
                                         const std::string& requestToken, const std::string& verifier);
    static std::string CredentialsHeader(const std::string& url, const std::string& nonce, int64_t timestamp,
                                         const std::string& accessToken, const std::string& tokenSecret);

    // Tests fix the nonce and the clock.
    void SetNonceSource(std::function<std::string()> nonce) { _nonce = std::move(nonce); }
    void SetClock(std::function<int64_t()> clock) { _clock = std::move(clock); }

private:
    void StartSignIn();
    void RequestToken();
    void RequestAccessToken(const std::string& verifier);
    void VerifyCredentials();
    void Fail();
    bool Screen(const std::string* data, const std::string* error);
    std::string Url(const char* path) const;

    std::shared_ptr<SocialHosts> _hosts;
    std::function<std::string()> _nonce;
    std::function<int64_t()> _clock;
    bool _logged = false;
    bool _interceptURL = false;
    bool _freshSignInTried = false;
    std::string _oauth_token;
    std::string _accessToken;
    std::string _accessTokenSecret;
};

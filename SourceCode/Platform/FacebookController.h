#pragma once
// Sign-in to Facebook (network 1) through the network's client, and through the in-application
// browser (no page of this game opens that path; tests reach it).

#include "HTTPClient.h"
#include "SocialClients.h"
#include "SocialHosts.h"
#include "SocialSignIn.h"
#include "WebBrowserController.h"

#include <memory>
#include <string>

class FacebookController : public SocialSignInController, public HTTPResponseDelegate, public WebBrowserDelegate
{
public:
    static constexpr int kNetwork = 1;

    FacebookController(std::shared_ptr<FacebookClient> client, std::shared_ptr<SocialHosts> hosts);
    ~FacebookController() override;
    static FacebookController* sharedInstance();
    // The client's application-delegate hook for an opened URL; false without a controller.
    static bool HandleOpenURL(const std::string& url);

    void logIn();
    void logOut();
    // Whether the client holds a current access token.
    bool isLoggedIn() const;

    void LogIn() override { logIn(); }
    void LogOut() override { logOut(); }
    bool IsLoggedIn() const override { return isLoggedIn(); }

    void webViewFacebookSignedIn(const std::string& accessToken) override;
    void webViewFacebookSignedOut();
    void webViewTimeout() override;
    void webViewClosed() override;
    void ResponseAccepted(const std::string& type, const std::string* data, const std::string* error) override;

private:
    void OnLogin(const FacebookClient::LoginResult& result);
    void OnProfile(bool error, const std::map<std::string, std::string>& result);
    void FailBrowserSignIn();

    std::shared_ptr<FacebookClient> _loginManager;
    std::shared_ptr<SocialHosts> _hosts;
    std::shared_ptr<bool> _alive;
    bool _logged = false;
    std::string _accessToken;
};

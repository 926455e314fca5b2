#pragma once
// Sign-in to the VK network (network 2): an OAuth 2.0 implicit grant in the in-application
// browser, then the user's name from the network's API.

#include "HTTPClient.h"
#include "SocialHosts.h"
#include "SocialSignIn.h"
#include "WebBrowserController.h"

#include <memory>
#include <string>

class VKontakteController : public SocialSignInController, public HTTPResponseDelegate, public WebBrowserDelegate
{
public:
    static constexpr int kNetwork = 2;

    // Restores a kept sign-in (a user id and a token longer than 2 characters).
    explicit VKontakteController(std::shared_ptr<SocialHosts> hosts);
    ~VKontakteController() override;
    static VKontakteController* sharedInstance();

    void logIn();
    void logOut();
    bool isLoggedIn() const { return _logged; }

    void LogIn() override { logIn(); }
    void LogOut() override { logOut(); }
    bool IsLoggedIn() const override { return _logged; }

    // "https://" + OAuth host + "/authorize?..." for the configured client.
    static std::string AuthorizeURL();

    void ResponseAccepted(const std::string& type, const std::string* data, const std::string* error) override;
    void webViewVKSuccessfully(const std::string& accessToken, const std::optional<std::string>& userId) override;
    void webViewTimeout() override;
    void webViewClosed() override;

private:
    void SignIn(const std::string& accessToken, const std::string& userId);
    void Fail();

    std::shared_ptr<SocialHosts> _hosts;
    bool _logged = false;
    std::string _accessToken;
    std::string _userId;
};

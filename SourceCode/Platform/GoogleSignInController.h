/*
 * Declares a sign-in controller that offers its actions twice: as its own signIn and signOut, and
 * as the SocialSignInController overrides that forward to them.
 */
#pragma once
// Sign-in to Google (network 4) through the network's client.

#include "SocialClients.h"
#include "SocialSignIn.h"

#include <memory>
#include <string>

class GoogleSignInController : public SocialSignInController, public GoogleSignInClient::Delegate
{
public:
    static constexpr int kNetwork = 4;
    // The client's code for "never signed in, or signed out since".
    static constexpr int kNoPreviousSignIn = -4;

    explicit GoogleSignInController(std::shared_ptr<GoogleSignInClient> client);
    ~GoogleSignInController() override;
    static GoogleSignInController* sharedInstance();

    void signIn();
    void signOut();
    bool isLoggedIn() const { return _logged; }
    bool openURL(const std::string& url);

    void LogIn() override { signIn(); }
    void LogOut() override { signOut(); }
    bool IsLoggedIn() const override { return _logged; }

    // Without a user the sign-in failed and errorCode may say why; with a user the code is
    // ignored.
    void DidSignIn(const std::optional<GoogleSignInClient::User>& user, int errorCode) override;
    void DidDisconnect() override;

private:
    // Shared ownership keeps the client alive until the destructor has withdrawn the delegate.
    std::shared_ptr<GoogleSignInClient> _client;
    bool _logged = false;
};

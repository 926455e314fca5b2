/*
 * Turns sign-in requests and the client's delegate answers into posted social results. signIn and
 * signOut drive the client; it answers through DidSignIn and DidDisconnect, which keep _logged in
 * step and post the network number plus an outcome code. The constructor registers the controller
 * with the client and as the shared instance, and the destructor takes both back.
 */
#include "GoogleSignInController.h"

#include "QNLog.h"
#include "SocialControllerSupport.h"
#include "SocialSettings.h"

namespace {

GoogleSignInController* g_shared = nullptr;

}  // namespace

GoogleSignInController::GoogleSignInController(std::shared_ptr<GoogleSignInClient> client) : _client(std::move(client))
{
    g_shared = this;
    _client->Configure(GetSocialSettings().googleClientId, this);
}

GoogleSignInController::~GoogleSignInController()
{
    _client->Configure(GetSocialSettings().googleClientId, nullptr);
    // A newer controller may have taken over as the shared instance, and its pointer must survive
    // this destructor.
    if (g_shared == this)
        g_shared = nullptr;
}

GoogleSignInController* GoogleSignInController::sharedInstance()
{
    return g_shared;
}

void GoogleSignInController::signIn()
{
    if (_client->HasPreviousSignIn())
        _client->RestorePreviousSignIn();
    else
        _client->SignIn();
}

void GoogleSignInController::signOut()
{
    _logged = false;
    _client->SignOut();
    social::PostResult(kNetwork + social::kSignedOut);
}

bool GoogleSignInController::openURL(const std::string& url)
{
    return _client->HandleURL(url);
}

void GoogleSignInController::DidSignIn(const std::optional<GoogleSignInClient::User>& user, int errorCode)
{
    if (!user)
    {
        if (errorCode == kNoPreviousSignIn)
            _QNLog::Instance().Write(_QNLog::Warning,
                                     "The user has not signed in before or they have since signed out.");
        _logged = false;
        social::PostResult(kNetwork + social::kFailed);
        return;
    }
    _logged = true;
    // The account is stored first, so it is already set when the signed-in result is posted.
    social::SetAccount(kNetwork, social::NoneIfEmpty(user->userId), user->name.c_str(), user->email.c_str());
    social::PostResult(kNetwork + social::kSignedIn);
}

void GoogleSignInController::DidDisconnect()
{
    _logged = false;
    social::PostResult(kNetwork + social::kFailed);
}

/*
 * Signs a user in to Facebook by one of two routes and posts the outcome as a network name plus
 * result suffix. The client route runs from logIn through OnLogin, which checks the permissions,
 * to OnProfile, which receives the profile. The browser route starts when the web view delivers a
 * token, which is stored and used to request the profile, and ends in ResponseAccepted. Both
 * routes record the account before they post success, so that a listener finds it set. A
 * controller registers itself as the shared instance on construction and withdraws when destroyed.
 */
#include "FacebookController.h"

#include "SocialControllerSupport.h"
#include "SocialSettings.h"

#include <algorithm>

namespace {

FacebookController* g_shared = nullptr;
constexpr const char* kTokenKey = "facebook_access_token";
constexpr const char* kNameKey = "facebook_user_name";
constexpr const char* kEmailKey = "facebook_user_email";
constexpr const char* kIdKey = "facebook_user_id";
constexpr const char* kProfileTag = "SelfID";

// A missing member reads as an empty text, which the callers treat like an empty value.
std::string Member(const std::map<std::string, std::string>& result, const char* key)
{
    const auto found = result.find(key);
    return found != result.end() ? found->second : std::string();
}

}  // namespace

FacebookController::FacebookController(std::shared_ptr<FacebookClient> client, std::shared_ptr<SocialHosts> hosts)
    : _loginManager(std::move(client)), _hosts(std::move(hosts)), _alive(std::make_shared<bool>(true))
{
    // The latest controller built becomes the shared one; the destructor clears the pointer only
    // if it still names this object.
    g_shared = this;
    const std::string token = social::LoadSecret(kTokenKey);
    // A stored token of two characters or fewer is treated as none.
    if (token.size() > 2)
    {
        _accessToken = token;
        _logged = true;
    }
}

FacebookController::~FacebookController()
{
    *_alive = false;
    // Requests name this object as their receiver, so the hosts have to drop it before it goes
    // away.
    _hosts->Forget(this);
    // Another object may have become the browser's delegate meanwhile; its registration must
    // survive.
    if (WebBrowserController* browser = WebBrowserController::current(); browser && browser->GetDelegate() == this)
        WebBrowserController::setDelegate(nullptr);
    if (g_shared == this)
        g_shared = nullptr;
}

FacebookController* FacebookController::sharedInstance()
{
    return g_shared;
}

bool FacebookController::HandleOpenURL(const std::string& url)
{
    // Without a controller the address is reported as not handled.
    return g_shared && g_shared->_loginManager->OpenURL(url);
}

bool FacebookController::isLoggedIn() const
{
    return _loginManager->CurrentTokenUserId().has_value();
}

void FacebookController::logIn()
{
    // With a token at hand no dialog is needed: the account is filled from the name and e-mail
    // that OnProfile saved earlier, and success is posted at once.
    if (const std::optional<std::string> userId = _loginManager->CurrentTokenUserId())
    {
        const std::string name = social::LoadDefault(kNameKey);
        const std::string email = social::LoadDefault(kEmailKey);
        social::SetAccount(kNetwork, userId->c_str(), social::NoneIfEmpty(name), social::NoneIfEmpty(email));
        social::PostResult(kNetwork + social::kSignedIn);
        return;
    }
    // The callback may run after the controller is gone. The weak reference expires with it, and
    // the check comes before any use of this.
    std::weak_ptr<bool> alive = _alive;
    _loginManager->LogInWithReadPermissions({"email"}, [this, alive](const FacebookClient::LoginResult& result) {
        if (!alive.expired())
            OnLogin(result);
    });
}

void FacebookController::OnLogin(const FacebookClient::LoginResult& result)
{
    // An error is tested before cancellation and also logs the client out, so that the next logIn
    // does not take the short way on a leftover token. A cancelled dialog leaves the client as it
    // was.
    if (result.error)
    {
        _loginManager->LogOut();
        social::PostResult(kNetwork + social::kFailed);
        return;
    }
    if (result.cancelled)
    {
        social::PostResult(kNetwork + social::kCancelled);
        return;
    }
    // The user can grant the login yet withhold the address, so success alone does not prove the
    // permission.
    const auto& granted = result.grantedPermissions;
    if (std::find(granted.begin(), granted.end(), "email") == granted.end())
    {
        // Without the address the sign-in cannot go on: say so rather than leave it waiting.
        social::PostResult(kNetwork + social::kFailed);
        return;
    }
    std::weak_ptr<bool> alive = _alive;
    _loginManager->GraphRequest("me", {{"fields", "id, name, email"}},
                                [this, alive](bool error, const std::map<std::string, std::string>& profile) {
                                    if (!alive.expired())
                                        OnProfile(error, profile);
                                });
}

void FacebookController::OnProfile(bool error, const std::map<std::string, std::string>& result)
{
    if (error)
    {
        _loginManager->LogOut();
        social::PostResult(kNetwork + social::kFailed);
        return;
    }
    const std::string name = Member(result, "name");
    const std::string email = Member(result, "email");
    // Only values present are saved, so a profile without a name or address does not erase the one
    // logIn reads later. The account itself gets just what this answer held.
    if (!name.empty())
        social::StoreDefault(kNameKey, name);
    if (!email.empty())
        social::StoreDefault(kEmailKey, email);
    const std::string userId = _loginManager->CurrentTokenUserId().value_or(std::string());
    social::SetAccount(kNetwork, social::NoneIfEmpty(userId), social::NoneIfEmpty(name), social::NoneIfEmpty(email));
    social::PostResult(kNetwork + social::kSignedIn);
}

void FacebookController::logOut()
{
    _loginManager->LogOut();
}

// The token is saved before the profile is requested, so the constructor of a later controller can
// pick it up whatever the request brings. The tag passed along is what ResponseAccepted compares
// with its type.
void FacebookController::webViewFacebookSignedIn(const std::string& accessToken)
{
    _accessToken = accessToken;
    social::StoreSecret(kTokenKey, _accessToken);
    _logged = true;
    _hosts->Get("https://" + GetSocialSettings().facebookGraphHost + "/v11.0/me?access_token=" + _accessToken +
                    "&fields=id,name,email",
                {}, kProfileTag, this);
}

void FacebookController::webViewFacebookSignedOut()
{
    social::PostResult(kNetwork + social::kSignedOut);
}

void FacebookController::webViewTimeout()
{
    social::PostResult(kNetwork + social::kTimedOut);
}

void FacebookController::webViewClosed()
{
    social::PostResult(kNetwork + social::kCancelled);
}

// Logs out before posting, so a listener that reacts by calling logIn does not meet the old client
// token.
void FacebookController::FailBrowserSignIn()
{
    logOut();
    social::PostResult(kNetwork + social::kFailed);
}

void FacebookController::ResponseAccepted(const std::string& type, const std::string* data, const std::string* error)
{
    // No data is a failure, also when no error came with it (an answer other than 200).
    if (error || !data)
    {
        FailBrowserSignIn();
        return;
    }
    if (data->empty())
        return;
    // Text that does not parse, or JSON other than an object, cannot hold a profile and fails the
    // sign-in.
    const std::optional<nlohmann::json> answer = social::ParseAnswer(*data);
    if (!answer || !answer->is_object())
    {
        FailBrowserSignIn();
        return;
    }
    // Looked at before the tag, so an error object fails or restarts the sign-in for every type of
    // request.
    if (const auto problem = answer->find("error"); problem != answer->end())
    {
        // This type concerns the token, so the sign-in starts over through the client. logOut has
        // to come first, as logIn would otherwise reuse a token the client still holds. Other
        // errors end the attempt.
        if (social::TextOf(*problem, "type") == "OAuthException")
        {
            logOut();
            logIn();
        }
        else
            FailBrowserSignIn();
        return;
    }
    if (type != kProfileTag)
        return;
    const std::string id = social::TextOf(*answer, "id");
    const std::string name = social::TextOf(*answer, "name");
    const std::string email = social::TextOf(*answer, "email");
    social::StoreDefault(kIdKey, id);
    social::SetAccount(kNetwork, social::NoneIfEmpty(id), social::NoneIfEmpty(name), social::NoneIfEmpty(email));
    social::PostResult(kNetwork + social::kSignedIn);
}

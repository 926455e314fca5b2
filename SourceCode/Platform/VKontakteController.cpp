/*
 * Signs in to VK with a token granted on a browser page, then fetches the user's profile to
 * complete it. A kept token and user id skip the browser; both routes meet in SignIn, which saves
 * the pair and sends the profile request. ResponseAccepted then either publishes the account,
 * fails, or starts over when the token is refused. The token lives in the secret store and the
 * user id in the plain defaults, and a kept sign-in counts only when both are there.
 */
#include "VKontakteController.h"

#include "QNLog.h"
#include "SocialControllerSupport.h"
#include "SocialSettings.h"

namespace {

VKontakteController* g_shared = nullptr;
constexpr const char* kTokenKey = "vk_access_token";
constexpr const char* kUserIdKey = "vk_user_id";
constexpr const char* kProfileTag = "SelfID";
constexpr int kAuthorisationFailed = 5;

}  // namespace

VKontakteController::VKontakteController(std::shared_ptr<SocialHosts> hosts) : _hosts(std::move(hosts))
{
    g_shared = this;
    const std::string userId = social::LoadDefault(kUserIdKey);
    const std::string token = social::LoadSecret(kTokenKey);
    // Both parts are needed, and the token must have at least three characters; a two-character
    // token is treated as none.
    if (!userId.empty() && token.size() > 2)
    {
        _userId = userId;
        _accessToken = token;
        _logged = true;
    }
}

VKontakteController::~VKontakteController()
{
    // Detaches this object from pending requests and from the browser, which hold it as their
    // delegate.
    _hosts->Forget(this);
    if (WebBrowserController* browser = WebBrowserController::current(); browser && browser->GetDelegate() == this)
        WebBrowserController::setDelegate(nullptr);
    if (g_shared == this)
        g_shared = nullptr;
}

VKontakteController* VKontakteController::sharedInstance()
{
    return g_shared;
}

std::string VKontakteController::AuthorizeURL()
{
    const SocialSettings& settings = GetSocialSettings();
    // With response_type=token the grant arrives in the address of the blank.html result page,
    // with no code to exchange afterwards.
    return "https://" + settings.vkOAuthHost + "/authorize?client_id=" + settings.vkClientId +
           "&scope=&redirect_uri=https://" + settings.vkOAuthHost +
           "/blank.html&display=popup&v=5.131&response_type=token&revoke=1&sdk_version=1.0.8.6";
}

void VKontakteController::logIn()
{
    const std::string userId = social::LoadDefault(kUserIdKey);
    const std::string token = social::LoadSecret(kTokenKey);
    if (!userId.empty() && token.size() > 2)
    {
        // A kept token is not trusted blindly: SignIn() asks for the profile again, and a refusal
        // comes back through ResponseAccepted().
        SignIn(token, userId);
        return;
    }
    // The grant ends on a result page that only a watching host sees: handed to the system
    // browser it would never come back, and no time limit would end the wait.
    if (!GetWebPageHost().WatchesPages())
    {
        _QNLog::Instance().Write(_QNLog::Warning, "[VK] Sign-in needs a browser that reports its pages; none here");
        social::PostResult(kNetwork + social::kFailed);
        return;
    }
    WebBrowserController::showBrowser(AuthorizeURL(), this);
}

void VKontakteController::webViewVKSuccessfully(const std::string& accessToken, const std::optional<std::string>& userId)
{
    // A grant without a user id is passed on as an empty id, for which SignIn() sends no profile
    // request.
    SignIn(accessToken, userId.value_or(std::string()));
}

void VKontakteController::webViewTimeout()
{
    social::PostResult(kNetwork + social::kTimedOut);
}

void VKontakteController::webViewClosed()
{
    social::PostResult(kNetwork + social::kCancelled);
}

void VKontakteController::SignIn(const std::string& accessToken, const std::string& userId)
{
    _accessToken = accessToken;
    _userId = userId;
    social::StoreSecret(kTokenKey, _accessToken);
    social::StoreDefault(kUserIdKey, _userId);
    _logged = true;
    if (_userId.empty())
        return;
    _hosts->Get("https://" + GetSocialSettings().vkApiHost + "/method/users.get?user_id=" + _userId +
                    "&fields=photo_max_orig,city&v=5.131&access_token=" + _accessToken,
                {}, kProfileTag, this);
}

void VKontakteController::Fail()
{
    // Listeners get the signed-out result from logOut() before the failure.
    logOut();
    social::PostResult(kNetwork + social::kFailed);
}

void VKontakteController::ResponseAccepted(const std::string& type, const std::string* data, const std::string* error)
{
    // No data is a failure, also when no error came with it (an answer other than 200).
    if (error || !data)
    {
        Fail();
        return;
    }
    if (data->empty())
        return;
    const std::optional<nlohmann::json> answer = social::ParseAnswer(*data);
    if (!answer)
    {
        Fail();
        return;
    }
    if (answer->is_object() && answer->contains("error"))
    {
        const nlohmann::json& problem = (*answer)["error"];
        // When "error" is not an object, code is the end iterator and the answer falls through to
        // Fail().
        const auto code = problem.is_object() ? problem.find("error_code") : problem.end();
        if (code != problem.end() && code->is_number_integer() && code->get<long long>() == kAuthorisationFailed)
        {
            // Clears the kept pair first, or logIn() would reuse the refused token. So
            // {"error":{"error_code":5}} leads to the browser page, while other codes end in
            // Fail().
            logOut();
            logIn();
        }
        else
            Fail();
        return;
    }
    if (type != kProfileTag)
        return;
    const auto response = answer->is_object() ? answer->find("response") : answer->end();
    // One user id was asked for, so only the first entry is read; an empty list or a first entry
    // that is not an object is a failure.
    if (response == answer->end() || !response->is_array() || response->empty() || !(*response)[0].is_object())
    {
        Fail();
        return;
    }
    const nlohmann::json& person = (*response)[0];
    const std::string name = social::TextOf(person, "first_name") + " " + social::TextOf(person, "last_name");
    social::SetAccount(kNetwork, _userId.c_str(), name.c_str(), nullptr);
    // The signed-in result waits for the profile, although _logged was set in SignIn().
    social::PostResult(kNetwork + social::kSignedIn);
}

void VKontakteController::logOut()
{
    _accessToken.clear();
    _userId.clear();
    // Empty values overwrite both stores, so neither the constructor nor logIn() finds a sign-in
    // to restore.
    social::StoreSecret(kTokenKey, std::string());
    social::StoreDefault(kUserIdKey, std::string());
    _logged = false;
    social::PostResult(kNetwork + social::kSignedOut);
}

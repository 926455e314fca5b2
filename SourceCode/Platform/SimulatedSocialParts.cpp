#include "SimulatedSocialParts.h"

#include "AppDelegate.h"
#include "FacebookController.h"
#include "GoogleSignInController.h"
#include "KeychainWrapper.h"
#include "LinkOpener.h"
#include "MainLoop.h"
#include "SocialSettings.h"
#include "TwitterController.h"
#include "VKontakteController.h"

#include <nlohmann/json.hpp>

#include <array>

namespace simulated_parts {

namespace {

using Identity = SimulatedSocialSignIn::Identity;

std::array<SimulatedSocialSignIn*, 5> g_registered{};

// The simulated client keeps its session where the network's own client would.
constexpr const char* kFacebookToken = "facebook_access_token";
constexpr const char* kService = "vlm";
constexpr const char* kAccessGroup = "Q7RT3M8XZ2.com.orvane.vlm";
constexpr const char* kSimulatedHost = ".simulated.invalid";

int Outcome(int network)
{
    SimulatedSocialSignIn* simulated = Registered(network);
    return simulated ? simulated->GetCurrentOutcome() : SimulatedSocialSignIn::kFailed;
}

std::optional<Identity> IdentityOf(int network)
{
    SimulatedSocialSignIn* simulated = Registered(network);
    return simulated ? simulated->GetIdentity() : std::nullopt;
}

// Everything simulated answers on a later turn, as a network would; nothing reaches an owner that
// went away.
void Later(const std::weak_ptr<bool>& alive, std::function<void()> task)
{
    MainLoop::sharedInstance()->PostToMain([alive, task = std::move(task)] {
        if (!alive.expired())
            task();
    });
}

// The hosts the simulated pages live on, where the settings name none.
void FillSimulatedSettings()
{
    SocialSettings settings = GetSocialSettings();
    auto fill = [](std::string& value, const char* name) {
        if (value.empty())
            value = std::string(name) + kSimulatedHost;
    };
    fill(settings.vkOAuthHost, "oauth.vk");
    fill(settings.vkApiHost, "api.vk");
    fill(settings.microblogApiHost, "api.microblog");
    fill(settings.facebookWebHost, "www.facebook");
    fill(settings.facebookMobileHost, "m.facebook");
    fill(settings.facebookGraphHost, "graph.facebook");
    fill(settings.googleAccountsHost, "accounts.google");
    for (std::string* key : {&settings.vkClientId, &settings.microblogConsumerKey, &settings.microblogConsumerSecret,
                             &settings.googleClientId})
        if (key->empty())
            *key = "simulated";
    SetSocialSettings(settings);
}

std::pair<std::string, std::string> SplitName(const std::string& name)
{
    const size_t space = name.rfind(' ');
    if (space == std::string::npos)
        return {name, std::string()};
    return {name.substr(0, space), name.substr(space + 1)};
}

class SimulatedHosts : public SocialHosts
{
public:
    explicit SimulatedHosts(int network) : _network(network) {}
    void Get(const std::string&, const HTTPHeaders&, const std::string& type, HTTPResponseDelegate* delegate) override
    {
        Answer(type, delegate);
    }
    void Post(const std::string&, const HTTPHeaders&, const std::string& type, HTTPResponseDelegate* delegate) override
    {
        Answer(type, delegate);
    }
    void Forget(HTTPResponseDelegate*) override { _alive = std::make_shared<bool>(true); }

private:
    void Answer(const std::string& type, HTTPResponseDelegate* delegate)
    {
        const std::optional<Identity> identity = IdentityOf(_network);
        std::optional<std::string> body;
        if (identity && Outcome(_network) != SimulatedSocialSignIn::kFailed)
            body = Body(type, *identity);
        Later(_alive, [delegate, type, body] {
            static const std::string failure = "simulated failure";
            delegate->ResponseAccepted(type, body ? &*body : nullptr, body ? nullptr : &failure);
        });
    }
    std::string Body(const std::string& type, const Identity& identity) const
    {
        if (_network == VKontakteController::kNetwork)
        {
            const auto [first, last] = SplitName(identity.userName);
            return nlohmann::json{{"response", {{{"first_name", first}, {"last_name", last}}}}}.dump();
        }
        if (type == "RequestToken")
            return "oauth_token=simulated-request&oauth_token_secret=simulated&oauth_callback_confirmed=true";
        if (type == "RequestAccessToken")
            return "oauth_token=simulated-access&oauth_token_secret=simulated-secret";
        if (type == "VerifyCredentials")
            return nlohmann::json{{"screen_name", ""}, {"name", identity.userName}, {"id_str", identity.userId}}.dump();
        return nlohmann::json{{"id", identity.userId}, {"name", identity.userName}, {"email", identity.email}}.dump();
    }

    int _network;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// The sign-in pages: the page of the network whose sign-in is under way plays its outcome.
class SimulatedPageHost : public WebPageHost
{
public:
    void Load(const std::string& url, Listener* listener) override
    {
        const SocialSettings& settings = GetSocialSettings();
        const std::weak_ptr<bool> alive = _alive;
        if (url.rfind("https://" + settings.vkOAuthHost + "/authorize", 0) == 0)
        {
            const int outcome = Outcome(VKontakteController::kNetwork);
            const std::optional<Identity> identity = IdentityOf(VKontakteController::kNetwork);
            const std::string blank = "https://" + settings.vkOAuthHost + "/blank.html";
            Later(alive, [listener, outcome, identity, blank] {
                if (outcome == SimulatedSocialSignIn::kTimedOut)
                    TimeOut();
                else if (outcome == SimulatedSocialSignIn::kCancelled)
                    listener->PageFinished(blank + "#error=access_denied&error_reason=user_denied");
                else
                    listener->PageFinished(blank + "#access_token=simulated-token&expires_in=0&user_id=" +
                                           (identity ? identity->userId : std::string("0")));
            });
            return;
        }
        const std::string authenticate = "https://" + settings.microblogApiHost + "/oauth/authenticate";
        if (url.rfind(authenticate, 0) == 0)
        {
            const int outcome = Outcome(TwitterController::kNetwork);
            const size_t token = url.find("oauth_token=");
            const std::string requestToken = token == std::string::npos ? std::string() : url.substr(token + 12);
            Later(alive, [listener, outcome, url, requestToken] {
                if (outcome == SimulatedSocialSignIn::kTimedOut)
                {
                    TimeOut();
                    return;
                }
                listener->PageFinished(url);
                // The page sends the browser on to the application's scheme.
                AppDelegate::openURL(outcome == SimulatedSocialSignIn::kCancelled
                                         ? "velmora://?denied=" + requestToken
                                         : "velmora://?oauth_token=" + requestToken + "&oauth_verifier=simulated");
            });
            return;
        }
        // Any other page is the system browser's, out of sight at once.
        OpenUrl(url.c_str());
        Later(alive, [listener] { listener->PageClosed(); });
    }
    void Stop() override { _alive = std::make_shared<bool>(true); }
    bool WatchesPages() const override { return true; }

private:
    static void TimeOut()
    {
        if (WebBrowserController* browser = WebBrowserController::current())
            browser->TimeOut();
    }

    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class SimulatedFacebookClient : public FacebookClient
{
public:
    void LogInWithReadPermissions(const std::vector<std::string>&, LoginHandler handler) override
    {
        const int outcome = Outcome(FacebookController::kNetwork);
        if (outcome == SimulatedSocialSignIn::kTimedOut)
        {
            // Only the network's page times out: the sign-in went through it.
            Later(_alive, [] {
                if (FacebookController* controller = FacebookController::sharedInstance())
                    controller->webViewTimeout();
            });
            return;
        }
        Later(_alive, [handler, outcome] {
            LoginResult result;
            result.error = outcome == SimulatedSocialSignIn::kFailed;
            result.cancelled = outcome == SimulatedSocialSignIn::kCancelled;
            if (outcome == SimulatedSocialSignIn::kSignedIn)
            {
                KeychainWrapper::StoreUsername(kFacebookToken, "simulated-session", kService, kAccessGroup, true);
                result.grantedPermissions = {"public_profile", "email"};
            }
            handler(result);
        });
    }
    void LogOut() override { KeychainWrapper::DeleteItem(kFacebookToken, kService, kAccessGroup); }
    std::optional<std::string> CurrentTokenUserId() const override
    {
        const auto token = KeychainWrapper::GetPassword(kFacebookToken, kService, kAccessGroup);
        if (!token || token->size() <= 2)
            return std::nullopt;
        const std::optional<Identity> identity = IdentityOf(FacebookController::kNetwork);
        return identity ? identity->userId : std::string();
    }
    void GraphRequest(const std::string&, const std::map<std::string, std::string>&, GraphHandler handler) override
    {
        const std::optional<Identity> identity = IdentityOf(FacebookController::kNetwork);
        Later(_alive, [handler, identity] {
            if (!identity)
                handler(true, {});
            else
                handler(false, {{"id", identity->userId}, {"name", identity->userName}, {"email", identity->email}});
        });
    }

private:
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class SimulatedGoogleClient : public GoogleSignInClient
{
public:
    void Configure(const std::string&, Delegate* delegate) override { _delegate = delegate; }
    bool HasPreviousSignIn() const override { return _previous; }
    void RestorePreviousSignIn() override { Answer(); }
    void SignIn() override { Answer(); }
    void SignOut() override { _previous = false; }
    bool HandleURL(const std::string&) override { return false; }

private:
    void Answer()
    {
        const int outcome = Outcome(GoogleSignInController::kNetwork);
        const std::optional<Identity> identity = IdentityOf(GoogleSignInController::kNetwork);
        Later(_alive, [this, outcome, identity] {
            if (!_delegate)
                return;
            if (outcome == SimulatedSocialSignIn::kSignedIn && identity)
            {
                _previous = true;
                _delegate->DidSignIn(User{identity->userId, identity->userName, identity->email}, 0);
            }
            else
                // The client has no cancel or time-out of its own: each ends as an error.
                _delegate->DidSignIn(std::nullopt, -5);
        });
    }

    Delegate* _delegate = nullptr;
    bool _previous = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace

void Register(SimulatedSocialSignIn* simulated)
{
    const int network = simulated->GetNetwork();
    if (network > 0 && network < static_cast<int>(g_registered.size()))
        g_registered[network] = simulated;
}

void Unregister(SimulatedSocialSignIn* simulated)
{
    for (auto& slot : g_registered)
        if (slot == simulated)
            slot = nullptr;
}

SimulatedSocialSignIn* Registered(int network)
{
    // The installed back end first: a second stand-in made meanwhile does not take its place.
    if (auto* installed = dynamic_cast<SimulatedSocialSignIn*>(GetSocialController(network)))
        return installed;
    return network > 0 && network < static_cast<int>(g_registered.size()) ? g_registered[network] : nullptr;
}

std::unique_ptr<SocialSignInController> MakeController(int network)
{
    FillSimulatedSettings();
    switch (network)
    {
    case FacebookController::kNetwork:
        return std::make_unique<FacebookController>(std::make_shared<SimulatedFacebookClient>(),
                                                    std::make_shared<SimulatedHosts>(network));
    case VKontakteController::kNetwork:
        SetWebPageHost(std::make_unique<SimulatedPageHost>());
        return std::make_unique<VKontakteController>(std::make_shared<SimulatedHosts>(network));
    case TwitterController::kNetwork:
        SetWebPageHost(std::make_unique<SimulatedPageHost>());
        return std::make_unique<TwitterController>(std::make_shared<SimulatedHosts>(network));
    case GoogleSignInController::kNetwork:
        return std::make_unique<GoogleSignInController>(std::make_shared<SimulatedGoogleClient>());
    default:
        return nullptr;
    }
}

}  // namespace simulated_parts

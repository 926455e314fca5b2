/*
 * Runs the microblog sign-in as a chain of HTTP answers and one browser callback. StartSignIn
 * either checks a kept token pair at once or asks for a request token; ResponseAccepted tells the
 * steps apart by the tag sent with each request and starts the next one. Between the request token
 * and the access token, control leaves for the browser and returns through openURL, which compares
 * the callback with _oauth_token. Each answer passes Screen first, which ends the chain on an
 * error or restarts it once for an expired token.
 */
#include "TwitterController.h"

#include "SocialControllerSupport.h"
#include "SocialSettings.h"

#include <ctime>
#include <optional>
#include <string_view>

namespace {

TwitterController* g_shared = nullptr;
constexpr const char* kTokenKey = "twitter_access_token";
constexpr const char* kSecretKey = "twitter_access_token_secret";
constexpr const char* kRequestTokenTag = "RequestToken";
constexpr const char* kAccessTokenTag = "RequestAccessToken";
constexpr const char* kCredentialsTag = "VerifyCredentials";

// The value after the first piece equal to the name, in a text split at "&" and "=".
std::optional<std::string> ValueAfter(std::string_view text, std::string_view name)
{
    size_t start = 0;
    bool next = false;
    // The end of the text counts as a separator, so the last piece is seen too. In
    // "oauth_token=ab&oauth_token_secret=cd" the pieces are oauth_token, ab, oauth_token_secret
    // and cd; whole pieces are compared, so "oauth_token" gives "ab" and is not confused with the
    // longer name. An empty value gives an empty string, a name with nothing after it gives
    // nullopt, and percent escapes stay as they are.
    for (size_t i = 0; i <= text.size(); ++i)
    {
        if (i < text.size() && text[i] != '&' && text[i] != '=')
            continue;
        const std::string_view piece = text.substr(start, i - start);
        if (next)
            return std::string(piece);
        next = piece == name;
        start = i + 1;
    }
    return std::nullopt;
}

std::string Signed(const char* method, const std::string& url, const OAuthParameters& parameters,
                   const std::string& tokenSecret)
{
    return OAuthSignature(method, url, parameters, GetSocialSettings().microblogConsumerSecret, tokenSecret);
}

}  // namespace

TwitterController::TwitterController(std::shared_ptr<SocialHosts> hosts)
    : _hosts(std::move(hosts)), _nonce(&OAuthNonce), _clock([] { return static_cast<int64_t>(std::time(nullptr)); })
{
    // The newest instance becomes the shared one; the destructor clears the pointer only if it
    // still names the instance being destroyed.
    g_shared = this;
    const std::string token = social::LoadSecret(kTokenKey);
    const std::string secret = social::LoadSecret(kSecretKey);
    if (!token.empty() && !secret.empty())
    {
        _accessToken = token;
        _accessTokenSecret = secret;
        // Logged in here means that a token pair is kept; the network is not asked about it until
        // logIn().
        _logged = true;
    }
}

TwitterController::~TwitterController()
{
    // Requests and the browser were given this object as their delegate, so both are detached
    // before it goes away.
    _hosts->Forget(this);
    if (WebBrowserController* browser = WebBrowserController::current(); browser && browser->GetDelegate() == this)
        WebBrowserController::setDelegate(nullptr);
    if (g_shared == this)
        g_shared = nullptr;
}

TwitterController* TwitterController::sharedInstance()
{
    return g_shared;
}

std::string TwitterController::Url(const char* path) const
{
    return "https://" + GetSocialSettings().microblogApiHost + path;
}

std::string TwitterController::RequestTokenHeader(const std::string& url, const std::string& nonce, int64_t timestamp)
{
    const SocialSettings& settings = GetSocialSettings();
    const std::string time = std::to_string(timestamp);
    // The signature covers the nonce, time and callback, so the header below must carry the same
    // values or the server computes a different signature.
    const std::string signature = Signed("POST", url,
                                         {{"oauth_callback", kCallback},
                                          {"oauth_consumer_key", settings.microblogConsumerKey},
                                          {"oauth_nonce", nonce},
                                          {"oauth_signature_method", "HMAC-SHA1"},
                                          {"oauth_timestamp", time},
                                          {"oauth_version", "1.0"}},
                                         std::string());
    return OAuthHeader({{"oauth_nonce", nonce},
                        {"oauth_callback", kCallback},
                        {"oauth_signature_method", "HMAC-SHA1"},
                        {"oauth_timestamp", time},
                        {"oauth_consumer_key", settings.microblogConsumerKey},
                        {"oauth_signature", signature},
                        {"oauth_version", "1.0"}});
}

std::string TwitterController::AccessTokenHeader(const std::string& url, const std::string& nonce, int64_t timestamp,
                                                 const std::string& requestToken, const std::string& verifier)
{
    const SocialSettings& settings = GetSocialSettings();
    const std::string time = std::to_string(timestamp);
    // Signed without the verifier and without a token secret, as the network's sign-in was built.
    const std::string signature = Signed("POST", url,
                                         {{"oauth_consumer_key", settings.microblogConsumerKey},
                                          {"oauth_nonce", nonce},
                                          {"oauth_signature_method", "HMAC-SHA1"},
                                          {"oauth_timestamp", time},
                                          {"oauth_token", requestToken},
                                          {"oauth_version", "1.0"}},
                                         std::string());
    return OAuthHeader({{"oauth_nonce", nonce},
                        {"oauth_signature_method", "HMAC-SHA1"},
                        {"oauth_timestamp", time},
                        {"oauth_consumer_key", settings.microblogConsumerKey},
                        {"oauth_signature", signature},
                        {"oauth_token", requestToken},
                        {"oauth_verifier", verifier},
                        {"oauth_version", "1.0"}});
}

std::string TwitterController::CredentialsHeader(const std::string& url, const std::string& nonce, int64_t timestamp,
                                                 const std::string& accessToken, const std::string& tokenSecret)
{
    const SocialSettings& settings = GetSocialSettings();
    OAuthParameters parameters = {{"oauth_consumer_key", settings.microblogConsumerKey},
                                  {"oauth_nonce", nonce},
                                  {"oauth_signature", std::string()},
                                  {"oauth_signature_method", "HMAC-SHA1"},
                                  {"oauth_timestamp", std::to_string(timestamp)},
                                  {"oauth_token", accessToken},
                                  {"oauth_version", "1.0"}};
    OAuthParameters toSign = parameters;
    // Index 2 is the empty oauth_signature entry: it must not be part of what is signed, yet keeps
    // its place in the header and is filled in afterwards. Adding a parameter before it means
    // changing both indices.
    toSign.erase(toSign.begin() + 2);
    parameters[2].second = Signed("GET", url, toSign, tokenSecret);
    return OAuthHeader(parameters);
}

void TwitterController::logIn()
{
    // A player's action: an expired token may lead to one fresh sign-in again.
    _freshSignInTried = false;
    StartSignIn();
}

// Kept apart from logIn() because Screen also calls it: _freshSignInTried must survive that call,
// or a token refused as expired each time would restart the sign-in without end.
void TwitterController::StartSignIn()
{
    const std::string token = social::LoadSecret(kTokenKey);
    const std::string secret = social::LoadSecret(kSecretKey);
    if (!token.empty() && !secret.empty())
    {
        _accessToken = token;
        _accessTokenSecret = secret;
        social::StoreSecret(kTokenKey, token);
        social::StoreSecret(kSecretKey, secret);
        _logged = true;
        VerifyCredentials();
        return;
    }
    RequestToken();
}

void TwitterController::RequestToken()
{
    const std::string url = Url("/oauth/request_token");
    _hosts->Post(url, {{"Authorization", RequestTokenHeader(url, _nonce(), _clock())}}, kRequestTokenTag, this);
}

void TwitterController::RequestAccessToken(const std::string& verifier)
{
    // logOut() clears _oauth_token, so a verifier that belongs to an abandoned sign-in sends
    // nothing.
    if (verifier.empty() || _oauth_token.empty())
        return;
    const std::string url = Url("/oauth/access_token");
    _hosts->Post(url, {{"Authorization", AccessTokenHeader(url, _nonce(), _clock(), _oauth_token, verifier)}},
                 kAccessTokenTag, this);
}

void TwitterController::VerifyCredentials()
{
    const std::string url = Url("/1.1/account/verify_credentials.json");
    _hosts->Get(url, {{"Authorization", CredentialsHeader(url, _nonce(), _clock(), _accessToken, _accessTokenSecret)}},
                kCredentialsTag, this);
}

bool TwitterController::openURL(const std::string& url)
{
    if (!_interceptURL)
        return false;
    // One page accepts one callback: the flag drops before the address is examined, so a second
    // callback is refused until a new page is shown.
    _interceptURL = false;
    std::optional<std::string> token, verifier;
    const size_t mark = url.find('?');
    // A refusal leaves token and verifier unset, so the match below fails and the browser is just
    // closed.
    if (mark != std::string::npos && url.find("denied", mark) == std::string::npos)
    {
        const std::string_view query = std::string_view(url).substr(mark + 1);
        token = ValueAfter(query, "oauth_token");
        verifier = ValueAfter(query, "oauth_verifier");
    }
    if (!_oauth_token.empty() && token == _oauth_token && verifier)
    {
        // Detached before closing, so that the browser has no delegate to tell of the close;
        // webViewClosed() would post a cancelled result while the exchange is running.
        WebBrowserController::setDelegate(nullptr);
        RequestAccessToken(*verifier);
    }
    WebBrowserController::closeBrowser();
    return true;
}

void TwitterController::webViewClosed()
{
    // The page is gone, so a callback arriving later is no longer taken.
    _interceptURL = false;
    social::PostResult(kNetwork + social::kCancelled);
}

void TwitterController::webViewTimeout()
{
    social::PostResult(kNetwork + social::kTimedOut);
}

void TwitterController::Fail()
{
    // logOut() posts the signed-out result itself, so listeners get that one first and the failure
    // second.
    logOut();
    social::PostResult(kNetwork + social::kFailed);
}

// Whether the answer goes on to its step. Decided on the transfer's result and on the JSON
// "error" or "errors" member only, so a name that happens to hold "error" signs in.
bool TwitterController::Screen(const std::string* data, const std::string* error)
{
    if (error || !data)
    {
        Fail();
        return false;
    }
    // An empty answer stops the chain here without changing the tokens or posting a result.
    if (data->empty())
        return false;
    const std::optional<nlohmann::json> answer = social::ParseAnswer(*data);
    // The token answers are "&"-separated text rather than JSON, so failing to parse is normal
    // here and lets them through.
    if (!answer || !answer->is_object())
        return true;
    const auto problem = answer->contains("errors") ? answer->find("errors") : answer->find("error");
    if (problem == answer->end())
        return true;
    // Dumping the member makes the search work for a string, an object or an array alike, such as
    // [{"message":"Invalid or expired token"}]. The replace handler keeps dump from throwing on
    // invalid UTF-8.
    const std::string text = problem->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (social::ContainsNoCase(text, "Invalid or expired token") && !_freshSignInTried)
    {
        _freshSignInTried = true;
        // Must come before StartSignIn(), which would otherwise load the same expired pair from
        // the store and verify it again. With the store emptied it goes on to a new request token.
        logOut();
        StartSignIn();
    }
    else
        Fail();
    return false;
}

void TwitterController::ResponseAccepted(const std::string& type, const std::string* data, const std::string* error)
{
    if (!Screen(data, error))
        return;
    if (type == kRequestTokenTag)
    {
        _oauth_token = ValueAfter(*data, "oauth_token").value_or(std::string());
        // A missing confirmation compares unequal to "true" and fails as well; Fail() also clears
        // the token stored just above.
        if (ValueAfter(*data, "oauth_callback_confirmed") != "true")
        {
            Fail();
            return;
        }
        // Set before the page is shown, so that a callback finds the flag ready however soon it
        // comes.
        _interceptURL = true;
        WebBrowserController::showBrowser(Url("/oauth/authenticate") + "?oauth_token=" + _oauth_token, this);
    }
    else if (type == kAccessTokenTag)
    {
        _accessToken = ValueAfter(*data, "oauth_token").value_or(std::string());
        _accessTokenSecret = ValueAfter(*data, "oauth_token_secret").value_or(std::string());
        // Stored before the credential check, so the constructor of a later run can restore the
        // pair.
        social::StoreSecret(kTokenKey, _accessToken);
        social::StoreSecret(kSecretKey, _accessTokenSecret);
        _logged = true;
        VerifyCredentials();
    }
    else if (type == kCredentialsTag)
    {
        const std::optional<nlohmann::json> answer = social::ParseAnswer(*data);
        std::string id, name;
        if (answer && answer->is_object())
        {
            const std::string screenName = social::TextOf(*answer, "screen_name");
            // The handle is preferred: screen_name "ann" gives "@ann", and the plain name is used
            // only when there is no handle.
            name = !screenName.empty() ? "@" + screenName : social::TextOf(*answer, "name");
            id = social::TextOf(*answer, "id_str");
        }
        social::SetAccount(kNetwork, social::NoneIfEmpty(id), social::NoneIfEmpty(name), nullptr);
        // The signed-in result is posted here alone, after the credential check, although _logged
        // was already true before it.
        social::PostResult(kNetwork + social::kSignedIn);
    }
}

// Empty strings in the store are what the constructor and StartSignIn() read as no kept sign-in.
// _freshSignInTried is left alone on purpose of the retry in Screen, which calls this after
// setting it.
void TwitterController::logOut()
{
    _accessToken.clear();
    _accessTokenSecret.clear();
    _oauth_token.clear();
    social::StoreSecret(kTokenKey, std::string());
    social::StoreSecret(kSecretKey, std::string());
    _logged = false;
    social::PostResult(kNetwork + social::kSignedOut);
}

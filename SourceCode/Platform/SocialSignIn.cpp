#include "SocialSignIn.h"

#include "KeychainWrapper.h"
#include "MainLoop.h"

#include <arpa/inet.h>
#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/stat.h>

namespace {

constexpr int kNetworks = 5;  // 1 to 4; entry 0 stays empty
std::array<std::unique_ptr<SocialSignInController>, kNetworks> g_controllers;
SocialSignInDelegate* g_delegate = nullptr;
bool g_devRequested = false;

constexpr const char* kFacebookToken = "facebook_access_token";
constexpr const char* kService = "vlm";
constexpr const char* kAccessGroup = "Q7RT3M8XZ2.com.orvane.vlm";
constexpr std::size_t kMaxIdentityFile = 64 * 1024;

const char* NetworkKey(int network)
{
    switch (network)
    {
    case 1:
        return "facebook";
    case 2:
        return "vk";
    case 3:
        return "twitter";
    case 4:
        return "google";
    default:
        return nullptr;
    }
}

void Warn(const std::string& text)
{
    std::fprintf(stderr, "[SocialSignIn] %s\n", text.c_str());
}

}  // namespace

SocialSignInController* GetSocialController(int network)
{
    return network > 0 && network < kNetworks ? g_controllers[network].get() : nullptr;
}

void SetSocialController(int network, std::unique_ptr<SocialSignInController> controller)
{
    if (network > 0 && network < kNetworks)
        g_controllers[network] = std::move(controller);
}

void SetSocialSignInDelegate(SocialSignInDelegate* delegate)
{
    g_delegate = delegate;
}

SocialSignInDelegate* GetSocialSignInDelegate()
{
    return g_delegate;
}

void ResetSocialControllers()
{
    for (auto& controller : g_controllers)
        controller.reset();
}

void RequestDevelopmentConfiguration(bool requested)
{
    g_devRequested = requested;
}

bool IsDevelopmentConfigurationRequested()
{
    return g_devRequested;
}

bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

SimulatedSocialSignIn::SimulatedSocialSignIn(int network, std::optional<Identity> identity)
    : _network(network), _identity(std::move(identity))
{
    // A kept simulated Facebook session survives a restart, as the network's own token would.
    if (_network == 1)
    {
        const auto token = KeychainWrapper::GetPassword(kFacebookToken, kService, kAccessGroup);
        _logged = token && token->size() > 2;
    }
}

std::optional<SimulatedSocialSignIn::Identity> SimulatedSocialSignIn::LoadIdentity(const std::string& path, int network)
{
    const char* key = NetworkKey(network);
    if (!key || path.empty())
        return std::nullopt;
    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode) || info.st_size > static_cast<off_t>(kMaxIdentityFile))
    {
        Warn("The developer identity file is not a small regular file; ignored");
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
    {
        Warn("The developer identity file is not a JSON object; ignored");
        return std::nullopt;
    }
    const auto entry = document.find(key);
    if (entry == document.end() || !entry->is_object())
        return std::nullopt;
    auto field = [&entry](const char* name) {
        const auto value = entry->find(name);
        return value != entry->end() && value->is_string() ? value->get<std::string>() : std::string();
    };
    Identity identity{field("id"), field("name"), field("email")};
    if (identity.userId.empty())
    {
        Warn(std::string("The developer identity of \"") + key + "\" has no id; ignored");
        return std::nullopt;
    }
    return identity;
}

void SimulatedSocialSignIn::InstallAll(const std::string& identityFile)
{
    for (int network = 1; network < kNetworks; ++network)
        SetSocialController(network, std::make_unique<SimulatedSocialSignIn>(network, LoadIdentity(identityFile, network)));
}

void SimulatedSocialSignIn::LogIn()
{
    int outcome = _nextOutcome.value_or(_identity ? kSignedIn : kFailed);
    _nextOutcome.reset();
    // Google reports neither a cancel nor a time-out: both end as a failure there.
    if (_network == 4 && (outcome == kCancelled || outcome == kTimedOut))
        outcome = kFailed;
    if (outcome == kSignedIn && !_identity)
        outcome = kFailed;
    _logged = outcome == kSignedIn;
    if (_network == 1)
    {
        if (_logged)
            KeychainWrapper::StoreUsername(kFacebookToken, "simulated-session", kService, kAccessGroup, true);
        else if (outcome == kFailed)
            KeychainWrapper::DeleteItem(kFacebookToken, kService, kAccessGroup);
    }
    Deliver(_network + outcome, outcome == kSignedIn);
}

void SimulatedSocialSignIn::LogOut()
{
    _logged = false;
    if (_network == 1)
        KeychainWrapper::DeleteItem(kFacebookToken, kService, kAccessGroup);
    // Google reports every sign-out; the others report none.
    if (_network == 4)
        Deliver(_network + kSignedOut, false);
}

void SimulatedSocialSignIn::Deliver(int code, bool withAccount)
{
    // A real sign-in completes later, from the network's page: so does the simulated one.
    const std::optional<Identity> identity = withAccount ? _identity : std::nullopt;
    MainLoop::sharedInstance()->PostToMain([code, identity, network = _network] {
        SocialSignInDelegate* delegate = GetSocialSignInDelegate();
        if (!delegate)
            return;
        if (identity)
            delegate->SetAccount(network, identity->userId.c_str(), identity->userName.c_str(), identity->email.c_str());
        delegate->PostResult(code);
    });
}

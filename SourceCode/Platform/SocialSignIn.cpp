/*
 * Holds the process-wide table of controllers by network number, the delegate for results and the
 * development flag, and implements the simulated controllers that can fill the table. InstallAll
 * reads one identity per network and registers a simulated controller, which wraps the one built
 * by simulated_parts and forwards calls to it. LogIn settles the outcome before forwarding, so
 * that GetCurrentOutcome already answers for the sign-in under way. The globals have no lock.
 */
#include "SocialSignIn.h"

#include "SimulatedSocialParts.h"
#include "WebBrowserController.h"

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
    // The table keeps ownership: the pointer dies when the slot is replaced or reset.
    return network > 0 && network < kNetworks ? g_controllers[network].get() : nullptr;
}

void SetSocialController(int network, std::unique_ptr<SocialSignInController> controller)
{
    // With a number outside 1 to 4 the controller is not stored and is destroyed on return.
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
    // A browser's delegate may be one of them.
    WebBrowserController::Reset();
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

std::optional<SimulatedSocialSignIn::Identity> SimulatedSocialSignIn::LoadIdentity(const std::string& path, int network)
{
    const char* key = NetworkKey(network);
    if (!key || path.empty())
        return std::nullopt;
    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    // Checked before opening, since reading a pipe or device could block or never end. Exactly
    // 65536 bytes still passes.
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
    // A value of another type reads as empty, so a numeric id such as 42 leaves the identity
    // without an id and it is refused below.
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
    // A network without an identity still gets a controller; its sign-ins then fail unless another
    // outcome is scripted.
    for (int network = 1; network < kNetworks; ++network)
        SetSocialController(network, std::make_unique<SimulatedSocialSignIn>(network, LoadIdentity(identityFile, network)));
}

SimulatedSocialSignIn* SimulatedSocialSignIn::ForNetwork(int network)
{
    return simulated_parts::Registered(network);
}

SimulatedSocialSignIn::SimulatedSocialSignIn(int network, std::optional<Identity> identity)
    : _network(network), _identity(std::move(identity))
{
    // Registered before the inner controller is made, so ForNetwork can find this object during
    // that construction.
    simulated_parts::Register(this);
    _controller = simulated_parts::MakeController(network);
}

SimulatedSocialSignIn::~SimulatedSocialSignIn()
{
    // Destroyed explicitly while this object is still registered; left to member destruction, it
    // would go only after Unregister.
    _controller.reset();
    simulated_parts::Unregister(this);
}

void SimulatedSocialSignIn::LogIn()
{
    // A scripted outcome wins over the default and is used up here: after SetNextOutcome(64) one
    // sign-in plays 64 and the next falls back to the identity.
    _current = _nextOutcome.value_or(_identity ? kSignedIn : kFailed);
    _nextOutcome.reset();
    // A scripted success needs an identity to report, so without one it becomes 32; a scripted 64
    // or 128 stands.
    if (_current == kSignedIn && !_identity)
        _current = kFailed;
    if (_controller)
        _controller->LogIn();
}

void SimulatedSocialSignIn::LogOut()
{
    if (_controller)
        _controller->LogOut();
}

bool SimulatedSocialSignIn::IsLoggedIn() const
{
    return _controller && _controller->IsLoggedIn();
}

#pragma once

// The sign-in back ends of the four social networks (1 Facebook, 2 VKontakte, 3 Twitter,
// 4 Google). No network offers a sign-in on a Linux desktop: a back end exists only where one is
// installed, which is the simulated one of the development configuration. Results go to the
// engine's account table through the delegate, on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class SocialSignInDelegate
{
public:
    virtual ~SocialSignInDelegate() = default;
    // A successful sign-in: the account's texts (each may be empty), then the result.
    virtual void SetAccount(int network, const char* userId, const char* userName, const char* email) = 0;
    // The network number plus one outcome bit: 8 signed in, 16 signed out, 32 failed, 64 cancelled,
    // 128 timed out.
    virtual void PostResult(int code) = 0;
};

class SocialSignInController
{
public:
    virtual ~SocialSignInController() = default;
    virtual void LogIn() = 0;
    virtual void LogOut() = 0;
    virtual bool IsLoggedIn() const = 0;
    // Marked in the window: the back end is a development stand-in.
    virtual bool IsSimulated() const { return false; }
};

// The installed back end of a network, or null. The delegate receives every result; null stops
// them (the table is gone).
SocialSignInController* GetSocialController(int network);
void SetSocialController(int network, std::unique_ptr<SocialSignInController> controller);
void SetSocialSignInDelegate(SocialSignInDelegate* delegate);
SocialSignInDelegate* GetSocialSignInDelegate();
// Removes every back end.
void ResetSocialControllers();

// The development stand-in. The network's own controller runs; what the desktop lacks is simulated
// under it: the sign-in pages, the networks' clients and their hosts' answers. Identities come from
// a developer file; the outcome of the next sign-in is scripted (tests) or, by default, a success
// with the file's identity. The simulated Facebook client keeps its session token in the secret
// store under "facebook_access_token".
class SimulatedSocialSignIn : public SocialSignInController
{
public:
    enum Outcome : int
    {
        kSignedIn = 8,
        kSignedOut = 16,
        kFailed = 32,
        kCancelled = 64,
        kTimedOut = 128,
    };
    struct Identity
    {
        std::string userId;
        std::string userName;
        std::string email;
    };

    SimulatedSocialSignIn(int network, std::optional<Identity> identity);
    ~SimulatedSocialSignIn() override;

    void LogIn() override;
    void LogOut() override;
    bool IsLoggedIn() const override;
    bool IsSimulated() const override { return true; }

    // The outcome of the next sign-in only.
    void SetNextOutcome(int outcome) { _nextOutcome = outcome; }
    int GetNetwork() const { return _network; }
    // The outcome the sign-in under way plays.
    int GetCurrentOutcome() const { return _current; }
    const std::optional<Identity>& GetIdentity() const { return _identity; }
    // The network's controller this one drives.
    SocialSignInController* GetController() const { return _controller.get(); }
    static SimulatedSocialSignIn* ForNetwork(int network);

    // The identities of the developer file (JSON: {"google": {"id": .., "name": .., "email": ..},
    // "facebook": .., "vk": .., "twitter": ..}); a missing, unreadable or malformed file or entry
    // gives none (logged).
    static std::optional<Identity> LoadIdentity(const std::string& path, int network);
    // Installs a simulated back end for each network.
    static void InstallAll(const std::string& identityFile);

private:
    int _network;
    std::optional<Identity> _identity;
    std::optional<int> _nextOutcome;
    int _current = kSignedIn;
    std::unique_ptr<SocialSignInController> _controller;
};

// Whether the development configuration was asked for (--dev) and is allowed: only against a
// game server on a loopback address.
void RequestDevelopmentConfiguration(bool requested);
bool IsDevelopmentConfigurationRequested();
bool IsLoopbackHost(const std::string& host);

#pragma once

#include "SocialSignIn.h"

#include <string>

// The engine's view of the four social networks: per network the user id, display name and
// e-mail of the last successful sign-in; starting and ending sign-ins through the platform's back
// ends; and one bus event (69) per sign-in outcome for the account windows.
class _QNSocialNetworkManager : public SocialSignInDelegate
{
public:
    enum Network : int
    {
        kNone = 0,
        kFacebook = 1,
        kVKontakte = 2,
        kTwitter = 3,
        kGoogle = 4,
    };
    enum Outcome : int
    {
        kSignedIn = 8,
        kSignedOut = 16,
        kFailed = 32,
        kCancelled = 64,
        kTimedOut = 128,
    };

    _QNSocialNetworkManager();
    ~_QNSocialNetworkManager() override;
    _QNSocialNetworkManager(const _QNSocialNetworkManager&) = delete;
    _QNSocialNetworkManager& operator=(const _QNSocialNetworkManager&) = delete;

    void LogIn(int network);
    void LogOut(int network);
    void LogOutAll();
    bool IsLoggedIn(int network) const;
    // Whether the network's back end is the development stand-in.
    bool IsSimulated(int network) const;

    void SetAccount(int network, const char* userId, const char* userName, const char* email) override;
    const char* GetUserId(int network) const;
    const char* GetUserName(int network) const;
    const char* GetEmail(int network) const;

    void PostResult(int code) override { PostSignInResult(code); }
    static void PostSignInResult(int code);

private:
    struct Entry
    {
        std::string userId, userName, email;  // empty: unknown
    };
    static bool IsNetwork(int network) { return network >= kFacebook && network <= kGoogle; }

    Entry _entries[5];
};

extern _QNSocialNetworkManager* g_QNSocialNetworkManager;

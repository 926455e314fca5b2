/*
 * Passes log-in and log-out calls to a network's sign-in controller and keeps an account entry per
 * network. Results go out through PostSignInResult as an event whose pointer carries the code. The
 * account getters read the stored entries, while IsLoggedIn asks the controller, so the two can
 * differ.
 */
#include "QNSocialNetworkManager.h"

#include "QNEventBus.h"
#include "QNEventId.h"

#include <cstdint>

_QNSocialNetworkManager* g_QNSocialNetworkManager = nullptr;

// The first manager keeps the global pointer, but the newest takes over as sign-in delegate; the
// destructor therefore checks each on its own.
_QNSocialNetworkManager::_QNSocialNetworkManager()
{
    if (!g_QNSocialNetworkManager)
        g_QNSocialNetworkManager = this;
    SetSocialSignInDelegate(this);
}

_QNSocialNetworkManager::~_QNSocialNetworkManager()
{
    if (GetSocialSignInDelegate() == this)
        SetSocialSignInDelegate(nullptr);
    if (g_QNSocialNetworkManager == this)
        g_QNSocialNetworkManager = nullptr;
}

void _QNSocialNetworkManager::LogIn(int network)
{
    if (!IsNetwork(network))
        return;
    if (SocialSignInController* controller = GetSocialController(network))
        controller->LogIn();
    else
        // No sign-in exists for the network here: the attempt fails at once.
        PostSignInResult(network + kFailed);
}

void _QNSocialNetworkManager::LogOut(int network)
{
    // The stored account goes first, so code run by the controller's LogOut already finds it
    // empty.
    SetAccount(network, nullptr, nullptr, nullptr);
    if (SocialSignInController* controller = GetSocialController(network))
        controller->LogOut();
}

void _QNSocialNetworkManager::LogOutAll()
{
    for (int network : {kFacebook, kGoogle, kVKontakte, kTwitter})
        LogOut(network);
}

// A number that is no known network is answered for Google.
bool _QNSocialNetworkManager::IsLoggedIn(int network) const
{
    const SocialSignInController* controller = GetSocialController(IsNetwork(network) ? network : kGoogle);
    return controller && controller->IsLoggedIn();
}

bool _QNSocialNetworkManager::IsSimulated(int network) const
{
    const SocialSignInController* controller = GetSocialController(network);
    return controller && controller->IsSimulated();
}

// Null is stored as an empty string, which the getters turn back into null. Pointers they gave out
// earlier for this network may no longer hold.
void _QNSocialNetworkManager::SetAccount(int network, const char* userId, const char* userName, const char* email)
{
    if (!IsNetwork(network))
        return;
    Entry& entry = _entries[network];
    entry.userId = userId ? userId : "";
    entry.userName = userName ? userName : "";
    entry.email = email ? email : "";
}

const char* _QNSocialNetworkManager::GetUserId(int network) const
{
    return IsNetwork(network) && !_entries[network].userId.empty() ? _entries[network].userId.c_str() : nullptr;
}

const char* _QNSocialNetworkManager::GetUserName(int network) const
{
    return IsNetwork(network) && !_entries[network].userName.empty() ? _entries[network].userName.c_str() : nullptr;
}

const char* _QNSocialNetworkManager::GetEmail(int network) const
{
    return IsNetwork(network) && !_entries[network].email.empty() ? _entries[network].email.c_str() : nullptr;
}

// A listener must cast the pointer back to an integer, not follow it. Without an event bus the
// result is dropped.
void _QNSocialNetworkManager::PostSignInResult(int code)
{
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventSocialSignIn, reinterpret_cast<void*>(static_cast<intptr_t>(code)));
}

#pragma once

// Small helpers shared by the sign-in panel and its windows.

#include "DeviceClass.h"
#include "QNCallback.h"
#include "QNGUIManager.h"
#include "QNLocalization.h"
#include "QNNetworkClient.h"
#include "QNSocialNetworkManager.h"
#include "QNSoundManager.h"

namespace signin {

inline bool IsTablet()
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0;
}

// The phone value, or the tablet one.
template <class T>
T PhoneTablet(T phone, T tablet)
{
    return IsTablet() ? tablet : phone;
}

// The localised text of the key; the key itself without a localisation.
inline const char* Text(const char* key)
{
    return g_QNLocalization ? g_QNLocalization->GetText(key) : key;
}

inline void PlaySound(const char* name)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

// How a tap on a network's button of an account window begins.
enum class SocialStart
{
    kNoInternet,  // the web error is shown
    kSignedIn,    // signed in to the network with a user id already: go on as after a sign-in
    kStarted,     // the busy overlay is up and the result comes as bus event 69
    kFailed,      // no account table to sign in with
};
inline SocialStart BeginSocialSignIn(int network, _QNCallback* timeout, float seconds)
{
    if (!IsInternetAvailable())
    {
        delete timeout;
        if (g_QNGUIManager)
            g_QNGUIManager->ShowServerError(kServerErrorWeb);
        return SocialStart::kNoInternet;
    }
    if (g_QNSocialNetworkManager && g_QNSocialNetworkManager->IsLoggedIn(network) &&
        g_QNSocialNetworkManager->GetUserId(network))
    {
        delete timeout;
        return SocialStart::kSignedIn;
    }
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBusyOverlay(nullptr, timeout, seconds);
    else
        delete timeout;
    if (!g_QNSocialNetworkManager)
        return SocialStart::kFailed;
    g_QNSocialNetworkManager->LogIn(network);
    return SocialStart::kStarted;
}

// The network number with an outcome bit, as bus event 69 carries it.
inline void* SocialCode(int network, int outcome)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(network + outcome));
}

}  // namespace signin

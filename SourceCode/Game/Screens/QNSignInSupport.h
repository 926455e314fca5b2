#pragma once

// Small helpers shared by the sign-in panel and its windows.

#include "DeviceClass.h"
#include "QNCallback.h"
#include "QNGUIManager.h"
#include "QNFormat.h"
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
    return LookupText(key);
}

inline void PlaySound(const char* name)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

// The network number with an outcome bit, as bus event 69 carries it, and back.
inline void* SocialCode(int network, int outcome)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(network + outcome));
}
inline void SplitSocialCode(void* code, int& network, int& outcome)
{
    const int value = static_cast<int>(reinterpret_cast<intptr_t>(code));
    network = value & 7;
    outcome = value & ~7;
}

// A tap on a network's button of an account window: without internet the web error and false.
// Signed in to the network with a user id already, or without an account table to sign in with,
// the result (signed in or failed) goes to `result` at once; otherwise the busy overlay comes up
// (its time-out callback owned) and the network's sign-in answers later as bus event 69.
template <class Window>
bool BeginSocialSignIn(int network, _QNCallback* timeout, float seconds, Window* window,
                       void (Window::*result)(void* code))
{
    if (!IsInternetAvailable())
    {
        delete timeout;
        if (g_QNGUIManager)
            g_QNGUIManager->ShowServerError(kServerErrorWeb);
        return false;
    }
    if (g_QNSocialNetworkManager && g_QNSocialNetworkManager->IsLoggedIn(network) &&
        g_QNSocialNetworkManager->GetUserId(network))
    {
        delete timeout;
        (window->*result)(SocialCode(network, _QNSocialNetworkManager::kSignedIn));
        return true;
    }
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBusyOverlay(nullptr, timeout, seconds);
    else
        delete timeout;
    if (g_QNSocialNetworkManager)
        g_QNSocialNetworkManager->LogIn(network);
    else
        (window->*result)(SocialCode(network, _QNSocialNetworkManager::kFailed));
    return true;
}

}  // namespace signin

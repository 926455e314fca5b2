#pragma once

// Small helpers shared by the sign-in panel and its windows.

#include "DeviceClass.h"
#include "QNFormat.h"
#include "QNLocalization.h"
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

}  // namespace signin

/*
 * Answers which device class flags the game uses: a run-time override wins, even one of 0, then
 * the value from DeviceClass.h where that header exists, else 0.
 */
#include "QNGameDevice.h"

#if __has_include("DeviceClass.h")
#include "DeviceClass.h"
#define VELMORA_HAS_DEVICE_CLASS 1
#endif

namespace {
bool g_overridden = false;
uint32_t g_override = 0;
}

uint32_t GameDeviceClassFlags()
{
    if (g_overridden)
        return g_override;
#ifdef VELMORA_HAS_DEVICE_CLASS
    return DeviceClassFlags;
#else
    return 0; // not classified: phone sizes
#endif
}

void OverrideDeviceClassFlags(uint32_t flags)
{
    g_overridden = true;
    g_override = flags;
}

void ClearDeviceClassFlagsOverride()
{
    g_overridden = false;
}

/*
 * Answers device class flags from a process-wide override while one is set, even zero, otherwise
 * from the platform's word.
 */
#include "QNGameDevice.h"

#include "DeviceClass.h"

namespace {
bool g_overridden = false;
uint32_t g_override = 0;
}

uint32_t GameDeviceClassFlags()
{
    if (g_overridden)
        return g_override;
    return DeviceClassFlags;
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

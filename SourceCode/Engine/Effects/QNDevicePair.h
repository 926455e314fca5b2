#pragma once

#include "DeviceClass.h"

// Sizes and amounts that differ by device come in pairs, the tablet value first.
template <typename T>
T TabletOrPhone(T tablet, T phone)
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0 ? tablet : phone;
}

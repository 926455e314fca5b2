#pragma once

#include <cstdint>

// The platform's device class word as the game model reads it (tablet bit 0x4, scale bits 0x80 and
// 0x100). Tests set their own device with OverrideDeviceClassFlags.
uint32_t GameDeviceClassFlags();
void OverrideDeviceClassFlags(uint32_t flags);
void ClearDeviceClassFlagsOverride();

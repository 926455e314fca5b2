#pragma once

#include <cstdint>
#include <string>

// Device classification. There is no phone here: a device profile (from the command line or
// the defaults) stands in for the screen the phone would report, and everything the engine
// derives from the screen (class word, logical size, UI scale, resource suffixes) is an exact
// function of that profile.

enum DeviceClassBits : uint32_t
{
    kDeviceClassPhone = 0x2,
    kDeviceClassTablet = 0x4,
    kDeviceClassScale1x = 0x40,
    kDeviceClassScale2x = 0x80,
    kDeviceClassScale3x = 0x100,
    kDeviceClassAr43 = 0x400,
    kDeviceClassAr32 = 0x800,
    kDeviceClassAr169 = 0x1000,
    kDeviceClassAr1859 = 0x2000,
    kDeviceClassAr1959 = 0x4000,
};

// 0 until ClassifyDevice runs; one device, one scale and one aspect bit afterwards.
extern uint32_t DeviceClassFlags;

struct DeviceProfile
{
    bool tablet = false;
    float scale = 2.0f;       // points to pixels, as the class word sees it
    float nativeScale = 2.0f; // points to pixels for the pixel sizes
    float width = 667.0f;     // landscape size in points, insets included
    float height = 375.0f;
    float insetLeft = 0.0f;   // safe-area insets in points (a notched phone has them left and right)
    float insetRight = 0.0f;
};

// The default profile: phone, 2x, "ar169", 1334x750 pixels, 569x320 logical.
DeviceProfile DefaultDeviceProfile();

// Builds the profile for "--device phone|tablet", "--scale 1|2|3", "--aspect ar43|...".
// Empty texts and a zero scale keep the defaults: phone, 2x on phones and 1x on tablets,
// "ar169" on phones and "ar43" on tablets.
// False, with a message, for unknown values or an aspect class the device cannot have.
bool MakeDeviceProfile(const std::string& device, int scale, const std::string& aspect, DeviceProfile& out,
                       std::string& error);

// The profile the screen functions read; set it before ClassifyDevice.
void SetDeviceProfile(const DeviceProfile& profile);
const DeviceProfile& GetDeviceProfile();

struct ScreenSize
{
    float longSide;
    float shortSide;
};

void ClassifyDevice();
ScreenSize GetSafeScreenSize();
ScreenSize GetScreenSize();
ScreenSize GetScreenPixelSize();
float GetUIScale();
ScreenSize GetLogicalScreenSize();

// Each gives an empty text for a part the class word does not know.
std::string GetScaleSuffix();
std::string GetAspectSuffix();
std::string GetDeviceSuffix();
// "~" scale "~" aspect "~" device, every tilde written even when its part is empty.
std::string GetResourceSuffix();

// The docked on-screen keyboard's height in logical units as the keyboard controller last
// measured it; -1 until the first measurement. Kept as measured: readers truncate.
extern float KeyboardHeight;
// KeyboardHeight once measured, else a typical keyboard: 352 on tablets, 162 otherwise.
float GetKeyboardHeight();

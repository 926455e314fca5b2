/*
 * Derives a class word, screen sizes, a UI scale and resource suffixes from one global device
 * profile. MakeDeviceProfile validates the options and builds a profile, SetDeviceProfile installs
 * it, and ClassifyDevice then computes DeviceClassFlags from it. Sizes are computed afresh from
 * the profile on each call, in a chain from safe points to whole points to pixels to logical
 * units. The UI scale and the suffixes read the flags instead, so ClassifyDevice has to run again
 * after a profile change or the two disagree.
 */
#include "DeviceClass.h"

#include <algorithm>
#include <cmath>

uint32_t DeviceClassFlags = 0;
float KeyboardHeight = -1.0f;

namespace
{
DeviceProfile g_profile;

// The two flags say which devices may have the class; the width for a device that may not is 0 and
// must not reach a profile.
struct AspectShape
{
    const char* name;
    bool phone;
    bool tablet;
    float phoneWidth;  // points, at a height of 375
    float tabletWidth; // points, at a height of 768
};

// Representative screens, one per class; each ratio lies inside its class's band.
constexpr AspectShape kAspects[] = {
    {"ar43", false, true, 0.0f, 1024.0f},
    {"ar32", false, true, 0.0f, 1152.0f},
    {"ar169", true, true, 667.0f, 1366.0f},
    {"ar1859", true, false, 771.0f, 0.0f},
    {"ar1959", true, false, 812.0f, 0.0f},
};
} // namespace

DeviceProfile DefaultDeviceProfile() { return DeviceProfile{}; }

bool MakeDeviceProfile(const std::string& device, int scale, const std::string& aspect, DeviceProfile& out,
                       std::string& error)
{
    DeviceProfile profile;
    if (device == "tablet")
        profile.tablet = true;
    else if (!device.empty() && device != "phone")
    {
        error = "unknown device \"" + device + "\" (phone or tablet)";
        return false;
    }
    if (scale != 0 && (scale < 1 || scale > 3))
    {
        error = "unknown scale " + std::to_string(scale) + " (1, 2 or 3)";
        return false;
    }
    // A 2x tablet would not fit most desktops, so tablets default to 1x (a 1024x768 window).
    const int chosen = scale != 0 ? scale : (profile.tablet ? 1 : 2);
    profile.scale = profile.nativeScale = static_cast<float>(chosen);

    // The default follows the device, since "ar169" would be allowed on a tablet but "ar43" is
    // refused on a phone.
    const std::string wanted = aspect.empty() ? (profile.tablet ? "ar43" : "ar169") : aspect;
    const AspectShape* shape = nullptr;
    for (const AspectShape& candidate : kAspects)
        if (wanted == candidate.name)
            shape = &candidate;
    if (!shape)
    {
        error = "unknown aspect class \"" + wanted + "\" (ar43, ar32, ar169, ar1859 or ar1959)";
        return false;
    }
    // Keeps the zero widths of the table out of the profile, where they would spoil the ratio.
    if (profile.tablet ? !shape->tablet : !shape->phone)
    {
        error = "a " + std::string(profile.tablet ? "tablet" : "phone") + " cannot have the aspect class \"" + wanted +
                "\" (" + (profile.tablet ? "a phone can: --device phone" : "a tablet can: --device tablet") + ")";
        return false;
    }
    profile.width = profile.tablet ? shape->tabletWidth : shape->phoneWidth;
    profile.height = profile.tablet ? 768.0f : 375.0f;
    // Written only once every check has passed, so a failed call leaves the caller's profile as it
    // was.
    out = profile;
    return true;
}

void SetDeviceProfile(const DeviceProfile& profile) { g_profile = profile; }

const DeviceProfile& GetDeviceProfile() { return g_profile; }

// Builds the word in a local and assigns it whole, replacing the bits of an earlier run. Scales
// are compared exactly, so anything other than 3 or 2 counts as 1x.
void ClassifyDevice()
{
    uint32_t flags = g_profile.tablet ? kDeviceClassTablet : kDeviceClassPhone;
    if (g_profile.scale == 3.0f)
        flags |= kDeviceClassScale3x;
    else if (g_profile.scale == 2.0f)
        flags |= kDeviceClassScale2x;
    else
        flags |= kDeviceClassScale1x;

    const ScreenSize safe = GetSafeScreenSize();
    // Uses the size after insets, so they can change the class. A phone 812 points wide has 812 /
    // 375 = 2.165, "ar1959"; with insets of 44 on both sides the width is 746, the ratio 1.989 and
    // the class "ar1859".
    const float ratio = safe.longSide / safe.shortSide;
    if (g_profile.tablet)
        flags |= ratio < 1.4166667f ? kDeviceClassAr43 : ratio < 1.6388888f ? kDeviceClassAr32 : kDeviceClassAr169;
    else
        flags |= ratio < 1.9166667f ? kDeviceClassAr169 : ratio < 2.1111112f ? kDeviceClassAr1859 : kDeviceClassAr1959;
    DeviceClassFlags = flags;
}

ScreenSize GetSafeScreenSize()
{
    // Landscape: the insets of a notched phone lie left and right, so only the width shrinks,
    // and only by three quarters of each inset.
    const float width = g_profile.width - (0.75f * g_profile.insetLeft + 0.75f * g_profile.insetRight);
    const float height = g_profile.height;
    return {std::max(width, height), std::min(width, height)};
}

ScreenSize GetScreenSize()
{
    const ScreenSize safe = GetSafeScreenSize();
    // Fractions of a point are dropped before the conversion to pixels, so pixel sizes are
    // multiples of whole points.
    return {std::trunc(safe.longSide), std::trunc(safe.shortSide)};
}

ScreenSize GetScreenPixelSize()
{
    const ScreenSize points = GetScreenSize();
    return {points.longSide * g_profile.nativeScale, points.shortSide * g_profile.nativeScale};
}

// Pixels per logical unit, chosen so that the short side is 320 units on a phone and 768 on a
// tablet. The default phone has 750 / 320 = 2.34375, which makes its long side 1334 / 2.34375 =
// 569.17, cut to 569. Before ClassifyDevice neither device bit is set and the scale is 1.
float GetUIScale()
{
    const ScreenSize pixels = GetScreenPixelSize();
    if (DeviceClassFlags & kDeviceClassPhone)
        return pixels.shortSide / 320.0f;
    if (DeviceClassFlags & kDeviceClassTablet)
        return pixels.shortSide / 768.0f;
    return 1.0f;
}

ScreenSize GetLogicalScreenSize()
{
    const ScreenSize pixels = GetScreenPixelSize();
    const float scale = GetUIScale();
    return {std::trunc(pixels.longSide / scale), std::trunc(pixels.shortSide / scale)};
}

std::string GetScaleSuffix()
{
    if (DeviceClassFlags & kDeviceClassScale1x)
        return "1x";
    if (DeviceClassFlags & kDeviceClassScale2x)
        return "2x";
    if (DeviceClassFlags & kDeviceClassScale3x)
        return "3x";
    return {};
}

std::string GetAspectSuffix()
{
    if (DeviceClassFlags & kDeviceClassAr32)
        return "ar32";
    if (DeviceClassFlags & kDeviceClassAr43)
        return "ar43";
    if (DeviceClassFlags & kDeviceClassAr169)
        return "ar169";
    if (DeviceClassFlags & kDeviceClassAr1859)
        return "ar1859";
    if (DeviceClassFlags & kDeviceClassAr1959)
        return "ar1959";
    return {};
}

std::string GetDeviceSuffix()
{
    if (DeviceClassFlags & kDeviceClassTablet)
        return "tablet";
    if (DeviceClassFlags & kDeviceClassPhone)
        return "phone";
    return {};
}

std::string GetResourceSuffix()
{
    std::string suffix = "~";
    suffix += GetScaleSuffix();
    suffix += '~';
    suffix += GetAspectSuffix();
    suffix += '~';
    suffix += GetDeviceSuffix();
    return suffix;
}

float GetKeyboardHeight()
{
    // The exact comparison is sound because -1 is the assigned marker, not a computed height.
    if (KeyboardHeight != -1.0f)
        return KeyboardHeight;
    return (DeviceClassFlags & kDeviceClassTablet) ? 352.0f : 162.0f;
}

/*
 * Checks how a screen description becomes a class word and what is derived from it.
 * SetDeviceProfile installs the profile, ClassifyDevice turns it into bits in DeviceClassFlags,
 * and the scale, logical size and suffix functions are then checked against expected values. The
 * profile and the class word are shared by the whole process, so classification must follow each
 * profile change and the fixture resets both after every test.
 */
#include "DeviceClass.h"

#include <gtest/gtest.h>

namespace
{
struct ClassCase
{
    const char* name;
    DeviceProfile profile;
    uint32_t flags;
    float uiScale;
    float logicalWidth;
    float logicalHeight;
    const char* suffix;
};

// Sets both scales to the same value and gives the left and right edges the same inset; other
// fields keep their defaults.
DeviceProfile Screen(bool tablet, float scale, float width, float height, float inset = 0.0f)
{
    DeviceProfile p;
    p.tablet = tablet;
    p.scale = p.nativeScale = scale;
    p.width = width;
    p.height = height;
    p.insetLeft = p.insetRight = inset;
    return p;
}

class DeviceClassTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT as well, so one test's profile and flags cannot leak into the
    // next.
    void TearDown() override
    {
        SetDeviceProfile(DefaultDeviceProfile());
        DeviceClassFlags = 0;
    }
};

TEST_F(DeviceClassTest, ClassifiesScreensAndDerivesSizes)
{
    // The UI scale is the screen scale times the short side over 320 for phones or 768 for
    // tablets: 3 * 375 / 320 = 3.515625. The logical long side shrinks by the same ratio and drops
    // its fraction: 1194 * 768 / 834 = 1099.5 gives 1099. Scale 1.5 is classed as 1x but still
    // enters the UI scale as 1.5. With insets, the reduced width also decides the aspect: 746 /
    // 375 is about 1.99, so ar1859, while the full 812 gives ar1959.
    const ClassCase cases[] = {
        // Notched phone: the width loses three quarters of each inset (812 - 66 = 746).
        {"3x notched phone", Screen(false, 3, 812, 375, 44), 0x2102, 3.515625f, 636, 320, "~3x~ar1859~phone"},
        {"2x phone", Screen(false, 2, 667, 375), 0x1082, 2.34375f, 569, 320, "~2x~ar169~phone"},
        {"3:2 phone is ar169", Screen(false, 2, 480, 320), 0x1082, 2.0f, 480, 320, "~2x~ar169~phone"},
        {"19.5:9 phone", Screen(false, 3, 812, 375), 0x4102, 3.515625f, 692, 320, "~3x~ar1959~phone"},
        {"1x phone", Screen(false, 1, 667, 375), 0x1042, 1.171875f, 569, 320, "~1x~ar169~phone"},
        {"odd scale counts as 1x", Screen(false, 1.5f, 667, 375), 0x1042, 1.7578125f, 569, 320, "~1x~ar169~phone"},
        {"2x 4:3 tablet", Screen(true, 2, 1024, 768), 0x484, 2.0f, 1024, 768, "~2x~ar43~tablet"},
        {"2x 1.432 tablet", Screen(true, 2, 1194, 834), 0x884, 2.171875f, 1099, 768, "~2x~ar32~tablet"},
        {"16:9 tablet", Screen(true, 1, 1366, 768), 0x1044, 1.0f, 1366, 768, "~1x~ar169~tablet"},
        {"portrait bounds are turned", Screen(false, 2, 375, 667), 0x1082, 2.34375f, 569, 320, "~2x~ar169~phone"},
    };
    for (const ClassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetDeviceProfile(c.profile);
        ClassifyDevice();
        EXPECT_EQ(DeviceClassFlags, c.flags);
        EXPECT_FLOAT_EQ(GetUIScale(), c.uiScale);
        const ScreenSize logical = GetLogicalScreenSize();
        // Exact comparison works here because the logical sizes are whole numbers.
        EXPECT_EQ(logical.longSide, c.logicalWidth);
        EXPECT_EQ(logical.shortSide, c.logicalHeight);
        EXPECT_EQ(GetResourceSuffix(), c.suffix);
    }
}

TEST_F(DeviceClassTest, AspectThresholdsSitBetweenClasses)
{
    struct Edge
    {
        bool tablet;
        float width;
        uint32_t aspect;
    };
    // Height 900 makes the ratio width / 900; the thresholds are 17/12, 59/36, 23/12 and 19/9.
    const Edge edges[] = {
        {true, 1274, kDeviceClassAr43},   {true, 1276, kDeviceClassAr32},    {true, 1350, kDeviceClassAr32},
        {true, 1474, kDeviceClassAr32},   {true, 1476, kDeviceClassAr169},   {false, 1724, kDeviceClassAr169},
        {false, 1726, kDeviceClassAr1859}, {false, 1899, kDeviceClassAr1859}, {false, 1901, kDeviceClassAr1959},
    };
    for (const Edge& e : edges)
    {
        SCOPED_TRACE(testing::Message() << (e.tablet ? "tablet " : "phone ") << e.width);
        SetDeviceProfile(Screen(e.tablet, 2, e.width, 900));
        ClassifyDevice();
        // The mask keeps the five aspect bits, 0x400 to 0x4000, and drops the device and scale
        // bits, so the expected value can be a single constant.
        EXPECT_EQ(DeviceClassFlags & 0x7c00u, e.aspect);
    }
}

TEST_F(DeviceClassTest, SuffixesReadTheClassWord)
{
    struct SuffixCase
    {
        uint32_t flags;
        const char* scale;
        const char* aspect;
        const char* device;
        const char* resource;
    };
    // Each part keeps its leading "~" even when it is empty, so a zero word gives "~~~". Where two
    // bits of one group are set, one wins: tablet over phone, 1x over 2x.
    const SuffixCase cases[] = {
        {0, "", "", "", "~~~"},
        {0x2, "", "", "phone", "~~~phone"},
        {0x4 | 0x2, "", "", "tablet", "~~~tablet"},
        {0x40 | 0x80, "1x", "", "", "~1x~~"},
        {0x100, "3x", "", "", "~3x~~"},
        // Tested in a fixed order: "ar32" wins over "ar43".
        {0x400 | 0x800, "", "ar32", "", "~~ar32~"},
        {0x2000 | 0x80 | 0x2, "2x", "ar1859", "phone", "~2x~ar1859~phone"},
        {0x4000, "", "ar1959", "", "~~ar1959~"},
    };
    for (const SuffixCase& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // The word is written directly, without classifying, so that zero and conflicting bits can
        // be tried. The suffixes depend on this word, not on the installed profile.
        DeviceClassFlags = c.flags;
        EXPECT_EQ(GetScaleSuffix(), c.scale);
        EXPECT_EQ(GetAspectSuffix(), c.aspect);
        EXPECT_EQ(GetDeviceSuffix(), c.device);
        EXPECT_EQ(GetResourceSuffix(), c.resource);
    }
}

TEST_F(DeviceClassTest, UnclassifiedDeviceHasUnitScale)
{
    SetDeviceProfile(Screen(false, 2, 667, 375));
    // With no class bits the scale is 1, although this same screen gives 2.34375 once it has been
    // classified.
    DeviceClassFlags = 0;
    EXPECT_EQ(GetUIScale(), 1.0f);
}

TEST_F(DeviceClassTest, ProfilesFromOptions)
{
    struct OptionCase
    {
        const char* device;
        int scale;
        const char* aspect;
        uint32_t flags; // 0: refused
        float pixelWidth;
        float pixelHeight;
    };
    // A scale of 0 leaves the choice to the device: the phone rows come out as 2x and the tablet
    // row as 1x. Pixel sizes are the profile's size times its scale, so 1152 x 768 at 2x gives
    // 2304 x 1536. Refusals cover an unknown device, scale or aspect, and known aspects that do
    // not suit the device, such as ar43 on a phone.
    const OptionCase cases[] = {
        {"", 0, "", 0x1082, 1334, 750}, // the default window
        {"phone", 3, "ar1859", 0x2102, 2313, 1125},
        {"phone", 1, "ar1959", 0x4042, 812, 375},
        {"tablet", 0, "", 0x444, 1024, 768},
        {"tablet", 2, "ar32", 0x884, 2304, 1536},
        {"tablet", 1, "ar169", 0x1044, 1366, 768},
        {"phone", 0, "ar43", 0, 0, 0},
        {"tablet", 0, "ar1959", 0, 0, 0},
        {"watch", 0, "", 0, 0, 0},
        {"phone", 4, "", 0, 0, 0},
        {"phone", 0, "ar219", 0, 0, 0},
    };
    for (const OptionCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.device << " " << c.scale << " " << c.aspect);
        DeviceProfile profile;
        std::string error;
        const bool made = MakeDeviceProfile(c.device, c.scale, c.aspect, profile, error);
        // A mismatch ends the test here, before a profile that was not expected can be installed.
        ASSERT_EQ(made, c.flags != 0);
        if (!made)
        {
            // A refusal must explain itself, and the row stops there because no usable profile
            // exists to classify.
            EXPECT_FALSE(error.empty());
            continue;
        }
        SetDeviceProfile(profile);
        ClassifyDevice();
        EXPECT_EQ(DeviceClassFlags, c.flags);
        const ScreenSize pixels = GetScreenPixelSize();
        EXPECT_EQ(pixels.longSide, c.pixelWidth);
        EXPECT_EQ(pixels.shortSide, c.pixelHeight);
    }
    // The default profile classifies like the 2x phone: 667 * 320 / 375 is about 569.2, cut to
    // 569.
    SetDeviceProfile(DefaultDeviceProfile());
    ClassifyDevice();
    EXPECT_EQ(GetLogicalScreenSize().longSide, 569.0f);
}
} // namespace

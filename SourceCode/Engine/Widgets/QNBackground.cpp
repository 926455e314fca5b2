#include "QNBackground.h"

#include "DeviceClass.h"
#include "QNTexture2D.h"

_QNBackground::_QNBackground()
{
    _smooth = true;
    if (const char* name = ImageFor(DeviceClassFlags))
        SetImage(name);
    // Drawn whole as soon as its screen shows: decoded on a worker while the screen is built.
    if (_QNTexture2D* texture = GetTexture())
        texture->DecodeAhead();
}

const char* _QNBackground::ImageFor(unsigned int flags)
{
    static const struct
    {
        unsigned int bit;
        const char* name;
    } kImages[] = {
        {kDeviceClassAr43, "menu_bgd~ar43.jpg"},     {kDeviceClassAr32, "menu_bgd~ar32.jpg"},
        {kDeviceClassAr169, "menu_bgd~ar169.jpg"},   {kDeviceClassAr1859, "menu_bgd~ar1859.jpg"},
        {kDeviceClassAr1959, "menu_bgd~ar1959.jpg"},
    };
    for (const auto& image : kImages)
        if (flags & image.bit)
            return image.name;
    return nullptr;
}

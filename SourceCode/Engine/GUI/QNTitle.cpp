/*
 * Sets up a centred text box whose font and size depend on the tablet flag.
 */
#include "QNTitle.h"

#include "DeviceClass.h"

_QNTitle::_QNTitle()
{
    const bool tablet = DeviceClassFlags & kDeviceClassTablet;
    SetFont("2", tablet ? 30 : 18);
    SetColor(139, 10, 0, 204);
    SetSize(tablet ? 400.0f : 200.0f, tablet ? 30.0f : 18.0f);
    SetHorizontalAlignment(1);
}

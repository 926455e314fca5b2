/*
 * Builds a touchable picture button that marks its states by brightness, and gives it a badge
 * child that starts hidden and is pinned to the top right corner at margins chosen by device
 * class.
 */
#include "QNMailboxButton.h"

#include "DeviceClass.h"
#include "QNBadge.h"
#include "QNGUIImage.h"

_QNMailboxButton::_QNMailboxButton()
{
    _enabled = true;
    _touchable = true;
    _QNButtonStateDescription picture;
    picture.SetName("button_mail.png", kNormal);
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    AddImageState(picture);

    const bool tablet = (DeviceClassFlags & kDeviceClassTablet) != 0;
    _badge = new _QNBadge();
    _badge->_visible = false;
    AddSubview(_badge);
    _badge->SetAlignment(kLayoutTop | kLayoutRight, tablet ? 2.0f : 5.0f, tablet ? 15.0f : 5.0f);
}

_QNMailboxButton::~_QNMailboxButton() = default;

/*
 * Assembles the whole panel in its constructor, so a subclass finds the dim layer, background,
 * content panel and title in place before its own BuildUI is called. The parts join the panel in
 * the order dim layer, background with its strips, then the content panel that carries the title.
 * SetTitle can be called repeatedly, because it fits and centres the same text box each time.
 */
#include "QNBaseNotification.h"

#include "QNDevicePair.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNKeyCode.h"

#include <cmath>

namespace {

_QNGUIImage* Picture(_QNGUIComponent* parent, const char* name, int flags, float x, float y)
{
    auto* image = new _QNGUIImage();
    image->SetImage(name);
    image->SizeToImage();
    parent->AddSubview(image);
    // Aligned last, once the picture has both the size and the parent that its position depends
    // on.
    image->SetAlignment(flags, x, y);
    return image;
}

}  // namespace

_QNGUIComponent* _QNBaseNotification::AddDimLayer(_QNGUIComponent* parent)
{
    auto* dim = new _QNGUIComponent();
    dim->SetBackgroundColor(0, 0, 0, 127);
    parent->AddSubview(dim);
    dim->FillParent();
    // The shade is a child of the dim layer, so the one pointer returned stands for both.
    auto* shade = new _QNGUIComponent();
    // Transparent at the top, (0, 0, 0, 170) at the bottom; corners top left, bottom left, top right,
    // bottom right.
    const float corners[16] = {0, 0, 0, 0, 0, 0, 0, 170, 0, 0, 0, 0, 0, 0, 0, 170};
    shade->SetCornerColors(corners);
    dim->AddSubview(shade);
    shade->FillParent();
    return dim;
}

_QNBaseNotification::_QNBaseNotification()
{
    _enabled = true;
    _touchable = true;
    SetSize(ScreenWidth(), ScreenHeight());

    _dim = AddDimLayer(this);

    _background = new _QNGUIImage();
    _background->SetImage("background_match_notification.png");
    _background->SizeToImage();
    // Phones get a background four units shorter than its image.
    if (!(DeviceClassFlags & kDeviceClassTablet))
        _background->SetSize(_background->GetWidth(), _background->GetHeight() - 4);
    AddSubview(_background);
    _background->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, 0);
    const float x = TabletOrPhone(0.0f, 1.5f);
    Picture(_background, "background_match_notification_top.png", kLayoutTop | kLayoutCenterX, x, 16);
    Picture(_background, "background_match_notification_bottom.png", kLayoutBottom | kLayoutCenterX, x,
            TabletOrPhone(21.0f, 16.0f));

    _contentPanel = new _QNGUIComponent();
    _contentPanel->SetSize(TabletOrPhone(876.0f, 438.0f), TabletOrPhone(638.0f, 319.0f));
    _contentPanel->_enabled = true;
    AddSubview(_contentPanel);
    _contentPanel->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, 0);

    _title = new _QNGUITextBox();
    _title->SetFont("2", TabletOrPhone(26, 18));
    _title->SetColor(255, 255, 255, 255);
    _title->SetOutline(true);
    _title->SetOutlineColor(0, 0, 0, 100);
    _contentPanel->AddSubview(_title);
}

bool _QNBaseNotification::OnKeyPress(int keyCode)
{
    // Returning true with no action marks the close key as handled, so pressing it leaves the
    // notification open.
    return keyCode == kKeyClose;
}

void _QNBaseNotification::SetTitle(const char* text)
{
    // Text, fit, centre must stay in this order, since centring needs the fitted size. A content
    // panel 876 wide puts the centre at x = 438.
    _title->SetText(text);
    _title->FitToWidth(9999);
    _title->SetCenter(std::trunc(_contentPanel->GetWidth() / 2.0f), TabletOrPhone(35.0f, 21.0f));
}

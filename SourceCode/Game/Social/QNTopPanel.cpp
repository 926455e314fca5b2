/*
 * Chooses the top panel's picture for the screen's aspect class and builds and restyles its tab
 * buttons. FillTopPanelTab creates a fixed tree of subviews, and SetTopPanelTabLook later finds
 * the parts by index, so the order of the AddSubview calls is a contract between the two.
 */
#include "QNTopPanel.h"

#include "DeviceClass.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"

#include <cmath>

namespace
{
float Pick(float tablet, float phone)
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0 ? tablet : phone;
}

_QNGUIImage* MakeImage(const char* name)
{
    auto* image = new _QNGUIImage();
    image->SetImage(name);
    image->SizeToImage();
    return image;
}
} // namespace

// The bits are tested in table order and the first match wins; a device with none of them gets the
// ar1959 picture.
const char* TopPanelPicture()
{
    static const struct
    {
        unsigned bit;
        const char* name;
    } kPictures[] = {{kDeviceClassAr43, "lobby_top_panel~ar43.png"},
                     {kDeviceClassAr32, "lobby_top_panel~ar32.png"},
                     {kDeviceClassAr169, "lobby_top_panel~ar169.png"},
                     {kDeviceClassAr1859, "lobby_top_panel~ar1859.png"}};
    for (const auto& picture : kPictures)
        if (DeviceClassFlags & picture.bit)
            return picture.name;
    return "lobby_top_panel~ar1959.png";
}

// Children: the shine (0) holding its icon, then the container (1) of the caption and the icon.
void FillTopPanelTab(_QNGUIButton* button, const char* caption, const char* icon)
{
    button->SetSize(Pick(220.0f, 110.0f), Pick(37.0f, 24.0f));
    button->_enabled = true;
    button->_touchable = true;

    auto* shine = new _QNGUIImage();
    shine->SetImage("lobby_top_pannel_active_shine.png");
    shine->SetSize(Pick(209.0f, 108.0f), Pick(37.0f, 24.0f));
    // Hidden until SetTopPanelTabLook selects the tab.
    shine->_visible = false;
    button->AddSubview(shine);
    shine->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    _QNGUIImage* shineIcon = MakeImage("icon_lobby_top_pannel_active.png");
    shine->AddSubview(shineIcon);
    shineIcon->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, Pick(-26.0f, -19.0f));

    auto* container = new _QNGUIComponent();
    button->AddSubview(container);
    // Must come before the caption and icon are placed, since the container's height and width are
    // used for that below.
    container->FillParent();
    auto* text = new _QNGUITextBox();
    text->SetFont("2", static_cast<int>(Pick(23.0f, 15.0f)));
    text->SetColor(210, 185, 167, 255);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetHorizontalAlignment(1);
    text->SetVerticalAlignment(1);
    text->SetText(caption);
    text->FitToBox(9999.0f, container->GetHeight());
    container->AddSubview(text);
    _QNGUIImage* picture = MakeImage(icon);
    container->AddSubview(picture);
    // Caption and icon centred together, the icon 3 units left of the caption.
    const float total = picture->GetWidth() + 3.0f + text->GetWidth();
    // With a container 220 wide, an icon of 30 and a caption of 100, the total is 133 and left is
    // floor(43.5) = 43, so the caption starts at 76. Rounding down keeps the start on a whole
    // unit.
    const float left = std::floor((container->GetWidth() - total) / 2.0f);
    picture->SetAlignment(kLayoutLeft | kLayoutCenterY, left, 0.0f);
    text->SetAlignment(kLayoutLeft | kLayoutCenterY, left + picture->GetWidth() + 3.0f, 0.0f);
    container->SetAnchor(0.5f, 0.5f);
}

// Only for buttons filled by FillTopPanelTab, because the casts rely on its child order: caption 0
// and icon 1 inside the container. Positions are not computed again, so a new icon of another
// width would leave the pair off centre.
void SetTopPanelTabLook(_QNGUIButton* tab, bool selected, const char* icon)
{
    _QNGUIComponent* container = tab->GetSubview(1);
    tab->GetSubview(0)->_visible = selected;
    auto* caption = static_cast<_QNGUITextBox*>(container->GetSubview(0));
    if (selected)
        caption->SetColor(255, 255, 255, 230);
    else
        caption->SetColor(210, 185, 167, 255);
    static_cast<_QNGUIImage*>(container->GetSubview(1))->SetImage(icon);
    container->SetScale(selected ? 1.2f : 1.0f);
}

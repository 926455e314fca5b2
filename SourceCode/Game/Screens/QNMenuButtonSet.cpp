#include "QNMenuButtonSet.h"

#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNIntent.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNScreensCommon.h"

using screens::ByDevice;

_QNMenuButtonSet::_QNMenuButtonSet()
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
    SetSize(ByDevice(152.0f, 304.0f), ByDevice(132.0f, 270.0f));
    SetAlignment(kLayoutTop | kLayoutRight, 0.0f, 0.0f);

    auto* joists = new _QNGUIImage();
    joists->SetImage("joists.png");
    joists->SizeToImage();
    AddSubview(joists);
    joists->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, 0.0f);
    // The holiday lamp comes here, under the buttons, with the holiday gift signal.

    _help = AddButton("button_help.png", 0.0f, 0.0f);
    _help->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, ByDevice(102.0f, 205.0f));
    _help->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnHelp));

    _settings = AddButton("button_settings.png", ByDevice(36.0f, 72.0f), ByDevice(40.0f, 80.0f));
    _settings->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, ByDevice(68.0f, 136.0f));
    _settings->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnSettings));

    _mailbox = AddButton("button_mail.png", ByDevice(46.0f, 92.0f), ByDevice(75.0f, 150.0f));
    _mailbox->SetTapThrottle(false);
    _mailbox->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, 0.0f);

    _shop = AddButton("button_shop.png", ByDevice(55.0f, 110.0f), ByDevice(57.0f, 114.0f));
    _QNButtonStateDescription& picture = _shop->GetStateDescription(_QNButtonStateDescription::kImage);
    _QNGUIImage* shopImage = _shop->GetImageLayer();
    shopImage->SetLayout(kLayoutLeft | kLayoutTop, 0.0f, 0.0f, 0.0f, 0.0f);
    shopImage->SetSize(ByDevice(66.0f, 132.0f), ByDevice(57.0f, 114.0f));
    picture.layoutFlags = kLayoutLeft | kLayoutTop;
    _QNButtonStateDescription caption;
    caption.SetName("2", _QNGUIButton::kNormal);
    caption.fontSizes[0] = caption.fontSizes[1] = ByDevice(14, 22);
    caption.colorMode = _QNButtonStateDescription::kNoColor;
    _QNGUITextBox* text = _shop->AddCaptionState(caption);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 150);
    _shop->SetText(screens::Text("Shop"), 1, 2);
    _shop->SetAlignment(kLayoutLeft | kLayoutTop, ByDevice(55.0f, 110.0f), 0.0f);
    _shop->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnShop));

    SetSignedIn(false);
}

_QNGUIButton* _QNMenuButtonSet::AddButton(const char* picture, float width, float height)
{
    auto* button = new _QNGUIButton();
    button->SetTapThrottle(true);
    button->_enabled = true;
    button->_touchable = true;
    _QNButtonStateDescription state;
    state.SetName(picture, _QNGUIButton::kNormal);
    state.colorMode = _QNButtonStateDescription::kStateBrightness;
    _QNGUIImage* image = button->AddImageState(state);
    // The layer fills the button: a button of the picture's size takes its natural size.
    if (width <= 0.0f)
        image->GetNaturalSize(width, height);
    button->SetSize(width, height);
    AddSubview(button);
    return button;
}

void _QNMenuButtonSet::SetSignedIn(bool signedIn)
{
    _signedIn = signedIn;
    _shop->GetImageLayer()->SetSaturation(signedIn ? 0.0f : -1.0f);
    // The sale badge follows here with the shop's sale signal.
}

bool _QNMenuButtonSet::OnHelp(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->SwitchScreen(kScreenHelp);
    return true;
}

bool _QNMenuButtonSet::OnSettings(_QNGUIComponent*)
{
    if (screens::IsSignedIn())
    {
        // The answer (18) opens the options through the global packet handlers.
        g_QNNetworkClient->Send(kPacketSettingsRequest, new _QNNetworkPacket(64));
        return true;
    }
    screens::PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->OpenWindow(kWindowOptions, nullptr);
    return true;
}

bool _QNMenuButtonSet::OnShop(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->PostIntent(new _QNIntent(kIntentShop | kIntentNeedsSignIn));
    return true;
}

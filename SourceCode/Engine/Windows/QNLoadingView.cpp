/*
 * Builds the black loading cover with its picture and caption, both as subviews sized and placed
 * from the GUI root's screen when the view is constructed. SetContentVisible later toggles those
 * subviews and leaves the cover itself alone.
 */
#include "QNLoadingView.h"

#include "QNGUI.h"
#include "DeviceClass.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNFormat.h"
#include "QNTexture2D.h"

_QNLoadingView::_QNLoadingView()
{
    // Without a GUI root both sizes are 0, so the root should exist before the cover is made.
    const float width = g_QNGUI ? g_QNGUI->GetScreenWidth() : 0.0f;
    const float height = g_QNGUI ? g_QNGUI->GetScreenHeight() : 0.0f;
    SetSize(width, height);
    SetBackgroundColor(0, 0, 0, 255);
    _enabled = true;
    _touchable = true;

    _picture = new _QNGUIImage();
    _picture->SetImage("loading_panda.png");
    // The cover is shown at every switch: its picture must survive the purge of the old screen's
    // textures.
    if (_QNTexture2D* texture = _picture->GetTexture())
        texture->SetFlag(_QNTexture2D::kPinned, true);
    _picture->SizeToImage();
    _picture->SetCenter(width * 0.5f, height * 0.5f);
    AddSubview(_picture);

    const bool tablet = DeviceClassFlags & kDeviceClassTablet;
    auto* caption = new _QNGUITextBox();
    caption->SetFont("1", tablet ? 23 : 18);
    caption->SetColor(236, 235, 217, 255);
    caption->SetHorizontalAlignment(1);
    caption->SetText(LookupText("ScreenLoading"));
    caption->SetSize(width, 23.0f);
    AddSubview(caption);
    caption->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, tablet ? 200.0f : 50.0f);
}

void _QNLoadingView::SetContentVisible(bool visible)
{
    // Walks the subviews until GetSubview returns null, so any child added later is toggled too.
    for (int i = 0; _QNGUIComponent* child = GetSubview(i); ++i)
        child->_visible = visible;
}

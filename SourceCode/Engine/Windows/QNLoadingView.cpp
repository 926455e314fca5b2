#include "QNLoadingView.h"

#include "QNGUI.h"
#include "QNGUIImage.h"
#include "QNTexture2D.h"

_QNLoadingView::_QNLoadingView()
{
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
    // The "ScreenLoading" caption comes with the text boxes.
}

void _QNLoadingView::SetContentVisible(bool visible)
{
    for (int i = 0; _QNGUIComponent* child = GetSubview(i); ++i)
        child->_visible = visible;
}

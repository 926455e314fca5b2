/*
 * Keeps the frame as a child pinned to the box by negative margins, so each layout of the box also
 * resizes the frame.
 */
#include "QNGUIBackgroundTextBox.h"

#include "DeviceClass.h"
#include "QNGUIStretchedImage.h"

_QNGUIBackgroundTextBox::_QNGUIBackgroundTextBox()
{
    const bool tablet = DeviceClassFlags & kDeviceClassTablet;
    _frameMargins[0] = tablet ? 10.0f : 5.0f;
    _frameMargins[1] = tablet ? 2.0f : 1.0f;
}

void _QNGUIBackgroundTextBox::Draw()
{
    // The frame is a child: children first, then the text over them.
    DrawSubviews();
    DrawSelf();
}

void _QNGUIBackgroundTextBox::SetBackgroundColor(float r, float g, float b, float a)
{
    if (_background)
        _background->SetPartsColor(r, g, b, a);
}

void _QNGUIBackgroundTextBox::SetBackground(const _QNStretchedImageDescription& description)
{
    auto* frame = new _QNGUIStretchedImage();
    frame->Apply(description);
    SetBackgroundComponent(frame);
}

void _QNGUIBackgroundTextBox::SetBackgroundComponent(_QNGUIStretchedImage* component)
{
    // Passing the current frame again keeps it. A replaced one leaves the child list before it is
    // deleted, since a component's destructor does not do that.
    if (_background && _background != component)
    {
        _background->RemoveFromParent();
        delete _background;
    }
    _background = component;
    if (!component)
        return;
    component->SetInheritColor(false);
    // On a tablet a 100 x 30 box gets a 120 x 34 frame.
    component->SetMargins(-_frameMargins[0], -_frameMargins[1], -_frameMargins[0], -_frameMargins[1]);
    AddSubview(component, -1);
}

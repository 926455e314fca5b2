/*
 * Keeps a table entry's scroll shift beside its position and darkens the cell while it is pressed,
 * passing each touch on to the base class.
 */
#include "QNGUITableCell.h"

void _QNGUITableCell::SetBasePosition(float x, float y)
{
    SetPosition(x, y);
    _shift[0] = _shift[1] = 0.0f;
}

void _QNGUITableCell::MoveBy(float dx, float dy)
{
    _shift[0] += dx;
    _shift[1] += dy;
    // The shift adds up alongside, so position minus shift still gives the base position.
    SetPosition(GetMarginX() + dx, GetMarginY() + dy);
}

void _QNGUITableCell::Unpress()
{
    // Without a highlight the colour is left alone, so a tint set by the owner survives touches.
    if (_highlight != 0)
        SetColor(255.0f, 255.0f, 255.0f, 255.0f);
}

bool _QNGUITableCell::OnTouchDown(_QNInputManager::Touch* touch)
{
    if (_highlight != 0)
        SetColor(0.0f, 0.0f, 0.0f, 127.0f);
    return _QNGUIComponent::OnTouchDown(touch);
}

bool _QNGUITableCell::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    Unpress();
    return _QNGUIComponent::OnTouchUpInside(touch);
}

bool _QNGUITableCell::OnTouchUpOutside(_QNInputManager::Touch* touch)
{
    Unpress();
    return _QNGUIComponent::OnTouchUpOutside(touch);
}

bool _QNGUITableCell::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    Unpress();
    return _QNGUIComponent::OnTouchMovedInside(touch);
}

bool _QNGUITableCell::OnTouchMovedOutside(_QNInputManager::Touch* touch)
{
    Unpress();
    return _QNGUIComponent::OnTouchMovedOutside(touch);
}

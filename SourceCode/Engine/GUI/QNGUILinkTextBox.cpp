/*
 * Makes a whole text box act as one link: touches switch _state between 0 and 1, Apply turns the
 * state into a colour, and lifting the finger inside opens the target. OpenTarget is static, so
 * other text boxes can follow links through the same choice between mail and browser.
 */
#include "QNGUILinkTextBox.h"

#include "LinkOpener.h"

void _QNGUILinkTextBox::OpenTarget(const char* target)
{
    if (!target)
        return;
    if (IsMailAddress(target))
        OpenMail(target);
    else
        OpenInAppBrowser(target);
}

_QNGUILinkTextBox::_QNGUILinkTextBox()
{
    _enabled = true;
    _touchable = true;
    Apply();
}

void _QNGUILinkTextBox::Apply()
{
    const _QNColor& c = _state == 1 ? _pressedColor : _normalColor;
    SetColor(c.r, c.g, c.b, c.a);
}

void _QNGUILinkTextBox::SetLink(const char* link)
{
    _link = link ? link : "";
}

void _QNGUILinkTextBox::SetNormalColor(float r, float g, float b, float a)
{
    _normalColor = {r, g, b, a};
    Apply();
}

void _QNGUILinkTextBox::SetPressedColor(float r, float g, float b, float a)
{
    // The colour appears the next time Apply runs in the pressed state.
    _pressedColor = {r, g, b, a};
}

bool _QNGUILinkTextBox::OnTouchDown(_QNInputManager::Touch* touch)
{
    _state = 1;
    Apply();
    return _QNGUITextBox::OnTouchDown(touch);
}

bool _QNGUILinkTextBox::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    _state = 1;
    Apply();
    return _QNGUITextBox::OnTouchMovedInside(touch);
}

bool _QNGUILinkTextBox::OnTouchMovedOutside(_QNInputManager::Touch* touch)
{
    if (_state == 1)
    {
        _state = 0;
        Apply();
    }
    return _QNGUITextBox::OnTouchMovedOutside(touch);
}

bool _QNGUILinkTextBox::OnTouchUpOutside(_QNInputManager::Touch* touch)
{
    if (_state == 1)
    {
        _state = 0;
        Apply();
    }
    return _QNGUITextBox::OnTouchUpOutside(touch);
}

bool _QNGUILinkTextBox::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    if (_state == 1)
    {
        _state = 0;
        Apply();
    }
    // Without a link the tap still counts as handled, but opens nothing.
    if (!_link.empty())
        OpenTarget(_link.c_str());
    _QNGUITextBox::OnTouchUpInside(touch);
    return true;
}

void _QNGUILinkTextBox::Update(float seconds)
{
    _QNGUITextBox::Update(seconds);
    // Covers a touch that ends without a touch-up reaching this box: with no active touch left,
    // the pressed colour is taken back.
    if (_state == 1 && g_QNInputManager && g_QNInputManager->GetActiveTouchCount() == 0)
    {
        _state = 0;
        Apply();
    }
}

/*
 * Creates, shows and destroys the menu's profile panel through a registered factory. The factory
 * must be set before CreateMenuProfile, and showing does nothing until a panel exists.
 */
#include "QNGUI.h"
#include "QNGUIManager.h"

namespace {

_QNGUIManager::MenuProfileFactory s_menuProfileFactory = nullptr;

}  // namespace

void _QNGUIManager::SetMenuProfileFactory(MenuProfileFactory factory)
{
    s_menuProfileFactory = factory;
}

void _QNGUIManager::CreateMenuProfile()
{
    if (_menuProfile)
        return;
    // Screens ask on every state change; without the feature there is simply no panel.
    if (!s_menuProfileFactory || !g_QNGUI)
        return;
    _menuProfile = s_menuProfileFactory();
    if (!_menuProfile)
        return;
    // Appended hidden, so it stays unseen until ShowMenuProfile(true).
    _menuProfile->_visible = false;
    g_QNGUI->Append(_menuProfile, kLayerDialog);
}

void _QNGUIManager::ShowMenuProfile(bool show)
{
    if (!_menuProfile)
        return;
    if (show)
        _menuProfile->Show(true);
    else
        _menuProfile->Hide();
}

void _QNGUIManager::DestroyMenuProfile()
{
    // The member is cleared first, so a repeated call finds null and returns.
    _QNMenuProfilePanel* panel = _menuProfile;
    _menuProfile = nullptr;
    if (!panel)
        return;
    panel->RemoveFromParent();
    delete panel;
}

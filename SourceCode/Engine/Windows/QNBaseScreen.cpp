/*
 * Tracks whether a screen has finished loading, owns the callback that reports it, and routes menu
 * intents to the menu screen.
 */
#include "QNBaseScreen.h"

#include "QNCallback.h"
#include "QNGUIManager.h"
#include "QNIntent.h"

_QNBaseScreen::_QNBaseScreen()
{
    _visible = true;
    _enabled = true;
    _touchable = true;
}

_QNBaseScreen::~_QNBaseScreen()
{
    delete _readyCallback;
}

void _QNBaseScreen::HandleIntent(_QNIntent* intent)
{
    const std::uint64_t code = intent->GetCode();
    if ((code & kIntentForMenu) && !(code & kIntentAskFirst) && g_QNGUIManager &&
        g_QNGUIManager->_currentKind != kScreenMenu)
        g_QNGUIManager->SwitchScreen(kScreenMenu);
}

void _QNBaseScreen::SetReady()
{
    if (_ready)
        return;
    // Set before the callback runs, so a nested SetReady returns at once.
    _ready = true;
    if (_readyCallback)
        _readyCallback->Invoke(nullptr);
}

void _QNBaseScreen::SetReadyCallback(_QNCallback* callback)
{
    // Passing the callback already held must not delete it. One set after the screen became ready
    // is stored but not run here.
    if (callback == _readyCallback)
        return;
    delete _readyCallback;
    _readyCallback = callback;
}

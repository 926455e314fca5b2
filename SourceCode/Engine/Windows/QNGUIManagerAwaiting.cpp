// The GUI manager's waiting-for-opponent window.
#include "QNGUIManager.h"

#include "QNAwaitingMatchPanel.h"
#include "QNCallback.h"
#include "QNGUI.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"

namespace {

constexpr int kFriendlyMode = 1;

_QNGUIManager::AwaitingMatchFactory s_awaitingFactory = nullptr;

// Data no window takes: the quick search's state is owned, the friend is not.
void DropData(int mode, void* data)
{
    if (mode != kFriendlyMode)
        delete static_cast<_QNNetworkPacket*>(data);
}

}  // namespace

void _QNGUIManager::SetAwaitingMatchFactory(AwaitingMatchFactory factory)
{
    s_awaitingFactory = factory;
}

void _QNGUIManager::ShowAwaitingMatchWindow(int mode, void* data)
{
    if (_awaitingWindow && _awaitingWindow->GetParent())
    {
        DropData(mode, data);
        return;
    }
    if (!_awaitingWindow)
    {
        _QNAwaitingMatchPanel* window = s_awaitingFactory ? s_awaitingFactory(mode == kFriendlyMode ? 1 : 0) : nullptr;
        if (!window)
        {
            _QNLog::Instance().Write(_QNLog::Error, "No waiting-for-opponent window to show");
            DropData(mode, data);
            return;
        }
        _awaitingWindow = window;
        window->BuildUI();
    }
    _awaitingWindow->SetData(data);
    if (g_QNGUI)
        g_QNGUI->Append(_awaitingWindow, kLayerScreen);
    // The advertisement state's refresh hook would run here; it does nothing.
    _awaitingWindow->Show();
}

void _QNGUIManager::CloseAwaitingMatchWindow()
{
    if (_awaitingWindow)
        _awaitingWindow->CloseWith(new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnAwaitingWindowClosed));
}

void _QNGUIManager::OnAwaitingWindowClosed(void*)
{
    // A window deleted meanwhile took its close animation with it: this is the one still held.
    DestroyAwaitingMatchWindow();
}

void _QNGUIManager::DestroyAwaitingMatchWindow()
{
    _QNAwaitingMatchPanel* window = _awaitingWindow;
    _awaitingWindow = nullptr;
    if (!window)
        return;
    window->RemoveFromParent();
    delete window;
}

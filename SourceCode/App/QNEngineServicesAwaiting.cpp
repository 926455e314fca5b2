// The global handlers' questions about the waiting-for-opponent window, answered by the GUI manager.
#include "QNEngineServices.h"

#include "QNAwaitingMatchPanel.h"
#include "QNGUIManager.h"
#include "QNLog.h"

namespace {

_QNAwaitingMatchPanel* Window()
{
    return g_QNGUIManager != nullptr ? g_QNGUIManager->GetAwaitingMatchWindow() : nullptr;
}

}  // namespace

bool _QNEngineServices::IsAwaitingMatchWindowOpen()
{
    return Window() != nullptr;
}

void _QNEngineServices::OnOpponentFound(int32_t stake)
{
    if (_QNAwaitingMatchPanel* window = Window())
        window->OnOpponentFound(stake);
}

void _QNEngineServices::GiveAwaitingMatchData(std::unique_ptr<_QNNetworkPacket> packet)
{
    _QNAwaitingMatchPanel* window = Window();
    if (!window)
        return;
    // A friendly match waits for its friend, not for a search.
    if (window->GetMode() != 0)
    {
        _QNLog::Instance().Write(_QNLog::Warning, "A search state came while a friendly match waits: ignored");
        return;
    }
    window->SetData(packet.release());
}

void _QNEngineServices::ShowAwaitingMatchWindow(int mode, std::unique_ptr<_QNNetworkPacket> packet)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowAwaitingMatchWindow(mode, packet.release());
}

void _QNEngineServices::CloseAwaitingMatchWindow()
{
    // As by its back button: the window's own close sends what the search needs.
    if (_QNAwaitingMatchPanel* window = Window())
        window->OnCloseButton();
}

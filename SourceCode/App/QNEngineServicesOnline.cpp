// The global handlers' questions about online play, answered by the current game and the GUI manager,
// and the game's word that a new game is set up.
#include "QNEngineGameServices.h"
#include "QNEngineServices.h"

#include "QNBaseNetworkGame.h"
#include "QNChat.h"
#include "QNGame.h"
#include "QNGUIManager.h"
#include "QNGameMode.h"
#include "QNLog.h"
#include "QNNetworkHandlers.h"

namespace {

constexpr int kBoardScreen = 3;

} // namespace

bool _QNEngineServices::IsBoardScreenCurrent()
{
    return g_QNGUIManager != nullptr && g_QNGUIManager->_currentKind == kBoardScreen;
}

void _QNEngineServices::DeliverRoomEvent(std::unique_ptr<_QNNetworkPacket> packet)
{
    auto* game = dynamic_cast<_QNBaseNetworkGame*>(g_QNGame);
    if (game == nullptr || game->IsReplay() || !_QNGameMode::IsOnline(game->GetMode()) || packet == nullptr) {
        _QNLog::Instance().Write(_QNLog::Warning, "The Room event must be ignored. Game is null");
        return;
    }
    game->ReceivePacket(*packet);
}

void _QNEngineGameServices::OnGameCreated()
{
    if (g_QNNetworkHandlers != nullptr)
        g_QNNetworkHandlers->DeliverKeptRoomEvents();
    if (g_QNGame != nullptr && g_QNGame->GetMatch() != nullptr)
        _QNChat::FollowMatch(*g_QNGame->GetMatch());
}

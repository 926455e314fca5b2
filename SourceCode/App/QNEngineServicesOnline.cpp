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
#include "QNMatch.h"
#include "QNNetworkClient.h"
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
    // A room that sends more than the match holds is a faulty server: the connection is left as
    // broken, as for any other fault the client sees in what the server sends.
    const _QNMatch* match = game->GetMatch();
    if (match != nullptr && match->IsFlooded() && g_QNNetworkClient != nullptr && !g_QNNetworkClient->_stopped) {
        g_QNNetworkClient->_reason = kReasonConnectionBroken;
        g_QNNetworkClient->Disconnect();
    }
}

void _QNEngineGameServices::OnGameCreated()
{
    if (g_QNNetworkHandlers != nullptr)
        g_QNNetworkHandlers->DeliverKeptRoomEvents();
    if (g_QNGame != nullptr && g_QNGame->GetMatch() != nullptr)
        _QNChat::FollowMatch(*g_QNGame->GetMatch());
}

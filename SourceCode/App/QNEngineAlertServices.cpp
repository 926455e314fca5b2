/*
 * Answers the alerts' questions from the current game and the session, falling back to false, no
 * save or level -1 when these are absent.
 */
#include "QNEngineAlertServices.h"

#include "QNGame.h"
#include "QNGameMode.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"

bool _QNEngineAlertServices::IsLocalGameRunning()
{
    // A replay counts as local even in an online mode.
    return g_QNGame != nullptr && (!_QNGameMode::IsOnline(g_QNGame->GetMode()) || g_QNGame->IsReplay());
}

void _QNEngineAlertServices::SaveMatch()
{
    if (g_QNGame != nullptr)
        g_QNGame->SaveMatch();
}

int _QNEngineAlertServices::GetSignedInLevel()
{
    const _QNMyPlayer* player = g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
    return player != nullptr ? player->GetLevel() : -1;
}

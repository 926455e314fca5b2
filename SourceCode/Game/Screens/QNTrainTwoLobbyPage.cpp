#include "QNTrainTwoLobbyPage.h"

#include "QNGameMode.h"

_QNTrainTwoLobbyPage::_QNTrainTwoLobbyPage() : _QNBaseTrainLobbyPage(_QNGameMode::Hotseat, 1)
{
}

void _QNTrainTwoLobbyPage::Build()
{
    BuildRows("HotseatGame");
}

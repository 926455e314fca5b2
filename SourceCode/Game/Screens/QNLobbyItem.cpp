/*
 * Holds the borrowed record a list item shows and redraws whenever it is set; a tap on a player
 * component sends that component's tag to the server.
 */
#include "QNLobbyItem.h"

#include "QNBaseUnit.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"

namespace {

constexpr int kPacketProfileRequest = 21;

}  // namespace

_QNLobbyItem::_QNLobbyItem()
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
    SetBackgroundColor(0, 255, 0, 100);
}

_QNLobbyItem::~_QNLobbyItem()
{
    delete _owned;
}

void _QNLobbyItem::SetRecord(_QNBaseUnit* record)
{
    _record = record;
    Refresh();
}

bool _QNLobbyItem::OnPlayerTap(_QNGUIComponent* sender)
{
    // Tag 0 sends nothing, yet the tap still counts as handled.
    if (sender && sender->_tag != 0 && g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(64);
        packet->WriteInt(sender->_tag);
        g_QNNetworkClient->Send(kPacketProfileRequest, packet);
    }
    return true;
}

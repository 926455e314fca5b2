/*
 * Tags each new message as an invitation; the player comes later through SetPlayer.
 */
#include "QNInvitationMessage.h"

_QNInvitationMessage::_QNInvitationMessage()
{
    SetKind(kInvitation);
}

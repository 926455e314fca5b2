#pragma once

#include "QNBaseCommunicationUnit.h"
#include "QNOnlinePlayer.h"

#include <memory>

// A friend invitation in the global chat (kind 1). The inviting player's flag 0x2 holds the
// invitation's pending state. Only the base fields are stored, not the player.
class _QNInvitationMessage : public _QNBaseCommunicationUnit
{
public:
    static constexpr uint64_t kPlayerPending = 0x2;

    _QNInvitationMessage();

    // Null until one is given.
    _QNOnlinePlayer* GetPlayer() const { return _player.get(); }
    void SetPlayer(std::unique_ptr<_QNOnlinePlayer> player) { _player = std::move(player); }

private:
    std::unique_ptr<_QNOnlinePlayer> _player;
};

#pragma once

#include "QNBaseNetworkGame.h"
#include "QNTimer.h"

#include <cstdint>

class MultipeerConectivityDelegate;

// What the nearby player search shows while it is open: the link's reports of found, lost and
// invited peers, and the invitations that arrive. An absent name is null.
class _QNNearbySearchView
{
public:
    virtual ~_QNNearbySearchView() = default;
    virtual void AddPeer(const char* name) = 0;
    virtual void RemovePeer(const char* name) = 0;
    virtual void SetPeerState(const char* name, int state) = 0;
    virtual void ShowInvitation() = 0;
};

// A match between two nearby devices (mode 2) over the nearby link: each device plays its own side
// and sends its events as type-50 records; the other device's records come in through the link.
class _QNBluetoothGame : public _QNBaseNetworkGame
{
public:
    static constexpr int32_t kPacketEvent = 50;

    // Belongs to the link's current session.
    _QNBluetoothGame();
    ~_QNBluetoothGame() override;

    // Stops the link, once, while its session is still this game's.
    void Close() override;
    // Builds the record as type 50 without a sequence number and hands it to the link.
    void SendPacket(std::unique_ptr<_QNNetworkPacket> packet) override;

    // The nearby player search drives the link through these.
    static void StartSearch();
    static void StopSearch();
    // Nothing for an empty name.
    static void InvitePeer(const char* name);
    static void RespondToInvitation(bool accept);

    // The open search window, or null; the link's reports reach it while it is set.
    static void SetSearchView(_QNNearbySearchView* view);
    static _QNNearbySearchView* GetSearchView();
    // What the link calls on the game and the search window.
    static MultipeerConectivityDelegate& LinkDelegate();

    // The peer is gone: an unfinished match ends with this device as the winner, once the peer's
    // records that came before its leaving have been applied (its last move may end the match).
    void OnPeerLeft();

protected:
    // The peer cannot declare itself the winner: of its finish events only its giving up (reasons
    // 1 and 2) counts; every other finish each device derives by itself.
    bool TakesEvent(const _QNBaseGameEvent& event) const override;

private:
    void CheckPeerLeft(void* argument);
    // True once nothing is left to wait for: the leave is posted, or the match has ended.
    bool EndForPeerLeft();

    _QNTimer _leaveCheck;
    uint64_t _session = 0;
    bool _closed = false;
};

#include "QNBluetoothGame.h"

#include "MultipeerConectivity.h"
#include "QNCallback.h"
#include "QNEventQueue.h"
#include "QNFinishEvent.h"
#include "QNFinishReason.h"
#include "QNGameEventKind.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"
#include "QNRoundState.h"
#include "QNTimerManager.h"

namespace {

_QNNearbySearchView* s_searchView = nullptr;

const char* NameOrAbsent(const std::string& name)
{
    return name.empty() ? nullptr : name.c_str();
}

// The link's reports, handed to the open search window and to the current game.
class NearbyLinkDelegate final : public MultipeerConectivityDelegate
{
public:
    void AddPeer(const std::string& name) override
    {
        if (s_searchView != nullptr)
            s_searchView->AddPeer(NameOrAbsent(name));
    }
    void RemovePeer(const std::string& name) override
    {
        if (s_searchView != nullptr)
            s_searchView->RemovePeer(NameOrAbsent(name));
    }
    void SetPeerState(const std::string& name, int state) override
    {
        if (s_searchView != nullptr)
            s_searchView->SetPeerState(NameOrAbsent(name), state);
    }
    void ShowInvitation() override
    {
        if (s_searchView != nullptr)
            s_searchView->ShowInvitation();
    }
    bool CreateNearbyGame(std::unique_ptr<_QNNetworkPacket> record, int& variant, int& length) override
    {
        if (CreateGame(_QNGameMode::Nearby, std::move(record)) == nullptr || g_QNGame->GetMatch() == nullptr)
            return false;
        variant = g_QNGame->GetMatch()->_variant;
        length = g_QNGame->GetMatch()->_matchLength;
        return true;
    }
    void ReceiveRecord(_QNNetworkPacket& record) override
    {
        // Records of the other device are for a nearby game only; without one they are dropped.
        auto* game = dynamic_cast<_QNBluetoothGame*>(g_QNGame);
        if (game == nullptr || game->IsReplay())
            return;
        game->ReceivePacket(record);
        // A peer that sends more than the match holds is dropped: the link stops and the match
        // ends as when a peer leaves.
        if (game->GetMatch() != nullptr && game->GetMatch()->IsFlooded()) {
            game->OnPeerLeft();
            game->Close();
        }
    }
    void OnPeerLeft() override
    {
        if (auto* game = dynamic_cast<_QNBluetoothGame*>(g_QNGame))
            game->OnPeerLeft();
    }
};

NearbyLinkDelegate s_linkDelegate;

} // namespace

_QNBluetoothGame::_QNBluetoothGame()
{
    if (MultipeerConectivity* link = MultipeerConectivity::sharedInstanceIfAny())
        _session = link->GetSessionSerial();
}

_QNBluetoothGame::~_QNBluetoothGame()
{
    _leaveCheck.Cancel();
}

void _QNBluetoothGame::OnPeerLeft()
{
    if (_leaveCheck.IsActive() || EndForPeerLeft() || g_QNTimerManager == nullptr)
        return;
    // Looked at every frame until the peer's queued records are applied.
    _leaveCheck = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNBluetoothGame>(this, &_QNBluetoothGame::CheckPeerLeft),
                                             nullptr, true, 1.0f / 60.0f);
}

void _QNBluetoothGame::CheckPeerLeft(void*)
{
    if (EndForPeerLeft())
        _leaveCheck.Cancel();
}

bool _QNBluetoothGame::EndForPeerLeft()
{
    _QNMatch* match = GetMatch();
    if (match == nullptr || match->_finished || match->GetRound() == nullptr)
        return true;
    // A round with its finish, queued or applied, ends by that finish: the leaving ends the match
    // only if it goes on, at its next round.
    const _QNEventQueue& queue = match->GetEventQueue();
    if (!queue.GetPending().empty() || !queue.GetReady().empty() ||
        match->GetRound()->GetState() >= _QNRoundState::Over)
        return false;
    match->GetRound()->PostFinishEvent(0, _QNFinishReason::MatchLeft);
    return true;
}

void _QNBluetoothGame::Close()
{
    if (_closed)
        return;
    _closed = true;
    // A game of an earlier session leaves the session that replaced it alone.
    MultipeerConectivity* link = MultipeerConectivity::sharedInstanceIfAny();
    if (link != nullptr && link->GetSessionSerial() == _session)
        link->stop();
}

void _QNBluetoothGame::SendPacket(std::unique_ptr<_QNNetworkPacket> packet)
{
    MultipeerConectivity* link = MultipeerConectivity::sharedInstanceIfAny();
    if (packet == nullptr || link == nullptr || _closed)
        return;
    packet->Build(kPacketEvent, 0);
    link->sendNetworkPacket(packet.release());
}

bool _QNBluetoothGame::TakesEvent(const _QNBaseGameEvent& event) const
{
    if (event._kind != _QNGameEventKind::Finish)
        return true;
    const int reason = static_cast<const _QNFinishEvent&>(event)._reason;
    return reason == _QNFinishReason::Surrendered || reason == _QNFinishReason::MatchLeft;
}

void _QNBluetoothGame::StartSearch()
{
    MultipeerConectivity* link = MultipeerConectivity::sharedInstance();
    link->SetDelegate(&s_linkDelegate);
    link->start();
}

void _QNBluetoothGame::StopSearch()
{
    if (MultipeerConectivity* link = MultipeerConectivity::sharedInstanceIfAny())
        link->stop();
}

void _QNBluetoothGame::InvitePeer(const char* name)
{
    MultipeerConectivity* link = MultipeerConectivity::sharedInstanceIfAny();
    if (name != nullptr && *name != '\0' && link != nullptr)
        link->invitePeer(name);
}

void _QNBluetoothGame::RespondToInvitation(bool accept)
{
    if (MultipeerConectivity* link = MultipeerConectivity::sharedInstanceIfAny())
        link->responseInvitation(accept);
}

void _QNBluetoothGame::SetSearchView(_QNNearbySearchView* view)
{
    s_searchView = view;
}

_QNNearbySearchView* _QNBluetoothGame::GetSearchView()
{
    return s_searchView;
}

MultipeerConectivityDelegate& _QNBluetoothGame::LinkDelegate()
{
    return s_linkDelegate;
}

#pragma once

#include "QNGame.h"

#include <memory>

class _QNPacket;

// A game whose two sides play on two devices: the events of the sides played here leave as game
// event records, and the other side's come in as records. The transport is the subclass's.
class _QNBaseNetworkGame : public _QNGame
{
public:
    // The record an event is encoded into; none lets the encoder make its own.
    virtual std::unique_ptr<_QNNetworkPacket> NewEventPacket() { return nullptr; }
    // Nothing for an event read from a match record (it was sent once already) or while this device
    // only watches; else the event's record with the current match's id goes to SendPacket.
    void SendEvent(_QNBaseGameEvent& event) override;
    // Hands an encoded event to the transport, which takes it.
    virtual void SendPacket(std::unique_ptr<_QNNetworkPacket> packet) { (void)packet; }
    // One event record of the other side, read from its match id on: an event of another match is
    // dropped ("Different matchId. Ignore event"), one that does not decode too; the rest goes to
    // the match, which translates its side, due at most _QNMatch::kMostEventLead ahead of this
    // device's clock.
    virtual void ReceivePacket(_QNPacket& packet);

protected:
    // Whether a decoded event of the other side goes to the match.
    virtual bool TakesEvent(const _QNBaseGameEvent& event) const { (void)event; return true; }
};

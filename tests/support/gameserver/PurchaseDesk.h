#pragma once
// The game server's side of a signed-in client that buys: the hello of each new connection, a
// successful login, pongs, the store data, acceptance of every announced purchase, acknowledgement
// of every paid record reported, and the claims of rewarded videos. What happened is kept in the
// book, which outlives the client's connections and processes.

#include "FakeGameServer.h"

#include <functional>
#include <map>
#include <set>
#include <string>

class PurchaseDesk
{
public:
    struct Paid
    {
        std::string transaction;
        std::string receipt;
    };
    struct Book
    {
        int announcements = 0;
        std::set<int32_t> accepted;            // records made for announcements
        std::map<int32_t, Paid> paid;          // record -> its payment, as last reported
        std::set<int32_t> acknowledged;
        int reportsWithReceipt = 0;
        int rewardClaims = 0;                  // packets 215
        int doubledPayments = 0;               // one transaction reported on two records
        int unknownRecords = 0;                // reports of records never made
    };

    PurchaseDesk(FakeGameServer& server, int32_t playerId = 4242) : _server(server), _player(playerId) {}

    // Answers what the client wrote since the last call, waiting at most `milliseconds` for it.
    // `intercept` sees each frame first; true leaves it unanswered and stops serving (the caller
    // ends the client there).
    bool Serve(const std::function<bool(const Bytes&)>& intercept = {}, int milliseconds = 0);
    // The product the store data offers (server product id) with no sale window.
    void SetOfferedProduct(int32_t product) { _offered = product; }

    Book book;

private:
    void Answer(const Bytes& frame);
    void Send(int32_t type, const RecordBody& body) { _server.SendFrame(type, ++_sequence, body); }

    FakeGameServer& _server;
    int32_t _player;
    int32_t _offered = 4;
    int _connections = 0;
    int32_t _sequence = 0;
    int32_t _lastReceived = 0;
    int32_t _nextRecord = 100;
};

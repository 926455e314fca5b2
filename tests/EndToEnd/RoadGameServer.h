#pragma once
// The test's game server as a signed-in road talks to it each frame: a new connection is greeted,
// pings are answered, and every other frame the client wrote goes to the road.

#include "FakeGameServer.h"

#include <functional>

class RoadGameServer
{
public:
    explicit RoadGameServer(FakeGameServer& server) : _server(server) {}

    void Serve(const std::function<void(const Bytes& frame, int32_t type)>& other)
    {
        _server.Poll(0);
        if (_server.HasClient() && _server.Connections() != _greeted)
        {
            _greeted = _server.Connections();
            _sequence = 0;
            _server.SendFrame(1000, 0, RecordBody().String("S1"));
        }
        const FakeGameServer::Pump none = [] {};
        while (_server.PendingFrames() > 0)
        {
            const Bytes frame = _server.NextFrame(none, 0);
            if (!_server.AnswerPing(frame, _sequence))
                other(frame, FrameReader(frame, false).Type());
        }
    }
    // Sends a sequenced frame of this session.
    void Send(int32_t type, const RecordBody& body) { _server.SendFrame(type, ++_sequence, body); }

private:
    FakeGameServer& _server;
    int _greeted = 0;
    int32_t _sequence = 0;
};

#pragma once
// The client with the application root's global packet handlers and the server manager on it, as
// the root wires them, over the faked services above the network library.

#include "NetworkFixture.h"
#include "QNBaseSignal.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNNetworkHandlers.h"
#include "QNServerManager.h"

#include <fstream>
#include <map>

// Localised texts the tests read back; any other key is its own text.
inline const char* TestText(const char* key)
{
    static const std::map<std::string, std::string> kTexts = {
        {"Ban", "Banned for%s: %s"},
        {"UnmutedWillBeAfter", "Muted for%s: %s"},
        {"TournamentWinTournament", "You won! %s"},
        {"TournamentWinAward1", "Award %d"},
    };
    const auto it = kTexts.find(key != nullptr ? key : "");
    return it != kTexts.end() ? it->second.c_str() : nullptr;
}

// Records the events the handlers post.
struct EventRecorder
{
    void Take(void* argument) { arguments.push_back(argument); }
    std::vector<void*> arguments;
};

class ServerTest : public NetworkTest
{
protected:
    void SetUp() override
    {
        NetworkTest::SetUp();
        SetTextLookup(&TestText);
        g_QNFileManager = new _QNFileManager();
        g_QNNetworkHandlers = new _QNNetworkHandlers(_client, &_services);
        g_QNServerManager = new _QNServerManager(_client, &_services);
        _services.manager = g_QNServerManager;
        _client->RegisterPacket(kProbeType, new _QNPacketCallback<PacketRecorder>(&_probe, &PacketRecorder::Take),
                                kPacketSession | kPacketSequenced);
    }

    void TearDown() override
    {
        _services.manager = nullptr;
        delete g_QNServerManager;
        delete g_QNNetworkHandlers;
        g_QNNetworkHandlers = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        SetTextLookup(nullptr);
        NetworkTest::TearDown();
    }

    _QNServerManager& Manager() { return *g_QNServerManager; }

    std::string DocumentsPath(const char* name) const { return _folder + "/" + name; }

    Bytes ReadFile(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Listens to an event id; the recorder lives as long as the fixture.
    EventRecorder& Listen(int event)
    {
        auto& recorder = _events[event];
        g_QNEventBus->Subscribe(event, new _QNDefaultCallback<EventRecorder>(&recorder, &EventRecorder::Take));
        return recorder;
    }

    void SendSequenced(int32_t type, const RecordBody& body)
    {
        _server->SendFrame(type, ++_serverSequence, body);
    }

    // A sequenced packet after the input under test still reaches its handler: the session lives
    // and no packet was lost in front of it.
    void ExpectSessionLives()
    {
        const int32_t value = 7000 + int32_t(_probe.bodies.size());
        SendSequenced(kProbeType, RecordBody().Int(value));
        Settle();
        ASSERT_FALSE(_probe.bodies.empty());
        EXPECT_EQ(_probe.bodies.back(), value);
        EXPECT_TRUE(_client->_connected);
        EXPECT_NE(_client->_session, nullptr);
    }

    static constexpr int32_t kProbeType = 500;
    PacketRecorder _probe;
    std::map<int, EventRecorder> _events;
};

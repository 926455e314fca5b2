#pragma once
// The test's game server as a signed-in road talks to it each frame: a new connection is greeted,
// pings are answered, and every other frame the client wrote goes to the road. Beside it, what the
// signed-in roads share: their folders and stored device id, the wait for the sign-in, and what to
// print when one fails.

#include "DeviceIdentity.h"
#include "FakeGameServer.h"
#include "KeychainWrapper.h"
#include "LoopbackAssets.h"
#include "QNFileManager.h"
#include "QNGUIManager.h"
#include "QNLog.h"
#include "QNNetworkClient.h"
#include "QNSettings.h"
#include "TrainingRoad.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

// The sign-in answer of player `player` ("Player") with `money` coins and one offline friend, "Bob"
// (id `friendId`), as the roads that meet a friend have the server give it.
inline RecordBody LoginWithOneFriend(int32_t player, int32_t friendId, int32_t money)
{
    RecordBody body;
    body.Int(1).Int(1700000000).Int(player).String("Player").String("").Byte(3).Byte(0);
    body.Int(77).Int(1500).Int(money).Int(31).Bool(true);
    body.Int(0);  // black list
    body.Byte(1);
    body.Int(1).Int(friendId).String("Bob").String("").Byte(2).Int(56).Bool(false);
    body.Int(3001).Int(2002).Int(17);
    body.Byte(0);
    return body;
}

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
    int Port() const { return _server.Port(); }

private:
    FakeGameServer& _server;
    int _greeted = 0;
    int32_t _sequence = 0;
};

constexpr const char* kRoadDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";

// A road whose game server answers after every frame: the greeting and the pings here, the rest in
// the road's Answer.
class ServedRoad : public TrainingRoad
{
public:
    ServedRoad(AppDelegate& app, std::string shots, FakeGameServer& server)
        : TrainingRoad(app, std::move(shots)), _server(server)
    {
    }

protected:
    virtual void Answer(const Bytes& frame, int32_t type) = 0;

    // For roads on the packaged assets: the game server of this run in the downloaded hosts
    // document, which the settings prefer, and the device id stored.
    void UseTheTestServer()
    {
        const QNOwnedText downloads = g_QNFileManager->GetDownloadsPath();
        std::filesystem::create_directories(downloads.get());
        std::ofstream(std::filesystem::path(downloads.get()) / "hosts.xml")
            << "<hosts><host name=\"GameServer\" host=\"127.0.0.1\" port=\"" << _server.Port() << "\"/></hosts>";
        g_QNSettings->LoadDocument(_QNSettings::kHosts, _QNFileManager::kLocationDownloads);
        StoreDeviceId(kRoadDeviceId);
    }

    // The menu, the session and the sign-in panel gone.
    bool WaitSignedIn()
    {
        return WaitScreen(kScreenMenu) &&
               WaitUntil([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") &&
               WaitUntil([] { return !g_QNGUIManager->GetAuthorization(); }, "the panel to go") &&
               WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu");
    }

    RoadGameServer _server;

private:
    void AfterFrame() override
    {
        _server.Serve([this](const Bytes& frame, int32_t type) { Answer(frame, type); });
    }
};

// The world of a road on loopback: a fresh home with its keychain, the packaged assets pointing at
// the test's game server (and web host when given), the device id stored. Gone with the object.
class RoadWorld
{
public:
    RoadWorld(const std::string& name, int gamePort, const std::string& web = "")
        : home(FreshHome(name)), assets(LoopbackAssets(FreshHome(name + "_assets"), gamePort, web)),
          _packaged(std::getenv("VELMORA_ASSET_DIR"))
    {
        setenv("VELMORA_KEYCHAIN_DIR", (home + "/keychain").c_str(), 1);
        setenv("VELMORA_ASSET_DIR", assets.c_str(), 1);
        KeychainWrapper::Reset();
        StoreDeviceId(kRoadDeviceId);
    }
    ~RoadWorld()
    {
        setenv("VELMORA_ASSET_DIR", _packaged.c_str(), 1);  // for the next world
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        std::filesystem::remove_all(assets, ignored);
        KeychainWrapper::Reset();
    }
    RoadWorld(const RoadWorld&) = delete;
    RoadWorld& operator=(const RoadWorld&) = delete;

    // A source of the settings moved to another address.
    void SetSource(const std::string& name, const std::string& path)
    {
        RewriteSources([&](std::string& sources) {
            const std::string key = "name=\"" + name + "\" path=\"";
            const std::size_t at = sources.find(key);
            if (at == std::string::npos)
                throw std::runtime_error("no source " + name);
            const std::size_t from = at + key.size();
            sources.replace(from, sources.find('"', from) - from, path);
        });
    }
    // Every address of the settings that starts with `from` starts with `to` instead.
    void MoveSources(const std::string& from, const std::string& to)
    {
        RewriteSources([&](std::string& sources) {
            for (std::size_t at = sources.find(from); at != std::string::npos; at = sources.find(from, at + to.size()))
                sources.replace(at, from.size(), to);
        });
    }

    const std::string home;
    const std::string assets;

private:
    const std::string _packaged;

    void RewriteSources(const std::function<void(std::string&)>& change)
    {
        std::ifstream in(assets + "/sources.xml");
        std::string sources((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        change(sources);
        std::filesystem::remove(assets + "/sources.xml");  // a link to the packaged file, or our own
        std::ofstream(assets + "/sources.xml") << sources;
    }
};

// The engine's log and the web requests (any server with Requests()), to tell why a road failed.
template <class Web>
std::string WhyItFailed(const Web& web)
{
    std::string requests;
    for (const auto& request : web.Requests())
        requests += request.target + "\n";
    return "engine log:\n" + _QNLog::Instance().Dump() + "web requests:\n" + requests;
}

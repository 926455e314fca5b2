#pragma once
// The signed-in menu on the fake game server with the root's windows: the lobby's tournaments page,
// its rows and windows, and the quick page's weekly challenge, reached as a player reaches them.
// Texts used as formats get a table of their own; any other key stands for itself.

#include "OnlineScene.h"

#include "HTTPClient.h"
#include "LoopbackHttpServer.h"
#include "QNHTTPManager.h"
#include "QNServerManager.h"
#include "QNSettings.h"

#include "QNBaseAlert.h"
#include "QNChallengeWindow.h"
#include "QNClock.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGreenButton.h"
#include "QNTournament.h"
#include "QNTournamentInfo.h"
#include "QNTournamentLobbyItem.h"
#include "QNTournamentLobbyPage.h"
#include "QNTournamentSchedule.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

inline const char* TournamentText(const char* key)
{
    static const std::map<std::string, std::string> kTexts = {
        {"Fee", "Fee %d"},
        {"Reward", "Reward %d"},
        {"TournamentRegistration", "Pay %d?"},
        {"TournamentWinAward1", "Your prize: %d coins"},
        {"TournamentPrize", "%d coins"},
        {"Winner", "Winner:"},
        {"Date:", "Date: %s"},
        {"Players:", "Players: %d"},
        {"Status:", "Status: %s"},
        {"ChallengeRegistration", "Pay %d for %s?"},
        {"ChallengeRefillBalance", "Refill for %d?"},
        {"LeftTime", "Left %s"},
    };
    const auto it = kTexts.find(key != nullptr ? key : "");
    return it != kTexts.end() ? it->second.c_str() : OnlineText(key);
}

// A tournament image as the server writes it.
struct Image
{
    int32_t id = 1;
    int type = 0;
    std::string key = "Cup";
    int32_t seconds = 0;
    int32_t fee = 100;
    int32_t maxPlayers = 8;
    bool finished = false;
    int32_t finalPlayers = 0;
    int32_t winnerId = 0;
    std::string winner{};
    int colour = 0;
    int32_t reward = 0;
    bool started = false;
    int32_t round = 0, rounds = 0;
    bool paused = false;
    std::vector<int32_t> registered{};
    std::vector<int32_t> pairs{};  // flat, two a game

    void Write(RecordBody& body) const
    {
        body.Int(id).Byte(type).String(key).Int(seconds).Int(fee).Int(maxPlayers).Bool(finished);
        if (finished)
        {
            body.Int(finalPlayers).Int(winnerId);
            if (winnerId >= 1)
                body.String(winner).Byte(colour).Int(reward);
            return;
        }
        body.Bool(started);
        if (started)
            body.Int(round).Int(rounds).Bool(paused);
        body.Int(static_cast<int32_t>(registered.size()));
        for (int32_t player : registered)
            body.Int(player);
        body.Int(static_cast<int32_t>(pairs.size() / 2));
        for (int32_t player : pairs)
            body.Int(player);
    }
};

class TournamentScene : public OnlineScene
{
protected:
    explicit TournamentScene(bool tablet = false) : OnlineScene(tablet) {}

    void SetUp() override
    {
        OnlineScene::SetUp();
        SetTextLookup(&TournamentText);
        _QNTournamentInfo::Register();
        _QNTournamentSchedule::Register();
        _QNChallengeWindow::Register();
    }

    void TearDown() override
    {
        for (int type : {kWindowTournamentInfo, kWindowTournamentSchedule, kWindowChallenge})
            _QNBaseWindow::SetWindowFactory(type, nullptr);
        OnlineScene::TearDown();
    }

    // Frames as the scene runs them; the windows the global handlers asked for open in the GUI
    // manager as the root opens them, and the handlers see which are open.
    void Run(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            OnlineScene::Run(0.05);
            for (auto& [type, packet] : _online.windows)
                _online.root.OpenWindow(type, std::move(packet));
            _online.windows.clear();
            _online.openWindows.clear();
            for (int type : {kWindowTournamentInfo, kWindowTournamentSchedule, kWindowChallenge})
                if (Manager().FindWindow(type))
                    _online.openWindows.insert(type);
        }
    }

    // The lobby's tournaments tab, tapped after the online section.
    _QNTournamentLobbyPage* OpenTournamentsPage()
    {
        if (!OpenQuickPage())
            return nullptr;
        _QNLobby* lobby = GetMenuScreen()->GetLobby();
        ui.TapOn(lobby->GetTab(_QNLobby::kTournaments));
        Run(0.8);
        return dynamic_cast<_QNTournamentLobbyPage*>(lobby->GetPage(_QNLobby::kTournaments));
    }

    // Packet 31 with these tournaments and an empty quick game block.
    void SendTournaments(const std::vector<Image>& images)
    {
        RecordBody body;
        body.Byte(0).Int(static_cast<int32_t>(images.size()));
        for (const Image& image : images)
            image.Write(body);
        body.Byte(1).Byte(1).Bool(false);
        SendSequenced(31, body);
        Run(0.3);
    }

    // Packet 33 with one kind-1 item.
    void SendUpdate(const Image& image)
    {
        RecordBody body;
        body.Int(1).Byte(1);
        image.Write(body);
        SendSequenced(33, body);
        Run(0.3);
    }

    // The frames the client wrote, whole (header included), without the keep-alive traffic.
    std::vector<Bytes> Frames()
    {
        Settle();
        std::vector<Bytes> frames;
        while (_server->PendingFrames() > 0)
        {
            Bytes frame = Next();
            const int32_t type = FrameReader(frame, false).Type();
            if (type != 1010 && type != 1020)
                frames.push_back(std::move(frame));
        }
        return frames;
    }

    static std::string Shown(const _QNGUITextBox* text) { return text && text->GetText() ? text->GetText() : ""; }

    // The grey look of a green button (disabled, or the cancel look).
    static bool Grey(const _QNGreenButton* button)
    {
        return button->GetLayers().front().component->GetSaturation() == -1.0f;
    }

    void AnswerAlert(bool yes)
    {
        _QNBaseAlert* alert = Manager().GetAlert();
        ASSERT_NE(alert, nullptr);
        ui.TapOn(yes ? alert->GetRightButton() : alert->GetLeftButton());
        Run(0.5);
    }
};

// Local dates in the zone the test names; the zone before it comes back at the end.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            _old = old, _had = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (_had)
            setenv("TZ", _old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string _old;
    bool _had = false;
};

// The room previews the server manager fetches, served by a loopback HTTP server named in the
// documents' sources; what it was asked for is read back. Lives inside a scene's set-up.
class RoomPreviews
{
public:
    RoomPreviews(const std::string& documents, _QNServerServices* services)
    {
        std::filesystem::create_directories(documents + "/Downloads");
        std::ofstream(documents + "/Downloads/sources.xml")
            << "<sources><entry name=\"RoomPreviewUrl\" path=\"" << _http.Url("/preview") << "\"/></sources>";
        g_QNSettings = new _QNSettings();
        g_QNSettings->LoadDocuments(_QNFileManager::kLocationDownloads);
        g_QNHTTPManager = new _QNHTTPManager();
        _manager = std::make_unique<_QNServerManager>(nullptr, services);
        g_QNServerManager = _manager.get();
        _http.SetFallback([](const httplib::Request&, httplib::Response& response) { response.status = 200; });
    }
    RoomPreviews(const RoomPreviews&) = delete;
    RoomPreviews& operator=(const RoomPreviews&) = delete;
    ~RoomPreviews()
    {
        g_QNServerManager = nullptr;
        _manager.reset();
        // Its results go to the scene's main loop, which goes after this.
        HTTPClient::dispose();
        delete g_QNHTTPManager;
        g_QNHTTPManager = nullptr;
        delete g_QNSettings;
        g_QNSettings = nullptr;
    }

    // Whether the service was asked for that target, waited for in real time (its client has a
    // thread), at most 5 s; `step` runs the scene meanwhile.
    bool Asked(const std::string& target, const std::function<void()>& step)
    {
        for (int i = 0; i < 500; ++i)
        {
            for (const auto& request : _http.Requests())
                if (request.target == target)
                    return true;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    LoopbackHttpServer _http;
    std::unique_ptr<_QNServerManager> _manager;
};

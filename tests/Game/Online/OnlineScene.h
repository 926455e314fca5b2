#pragma once
// The menu signed in on the fake game server, with the root's global packet handlers: the quick
// game page, the online game settings and the waiting windows run as a player reaches them, and
// the test reads the exact bytes the client writes.

#include "MenuScene.h"
#include "NetworkFixture.h"

#include "QNAlertServices.h"
#include "QNAwaitingMatchWindow.h"
#include "QNBaseWindow.h"
#include "QNEngineServices.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNGUIHyperTextBox.h"
#include "QNInternetPrefsWindow.h"
#include "QNLobby.h"
#include "QNMyPlayer.h"
#include "QNPlayButton.h"
#include "QNGUIButton.h"
#include "QNNetworkHandlers.h"
#include "QNQuickLobbyPage.h"

#include <map>
#include <string>
#include <vector>

// The texts whose values the tests read back; any other key stands for itself.
inline const char* OnlineText(const char* key)
{
    static const std::map<std::string, std::string> kTexts = {
        {"DecreasingTheBet", "Stake lowered to %d"},
        {"AwaitingFriendDescription", "Waiting for %s"},
        {"BackgammonName", "Backgammon"},
        {"NardeName", "Narde"},
        {"NardegammonName", "Nardegammon"},
        {"TavlaName", "Tavla"},
        {"SelectMatchForMoneyDescription", "Stake"},
    };
    const auto it = kTexts.find(key != nullptr ? key : "");
    return it != kTexts.end() ? it->second.c_str() : nullptr;
}

// The fake services, except that the waiting window is the GUI manager's, reached the way the root
// reaches it.
struct OnlineServices : FakeServices
{
    bool IsAwaitingMatchWindowOpen() override { return root.IsAwaitingMatchWindowOpen(); }
    void OnOpponentFound(int32_t stake) override { root.OnOpponentFound(stake); }
    void GiveAwaitingMatchData(std::unique_ptr<_QNNetworkPacket> packet) override
    {
        root.GiveAwaitingMatchData(std::move(packet));
    }
    void ShowAwaitingMatchWindow(int mode, std::unique_ptr<_QNNetworkPacket> packet) override
    {
        root.ShowAwaitingMatchWindow(mode, std::move(packet));
    }
    void CloseAwaitingMatchWindow() override { root.CloseAwaitingMatchWindow(); }

    _QNEngineServices root;
};

// The signed-in player's level, which decides the time-limit question.
struct LevelServices : _QNAlertServices
{
    int GetSignedInLevel() override { return level; }
    int level = 2;
};

// Counts the posts of one bus event.
struct BusCount
{
    void Take(void*) { ++count; }
    int count = 0;
};

class OnlineScene : public NetworkTest
{
protected:
    explicit OnlineScene(bool tablet = false) : ui(tablet) {}

    void SetUp() override
    {
        NetworkTest::SetUp();
        SetTextLookup(&OnlineText);
        g_QNFileManager = new _QNFileManager();
        g_QNNetworkHandlers = new _QNNetworkHandlers(_client, &_online);
        g_QNNetworkClient = _client;
        InstallAlertServices(&_level);
        ui.Start();
        _QNInternetPrefsWindow::Register();
        _QNAwaitingMatchWindow::Register();
        _client->RegisterPacket(kProbeType, new _QNPacketCallback<PacketRecorder>(&_probe, &PacketRecorder::Take),
                                kPacketSession | kPacketSequenced);
        LogIn();
        _server->DiscardFrames();
        Me().SetMoney(5000);
    }

    void TearDown() override
    {
        ui.Stop();
        _QNGUIManager::SetAwaitingMatchFactory(nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowInternetPrefs, nullptr);
        InstallAlertServices(nullptr);
        g_QNNetworkClient = nullptr;
        delete g_QNNetworkHandlers;
        g_QNNetworkHandlers = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        SetTextLookup(nullptr);
        NetworkTest::TearDown();
    }

    _QNMyPlayer& Me() { return *_client->_session; }
    _QNGUIManager& Manager() { return *ui.manager; }

    // Frames of 0.05 s: the clocks, the sockets, the timers and the GUI.
    void Run(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            Advance(0.05);
            ui.Step(0.05f);
        }
    }

    void SendSequenced(int32_t type, const RecordBody& body) { _server->SendFrame(type, ++_serverSequence, body); }

    // A sequenced packet after the input under test still reaches its handler.
    void ExpectSessionLives()
    {
        const int32_t value = 7000 + int32_t(_probe.bodies.size());
        SendSequenced(kProbeType, RecordBody().Int(value));
        Run(0.2);
        ASSERT_FALSE(_probe.bodies.empty());
        EXPECT_EQ(_probe.bodies.back(), value);
        EXPECT_NE(_client->_session, nullptr);
    }

    // The frames the client wrote meanwhile, without the keep-alive traffic: type and body.
    std::vector<std::pair<int32_t, Bytes>> Written()
    {
        Settle();
        std::vector<std::pair<int32_t, Bytes>> frames;
        while (_server->PendingFrames() > 0)
        {
            const Bytes frame = Next();
            const int32_t type = FrameReader(frame, false).Type();
            if (type != 1010 && type != 1020)
                frames.emplace_back(type, Bytes(frame.begin() + 12, frame.end()));
        }
        return frames;
    }
    std::vector<int32_t> WrittenTypes()
    {
        std::vector<int32_t> types;
        for (const auto& frame : Written())
            types.push_back(frame.first);
        return types;
    }

    BusCount& Count(int event)
    {
        BusCount& counter = _counts[event];
        g_QNEventBus->Subscribe(event, new _QNDefaultCallback<BusCount>(&counter, &BusCount::Take));
        return counter;
    }

    // The menu, then the play button and the lobby's online page, as the player taps them.
    _QNQuickLobbyPage* OpenQuickPage()
    {
        ui.config._lobbyTab = _QNLobby::kComputer;
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        _QNMenuScreen* menu = GetMenuScreen();
        if (!menu)
            return nullptr;
        ui.TapOn(menu->GetPlayButton());
        Run(0.5);
        ui.TapOn(menu->GetLobby()->GetOnlineSection());
        Run(0.5);
        return dynamic_cast<_QNQuickLobbyPage*>(menu->GetLobby()->GetPage(_QNLobby::kQuick));
    }

    // The lobby state: badge, no tournaments, the quick game block.
    void SendLobbyState(const std::vector<int>& offered)
    {
        RecordBody body;
        body.Byte(0).Int(0).Byte(static_cast<int>(offered.size()));
        for (int variant : offered)
            body.Byte(variant);
        body.Bool(false);
        SendSequenced(31, body);
        Run(0.3);
    }

    // A search state: continue flag, limit, expected wait, stake index and the variants.
    static RecordBody SearchState(int32_t resume, int32_t limit, int32_t expectedMs, int bet, std::vector<int> variants)
    {
        RecordBody body;
        body.Int(resume).Int(limit).Int(expectedMs).Byte(bet).Byte(static_cast<int>(variants.size()));
        for (int variant : variants)
            body.Byte(variant);
        return body;
    }

    _QNAwaitingMatchWindow* Window() const
    {
        return dynamic_cast<_QNAwaitingMatchWindow*>(ui.manager->GetAwaitingMatchWindow());
    }
    std::string RowText(int row) const
    {
        const _QNGUITextBox* text = Window() ? Window()->GetRowText(row) : nullptr;
        return text && text->GetText() ? text->GetText() : "";
    }
    std::vector<std::string> ToastTexts() const
    {
        std::vector<std::string> texts;
        for (const _QNGUITextBox* toast : ui.manager->GetToasts())
            texts.emplace_back(toast->GetText() ? toast->GetText() : "");
        return texts;
    }

    static constexpr int32_t kProbeType = 500;
    PacketRecorder _probe;
    MenuGui ui;
    OnlineServices _online;
    LevelServices _level;
    std::map<int, BusCount> _counts;
};

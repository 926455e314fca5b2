/*
 * Runs the online statistics window in a logged-in session with a fake game server and draws it
 * off screen, so that tests can check the frames it sends as well as its looks. SetUp builds the
 * screen, the GUI and its managers and publishes them through the engine's global pointers, and
 * TearDown takes them down again. A test opens the window, delivers server answers to it and then
 * reads its rows, its pixels or the types of the frames sent. Network time, animations and layers
 * are moved on together, in equal steps.
 */
#pragma once
// The online statistics window in a session on the fake game server, with a GUI manager drawing
// headless over it.

#include "ServerFixture.h"
#include "WindowFixture.h"

#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNInputManager.h"
#include "QNInternetStatistics.h"
#include "QNRandom.h"
#include "SceneHost.h"
#include "Strip.h"

#include <optional>

namespace stats {

class OnlineTest : public ServerTest
{
public:
    explicit OnlineTest(bool tablet = false) : _tablet(tablet) {}

protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The GUI is started with the same size further down; the two pairs of numbers must be
        // changed together.
        host.emplace(_tablet ? 1024 : 569, _tablet ? 768 : 320, _tablet, 1);
        ASSERT_TRUE(host->Ok()) << host->Error();
        host->LoadBakedFonts();
        g_QNNetworkClient = _client;
        g_QNStatisticsStore = new _QNStatisticsStore();
        g_QNRandom = &random;
        g_QNGUIAnimationManager = &animations;
        g_QNInputManager = &input;
        gui.emplace();
        g_QNGUI = &*gui;
        gui->Start(_tablet ? 1024.0f : 569.0f, _tablet ? 768.0f : 320.0f, 1.0f);
        manager = std::make_unique<_QNGUIManager>(&screenHost);
        g_QNGUIManager = manager.get();
        SetTextLookup(&WindowText);
        InstallGameServices(&services);
        RegisterStatisticsWindows();
        // Logging in comes last, when all the globals are in place. Its frames and sounds are then
        // thrown away, so a test sees only what it caused itself.
        LogIn();
        Clear();
    }
    void TearDown() override
    {
        // The windows go first, while the store, the GUI and the animations they may use are still
        // there. The manager goes before the GUI, and each global is cleared along with its
        // object.
        manager->DestroyStatistics();
        manager->DestroyWindow(kWindowAll);
        _QNGUIManager::SetStatisticsFactories(nullptr, nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowResetStatistics, nullptr);
        InstallGameServices(nullptr);
        manager.reset();
        g_QNGUIManager = nullptr;
        gui.reset();
        g_QNGUI = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNRandom = nullptr;
        delete g_QNStatisticsStore;
        g_QNStatisticsStore = nullptr;
        g_QNNetworkClient = nullptr;
        host.reset();
        ServerTest::TearDown();
    }

    void Clear()
    {
        services.sounds.clear();
        // Reads until a wait passes without a frame, so late frames of the login are caught too.
        while (!_server->NextFrame(Pump(), 50).empty()) {
        }
    }

public:
    // Frames of 0.02 s: sockets and timers, then animations and the layers.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Advance(0.02);
            animations.Update(0.02f);
            gui->Update(0.02f);
        }
    }

    _QNInternetStatistics* Open(int tab)
    {
        manager->ShowStatistics(3, tab);
        Frames(30);
        // Mode 3 is the online window. The result is null when another kind of window, or none, is
        // shown.
        return dynamic_cast<_QNInternetStatistics*>(manager->GetStatistics());
    }

    void Deliver(int32_t type, const RecordBody& body)
    {
        // Each frame needs the next sequence number. After the client has read it, 25 frames, half
        // a second, let the window show the result.
        _server->SendPumping(MakeFrame(type, ++_serverSequence, body.GetBytes()), Pump());
        Settle();
        Frames(25);
    }

    // The next frame the client wrote, of any type: empty when none comes.
    Bytes NextFrame() { return _server->NextFrame(Pump(), 200); }
    // The types of the frames the client wrote since the last call, pings left out.
    std::vector<int32_t> SentTypes(std::vector<Bytes>* frames = nullptr)
    {
        std::vector<int32_t> types;
        // Ends at the first wait without a frame. The same filter applies to both lists, so with
        // an empty list passed in, the frame at an index belongs to the type at that index.
        for (Bytes frame = NextFrame(); !frame.empty(); frame = NextFrame()) {
            const int32_t type = FrameReader(frame, false).Type();
            if (type == 1010 || type == 1011 || type == 1020)
                continue;
            types.push_back(type);
            if (frames != nullptr)
                frames->push_back(frame);
        }
        return types;
    }

    static std::string TextOf(const _QNGUITextBox* box) { return WindowTest::TextOf(box); }
    std::string Label(int section, int row) { return RowText(Window(), section, row, false); }
    std::string Value(int section, int row) { return RowText(Window(), section, row, true); }
    std::vector<std::uint8_t> Draw()
    {
        // The 0.8 s let running animations end. The update by zero then brings the layers up to
        // date without moving time.
        Frames(40);
        gui->Update(0);
        host->Render().Clear(0, 0, 0, 1);
        gui->Draw();
        return host->Pixels();
    }

    ::testing::AssertionResult Reads(_QNGUIComponent* component)
    {
        return ReadsWell({component}, host->Render(), [this] {
            gui->Update(0);
            host->Render().Clear(0, 0, 0, 1);
            gui->Draw();
        });
    }

    _QNInternetStatistics* Window() { return dynamic_cast<_QNInternetStatistics*>(manager->GetStatistics()); }

    // Optional because its size is known only in SetUp, and so that TearDown can destroy it at a
    // chosen moment.
    std::optional<SceneHost> host;
    // A fixed seed, so each run draws the same numbers.
    _QNRandom random{7};
    _QNGUIAnimationManager animations;
    _QNInputManager input;
    RecordingScreenHost screenHost;
    std::optional<_QNGUI> gui;
    std::unique_ptr<_QNGUIManager> manager;
    RecordingServices services;

private:
    bool _tablet;
};

}  // namespace stats

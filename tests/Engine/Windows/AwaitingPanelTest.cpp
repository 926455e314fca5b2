#include "ScreenScene.h"

#include "QNAwaitingMatchPanel.h"
#include "QNLog.h"
#include "QNNetworkPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A waiting window that writes what the manager does with it.
std::vector<std::string> g_panelLog;
int g_panelsAlive = 0;

class FakePanel : public _QNAwaitingMatchPanel
{
public:
    explicit FakePanel(int mode) : _mode(mode) { ++g_panelsAlive; }
    ~FakePanel() override { --g_panelsAlive; }
    void BuildUI() override
    {
        _QNAwaitingMatchPanel::BuildUI();
        _embedded = true;  // as the game's: it stays on the layer the manager put it on
        g_panelLog.push_back("build " + std::to_string(_mode));
    }
    void SetData(void* data) override
    {
        // Mode 0 takes a search state; mode 1 only looks at its friend.
        if (_mode == 0)
        {
            auto* packet = static_cast<_QNNetworkPacket*>(data);
            g_panelLog.push_back("data " + std::to_string(packet->ReadInt()));
            delete packet;
        }
        else
            g_panelLog.push_back("friend " + std::string(static_cast<const char*>(data)));
    }
    int GetMode() const override { return _mode; }
    void OnOpponentFound(std::int32_t stake) override { g_panelLog.push_back("found " + std::to_string(stake)); }

private:
    int _mode;
};

_QNAwaitingMatchPanel* MakePanel(int mode)
{
    return new FakePanel(mode);
}

_QNNetworkPacket* State(int value)
{
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteInt(value);
    packet->Build(35, 0);
    return packet;
}

struct AwaitingPanel : ScreenScene
{
    void SetUp() override
    {
        ScreenScene::SetUp();
        g_panelLog.clear();
        g_panelsAlive = 0;
        _QNGUIManager::SetAwaitingMatchFactory(&MakePanel);
    }
    void TearDown() override
    {
        _QNGUIManager::SetAwaitingMatchFactory(nullptr);
        ScreenScene::TearDown();
        EXPECT_EQ(g_panelsAlive, 0) << "every panel went";
    }
};

TEST_F(AwaitingPanel, OneWindowIsShownOnTheScreenLayerAndASecondShowDropsItsData)
{
    manager->ShowAwaitingMatchWindow(0, State(35));
    _QNAwaitingMatchPanel* window = manager->GetAwaitingMatchWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(OnLayer(kLayerScreen, window));
    // The data is handed over once the window is built.
    EXPECT_EQ(g_panelLog, (std::vector<std::string>{"build 0", "data 35"}));
    // Shown already: a new state (deleted, which the sanitizer checks) and a friend change nothing.
    manager->ShowAwaitingMatchWindow(0, State(36));
    manager->ShowAwaitingMatchWindow(1, const_cast<char*>("Ann"));
    EXPECT_EQ(manager->GetAwaitingMatchWindow(), window);
    EXPECT_EQ(g_panelLog.size(), 2u);
    EXPECT_EQ(g_panelsAlive, 1);
}

TEST_F(AwaitingPanel, CloseAnimatesThenDeletesAndDestroyDeletesAtOnce)
{
    manager->ShowAwaitingMatchWindow(1, const_cast<char*>("Ann"));
    EXPECT_EQ(g_panelLog, (std::vector<std::string>{"build 1", "friend Ann"}));
    Frames(50);
    manager->CloseAwaitingMatchWindow();
    manager->CloseAwaitingMatchWindow();  // already closing
    EXPECT_NE(manager->GetAwaitingMatchWindow(), nullptr) << "until its animation ends";
    Frames(50);
    EXPECT_EQ(manager->GetAwaitingMatchWindow(), nullptr);
    EXPECT_EQ(g_panelsAlive, 0);

    manager->ShowAwaitingMatchWindow(0, State(1));
    manager->DestroyAwaitingMatchWindow();
    EXPECT_EQ(manager->GetAwaitingMatchWindow(), nullptr);
    EXPECT_EQ(g_panelsAlive, 0);
    manager->DestroyAwaitingMatchWindow();
    manager->CloseAwaitingMatchWindow();
    // The one left at the end goes with the manager.
    manager->ShowAwaitingMatchWindow(0, State(2));
}

TEST_F(AwaitingPanel, WithoutAWindowOfTheFeatureTheDataGoesAndItIsLogged)
{
    _QNGUIManager::SetAwaitingMatchFactory(nullptr);
    _QNLog::Instance().Clear();
    manager->ShowAwaitingMatchWindow(0, State(35));
    EXPECT_EQ(manager->GetAwaitingMatchWindow(), nullptr);
    EXPECT_TRUE(_QNLog::Instance().Contains("No waiting-for-opponent window"));
}

TEST_F(AwaitingPanel, AnIntentCarryingARecordIsNeverDroppedAsADuplicate)
{
    int released = 0;
    static int* counter = nullptr;
    counter = &released;
    auto make = [](bool record) {
        auto* intent = new _QNIntent(0x1000002, [](_QNIntent&) { ++*counter; });
        intent->_carriesRecord = record;
        return intent;
    };
    manager->PostIntent(make(false));  // a restart asked for by the game
    manager->PostIntent(make(true));   // the server's match start behind it
    manager->PostIntent(make(true));
    EXPECT_EQ(manager->GetIntentCount(), 3u);
    EXPECT_EQ(released, 0);
    manager->PostIntent(make(false));  // a second restart is still a duplicate
    EXPECT_EQ(manager->GetIntentCount(), 3u);
    EXPECT_EQ(released, 1);
    manager->PostIntent(nullptr);
    EXPECT_EQ(released, 4);
}

}  // namespace

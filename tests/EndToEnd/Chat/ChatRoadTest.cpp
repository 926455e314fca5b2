// The whole program in this process, as a player's desktop runs it, signed in on the fake game
// server: a stored message (packet 151) shows its banner over the menu; SIGTERM ends the program,
// which keeps the message store, and the next start signs in with it and tells the server what it
// holds (packet 10).

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "FakeGameServer.h"
#include "KeychainWrapper.h"
#include "QNCommunicationManager.h"
#include "QNBlackList.h"
#include "QNChat.h"
#include "QNCommunicationMessage.h"
#include "QNGUIButton.h"
#include "QNGUITable.h"
#include "QNGUITextBox.h"
#include "QNInputManager.h"
#include "QNPopover.h"
#include "QNCoreRoot.h"
#include "QNGUIManager.h"
#include "QNNetworkClient.h"
#include "QNScreenFactory.h"
#include "QNTimerBox.h"
#include "LoopbackAssets.h"
#include "ScriptWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kMenu = 0;
constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";
// The default banner prefix, then the friend's name and the text.
const std::string kBanner = "\xF0\x9F\x93\x9C Ann: Hello from Ann";

// One start of the program: points it at the fake server, answers its login as player 42 with
// friend 77 "Ann" (channel 57), then does what the run is for.
class ChatRun : public ScriptWriter
{
public:
    ChatRun(AppDelegate& app, FakeGameServer& server) : ScriptWriter(app, ""), _server(server) {}

    ScriptedInput::Host* host = nullptr;
    Bytes channelState;  // the body of the login's packet 10

protected:
    bool Drive(ScriptedInput::Host& driven, std::string& error) override
    {
        host = &driven;
        return ScriptWriter::Drive(driven, error);
    }

    // Signed in on the fake server, the menu shown.
    bool SignIn()
    {
        if (!WaitScreen(kMenu))
            return false;
        const FakeGameServer::Pump frame = [this] { Frames(1); };
        if (!_server.WaitForClient(frame, true, 20000))
            return Fail("the program did not connect to the game server");
        _sequence = 0;
        _server.SendFrame(1000, 0, RecordBody().String("S1"));
        if (NextOfType(999).empty() || NextOfType(1).empty())
            return Fail("no hello reply and login");
        RecordBody account;
        account.Int(1).Int(1700000000).Int(42).String("Me").String("photo_me_42").Byte(3).Byte(12);
        account.Int(0).Int(1500).Int(900).Int(99).Bool(true).Int(0).Byte(0);
        account.Int(1).Int(77).String("Ann").String("photo_of_ann").Byte(2).Int(57).Bool(true);
        account.Int(3001).Int(2002).Int(17).Byte(0);
        _server.SendFrame(2, ++_sequence, account);
        const Bytes state = NextOfType(10);
        if (state.size() < 12)
            return Fail("the login sent no packet 10");
        channelState.assign(state.begin() + 12, state.end());
        return WaitUntil([] { return g_QNGUIManager != nullptr && !g_QNGUIManager->IsAuthorizationShown(); },
                         "the sign-in panel to go", 10);
    }

    // The next frame of the type the program writes, pings passed over.
    Bytes NextOfType(int32_t type)
    {
        const FakeGameServer::Pump frame = [this] { Frames(1); };
        for (int i = 0; i < 20; ++i) {
            const Bytes next = _server.NextFrame(frame, 10000);
            if (next.empty())
                return {};
            if (FrameReader(next, false).Type() == type)
                return next;
        }
        return {};
    }

    FakeGameServer& _server;
    int32_t _sequence = 0;
};

// The first start: a stored message arrives and is announced; the player opens it (read, not saved
// yet) and the program is ended by SIGTERM.
class FirstRun : public ChatRun
{
public:
    using ChatRun::ChatRun;
    bool bannerOnMenu = false;

private:
    bool Walk() override
    {
        if (!SignIn())
            return false;
        RecordBody entries;
        entries.Int(1).Bool(true).Int(5).Int(77).Long(1700000000).String("Hello from Ann");
        _server.SendFrame(151, ++_sequence, RecordBody().Int(1).Nested(57, entries));
        if (!WaitUntil([] { return Banner() != nullptr; }, "the banner", 5))
            return false;
        bannerOnMenu = host->ShownScreen() == kMenu && Banner()->GetParent() != nullptr;
        _QNCommunicationManager& chat = *g_QNCommunicationManager;
        chat.SelectConversation(57);
        chat.FindConversation(57)->SetPendingText("See you");
        std::raise(SIGTERM);
        Frames(1);
        return host->Ended() || Fail("SIGTERM did not end the run");
    }

    static _QNTimerBox* Banner()
    {
        for (_QNTimerBox* banner : g_QNGUIManager->GetNotifications())
            if (banner->GetText() != nullptr && banner->GetText() == kBanner)
                return banner;
        return nullptr;
    }
};

// The next start: signed in again, with what the first one kept.
class SecondRun : public ChatRun
{
public:
    using ChatRun::ChatRun;
    bool selected = false;
    bool read = false;
    std::string pending;

private:
    bool Walk() override
    {
        if (!SignIn())
            return false;
        const _QNCommunicationManager& chat = *g_QNCommunicationManager;
        const _QNCommunicationChannel* ann = chat.FindConversation(57);
        if (ann == nullptr || ann->GetUnits().size() != 1)
            return Fail("the conversation with Ann did not come back");
        selected = chat.GetSelectedConversation() == ann;
        read = ann->GetUnits()[0]->HasFlag(kUnitRead);
        pending = ann->GetPendingText() != nullptr ? ann->GetPendingText() : "";
        return true;
    }
};

// The chat panel played as a player does: the menu's chat key opens it, Return focuses the line,
// the keyboard's text comes in, Return sends it (packet 60) and another member's answer shows in
// the rows; the settings button's "Black list" opens window 19 with the server's list.
class PanelRun : public ChatRun
{
public:
    using ChatRun::ChatRun;
    std::string sent;
    bool answerShown = false;
    size_t listed = 0;

private:
    bool Walk() override
    {
        if (!SignIn())
            return false;
        RecordBody members;
        members.Int(3).Int(1).Int(7).String("Member").String("photo_member").Byte(4).Byte(1);
        _server.SendFrame(61, ++_sequence, RecordBody().Int(1).Raw(members.GetBytes()));
        Frames(10);
        Key("c");
        if (!WaitUntil([] { return g_QNGUIManager->IsChatShown(); }, "the chat panel", 5))
            return false;
        Frames(10);
        Key("return");
        g_QNInputManager->OnText("hello room");
        Frames(2);
        Key("return");
        const Bytes line = NextOfType(60);
        if (line.size() < 12)
            return Fail("the typed line did not go out");
        FrameReader reader(line, true);
        sent = reader.String();
        RecordBody answer;
        answer.Int(2).Int(7).String("hi back").Long(1800000000);
        _server.SendFrame(61, ++_sequence, RecordBody().Int(1).Raw(answer.GetBytes()));
        auto* chat = static_cast<_QNChat*>(g_QNGUIManager->GetChat());
        answerShown = WaitUntil(
            [chat] {
                for (const auto& group : chat->GetDayGroups())
                    for (const _QNBaseCommunicationUnit* unit : group.units)
                        if (auto* message = dynamic_cast<const _QNCommunicationMessage*>(unit);
                            message != nullptr && message->GetText() != nullptr && std::string(message->GetText()) == "hi back")
                            return true;
                return false;
            },
            "the answer in the rows", 5);
        // The rows settle on the input bar first.
        Frames(30);
        if (!Tap(chat->GetSettingsButton(), "the settings button"))
            return false;
        if (!WaitUntil([] { return g_QNGUIManager->GetPopover() != nullptr; }, "the settings popover", 5))
            return false;
        Frames(20);
        _QNGUIComponent* blackList = nullptr;
        Visit([&blackList](_QNGUIComponent* component) {
            auto* text = dynamic_cast<_QNGUITextBox*>(component);
            if (text != nullptr && text->GetText() != nullptr && std::string(text->GetText()) == "Black list")
                blackList = component->GetParent();
        });
        if (!Tap(blackList, "the black list button"))
            return false;
        if (NextOfType(112).empty())
            return Fail("the black list was not asked for");
        RecordBody list;
        list.Int(3).Int(13).String("Zed").Int(14).String("Amy").Int(15).String("Bob");
        _server.SendFrame(113, ++_sequence, list);
        if (!WaitUntil([] { return g_QNGUIManager->FindWindow(19) != nullptr &&
                                   !static_cast<_QNBlackList*>(g_QNGUIManager->FindWindow(19))->GetEntries().empty(); },
                       "the black list's players", 5))
            return false;
        listed = static_cast<_QNBlackList*>(g_QNGUIManager->FindWindow(19))->GetEntries().size();
        return true;
    }
};

// The room joined from the menu's chat: the server's answer to 62 brings the members and the
// latest lines in one packet, into a table that had no rows; the lines show in the rows.
class JoinRun : public ChatRun
{
public:
    using ChatRun::ChatRun;
    bool joinAsked = false;
    bool lineShown = false;

private:
    bool Walk() override
    {
        if (!SignIn())
            return false;
        Frames(10);
        Key("c");
        if (!WaitUntil([] { return g_QNGUIManager->IsChatShown(); }, "the chat panel", 5))
            return false;
        joinAsked = !NextOfType(62).empty();
        RecordBody events;
        events.Int(2).Int(3).Int(2).Int(7).String("Member").String("").Byte(4).Byte(1);
        events.Int(42).String("Me").String("").Byte(3).Byte(1);
        events.Int(2).Int(7).String("hello there").Long(1767229200);
        _server.SendFrame(61, ++_sequence, events);
        lineShown = WaitUntil([this] { return host->IsReady("text=hello_there"); }, "the line in the rows", 10);
        return true;
    }
};

std::string FreshFolder(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_chat_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder for the chat road: " + pattern);
    return pattern;
}

int RunOnce(ChatRun& run, AppDelegate& app)
{
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    options.seed = 7;
    options.driver = &run;
    options.device = "phone";
    options.scale = 1;
    return app.Run(options, &_QNCoreRoot::Create);
}

// The run's folders and settings, put back however the test ends.
struct Surroundings
{
    ~Surroundings()
    {
        unsetenv("VELMORA_KEYCHAIN_DIR");
        setenv("VELMORA_ASSET_DIR", packaged.c_str(), 1);
        KeychainWrapper::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        std::filesystem::remove_all(assets, ignored);
    }
    std::string packaged;
    std::string home;
    std::string assets;
};

// A fresh home and packs that point at the server, for one start of the program.
void MoveIn(Surroundings& around, const FakeGameServer& server)
{
    around.assets = LoopbackAssets(FreshFolder("assets"), server.Port());
    setenv("HOME", around.home.c_str(), 1);
    setenv("VELMORA_ASSET_DIR", around.assets.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    setenv("VELMORA_KEYCHAIN_DIR", (around.home + "/keychain").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    KeychainWrapper::Reset();
    StoreDeviceId(kDeviceId);
    RegisterGameScreens([] {});
}

TEST(ChatRoad, AStoredMessageSurvivesSigtermAndTheNextLoginReportsIt)
{
    FakeGameServer server;
    Surroundings around{std::getenv("VELMORA_ASSET_DIR"), FreshFolder("home"), ""};
    around.assets = LoopbackAssets(FreshFolder("assets"), server.Port());
    const std::string& home = around.home;
    setenv("HOME", home.c_str(), 1);
    setenv("VELMORA_ASSET_DIR", around.assets.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    setenv("VELMORA_KEYCHAIN_DIR", (home + "/keychain").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    KeychainWrapper::Reset();
    StoreDeviceId(kDeviceId);
    RegisterGameScreens([] {});

    {
        AppDelegate app;
        FirstRun run(app, server);
        EXPECT_EQ(RunOnce(run, app), 0) << run.Failure();
        ASSERT_TRUE(run.Failure().empty()) << run.Failure();
        EXPECT_TRUE(run.bannerOnMenu);
    }
    const std::string store = home + "/.local/share/velmora/messages-42.bin";
    ASSERT_TRUE(std::filesystem::exists(store));

    {
        AppDelegate app;
        SecondRun run(app, server);
        EXPECT_EQ(RunOnce(run, app), 0) << run.Failure();
        ASSERT_TRUE(run.Failure().empty()) << run.Failure();
        // Channel 57 holds unit 5, the notification channel 99 nothing.
        const Bytes expected = {0x1C, 0, 0, 0, 0, 0, 0, 0, 0x1C, 0, 0, 0, 2, 0, 0, 0,
                                0x39, 0, 0, 0, 5, 0, 0, 0, 0x63, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(run.channelState, expected);
        // What changed after the last save was kept at the end.
        EXPECT_TRUE(run.selected);
        EXPECT_TRUE(run.read);
        EXPECT_EQ(run.pending, "See you");
    }
}

TEST(ChatRoad, TheMenuChatSendsARoomLineShowsTheAnswerAndOpensTheBlackList)
{
    FakeGameServer server;
    Surroundings around{std::getenv("VELMORA_ASSET_DIR"), FreshFolder("home"), ""};
    MoveIn(around, server);
    AppDelegate app;
    PanelRun run(app, server);
    EXPECT_EQ(RunOnce(run, app), 0) << run.Failure();
    ASSERT_TRUE(run.Failure().empty()) << run.Failure();
    EXPECT_EQ(run.sent, "hello room");
    EXPECT_TRUE(run.answerShown);
    EXPECT_EQ(run.listed, 3u);
}

TEST(ChatRoad, TheRoomsAnswerToAJoinShowsItsLinesInTheRows)
{
    FakeGameServer server;
    Surroundings around{std::getenv("VELMORA_ASSET_DIR"), FreshFolder("home"), ""};
    MoveIn(around, server);
    AppDelegate app;
    JoinRun run(app, server);
    EXPECT_EQ(RunOnce(run, app), 0) << run.Failure();
    ASSERT_TRUE(run.Failure().empty()) << run.Failure();
    EXPECT_TRUE(run.joinAsked);
    EXPECT_TRUE(run.lineShown);
}

}  // namespace

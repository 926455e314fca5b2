// The rewards road, the whole program in this process, by mouse: a signed-in player (the fake game
// server) is offered the purchase move at sign-in and continues (1025, the answer 1026 opens the
// companion's store page); a chest (183) arrives on the menu and is opened card by card, reported
// (184) and collected by the menu profile; a friend gets coins through the friends page's money
// transfer (95 / 96); and the server's confirmation of the move (a request of kind 6) is accepted
// with "Get" (133).

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "FakeGameServer.h"
#include "RoadGameServer.h"
#include "KeyboardController.h"
#include "KeychainWrapper.h"
#include "LinkOpener.h"
#include "LoopbackAssets.h"
#include "QNChest.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNFormat.h"
#include "QNFriendsLobbyPage.h"
#include "QNGUIEditBox.h"
#include "QNGUIManager.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNLobby.h"
#include "QNLog.h"
#include "QNMenuScreen.h"
#include "QNNetworkClient.h"
#include "QNPlayButton.h"
#include "QNScreenFactory.h"
#include "QNShowPresenter.h"
#include "QNTextInput.h"
#include "QNTransferMoney.h"
#include "QNUserTracker.h"
#include "ScriptWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// Plays the client and its fake server in one loop: Walk taps and waits, and after each frame it
// draws, AfterFrame reads what the client wrote and answers it. Walk also pushes frames of its
// own, so the two share one sequence counter. Client frames and opened links collect in two public
// vectors, which the test compares with exact values once Run has returned. Folders, environment
// and device id are set up before the app object exists.
constexpr int32_t kPlayer = 42;
// Also used as a single byte in the expected body of 95, so it has to stay at or below 255: a
// larger constant would be a narrowing error there.
constexpr int32_t kFriend = 77;
constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";

// The six X must stay at the end of the pattern: mkdtemp replaces them in place, so the string
// returned is the path of the folder actually created.
std::string FreshFolder(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_rewards_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder: " + pattern);
    return pattern;
}

class RewardsRoad : public ScriptWriter
{
public:
    RewardsRoad(AppDelegate& app, FakeGameServer& server) : ScriptWriter(app, ""), _server(server)
    {
        // Left on, the base class would tap "Continue" from inside Frames as soon as the offer is
        // opaque, and the steps below would find it gone.
        _takeMoveOffer = false;  // this road takes it itself
    }

    // Frame type and body for each frame the client wrote, in order of arrival and without the 12
    // leading bytes of the frame.
    std::vector<std::pair<int32_t, Bytes>> _written;
    std::vector<std::string> _opened;

private:
    // Stops at the first step that fails; the helper that returned false has already stored the
    // reason, and Failure keeps only the first one.
    bool Walk() override
    {
        // In place of the headless run's printer: the addresses the game opens, recorded.
        SetLinkLauncher([this](const std::vector<std::string>& arguments) {
            // The last argument is taken as the address. Returning true reports the launch as
            // done, so no browser is needed.
            _opened.push_back(arguments.empty() ? "" : arguments.back());
            return true;
        });
        Comment("signed in on the fake game server: the purchase move is offered");
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") ||
            !WaitUntil([] { return g_QNGUIManager->GetPresenter() != nullptr; }, "the offer of the move"))
            return false;
        Frames(40);
        // Closing the offer and answering 1025 are separate waits because either may come first. A
        // missing button arrives here as null, which Tap turns into a failure.
        if (!Tap(FindButton(LookupText("Continue")), "Continue") ||
            !WaitUntil([] { return g_QNGUIManager->GetPresenter() == nullptr; }, "the offer to close") ||
            !WaitUntil([this] { return _answered; }, "the answer 1026"))
            return false;
        // _answered only says that 1026 was sent. These frames let the client read it and open the
        // link that the test checks.
        Frames(30);

        Comment("a chest arrives on the menu: taps open it and take every card out");
        _server.SendFrame(183, ++_sequence, RecordBody().Int(2).Int(3001).Byte(2).Int(-500).Byte(1));
        if (!WaitUntil([] { return Chest() != nullptr && Chest()->GetState() == _QNChest::kReady; }, "the chest"))
            return false;
        // One tap for each entry. Where kOpen repeats, the wait can pass at once because the state
        // already holds, so the ten frames below are what space those taps apart.
        for (int state : {_QNChest::kOpen, _QNChest::kOpen, _QNChest::kOpen, _QNChest::kLaidOut})
        {
            // This overload takes a point and returns nothing, so a tap without effect shows up
            // only when the wait after it times out.
            Tap(3, _QNGUIComponent::ScreenHeight() - 3);
            if (!WaitUntil([state] { return Chest() != nullptr && Chest()->GetState() == state; }, "the chest's next step"))
                return false;
            Frames(10);
        }
        Frames(40);
        Tap(3, _QNGUIComponent::ScreenHeight() - 3);
        if (!WaitUntil([] { return Chest() == nullptr; }, "the cards collected and the chest gone"))
            return false;
        Frames(30);

        Comment("the friends page: the friend's row, its menu and the money transfer");
        if (!Tap(FindTop<_QNPlayButton>(), "the play button") ||
            !WaitUntil([] { return Lobby() && Lobby()->GetOnlineSection()->TakesPartInInput(); }, "the lobby"))
            return false;
        Frames(30);
        if (!Tap(Lobby()->GetOnlineSection(), "the online section"))
            return false;
        Frames(30);
        if (!Tap(Lobby()->GetTab(_QNLobby::kFriends), "the friends tab") ||
            !WaitUntil([] { return FriendRow() != nullptr; }, "the friend's row"))
            return false;
        Frames(30);
        const char* transfer = LookupText("TransferMoney");
        if (!Tap(FriendRow(), "the friend's row") ||
            !WaitUntil([transfer] { return FindText(transfer) != nullptr; }, "the menu"))
            return false;
        Frames(20);
        if (!Tap(FindText(transfer), "TransferMoney") || !WaitUntil([] { return Window() != nullptr; }, "window 8"))
            return false;
        Frames(40);
        // The focus wait comes before typing because the text goes to the shared keyboard
        // controller, not to this box by name.
        if (!Tap(Window()->GetInput(), "the sum") ||
            !WaitUntil([] { return Window()->GetInput()->GetEditBox()->IsFocused(); }, "the keyboard"))
            return false;
        KeyboardController::sharedInstance()->typeText("500");
        Frames(20);
        if (!Tap(Window()->GetNextButton(), "Next") ||
            !WaitUntil([] { return FindButton(LookupText("Yes")) != nullptr; }, "the question"))
            return false;
        Frames(30);
        if (!Tap(FindButton(LookupText("Yes")), "Yes") ||
            !WaitUntil([] { return Window() == nullptr; }, "the answer 96 to close the window"))
            return false;
        Frames(30);

        Comment("the server confirms the move: congratulations, and Get confirms the request");
        // The 66 is the value to follow: "Get" must send it back as the whole body of 133. The
        // time is computed from the current clock, so it lies ahead whenever the test runs.
        _server.SendFrame(132, ++_sequence,
                          RecordBody().Int(1).Nested(0, RecordBody().Int(3).Long(CurrentTime() + 600).Long(66).Int(6).Nested(0, RecordBody())));
        const char* get = LookupText("Get");
        if (!WaitUntil([get] { return FindButton(get) != nullptr; }, "the congratulations"))
            return false;
        Frames(30);
        if (!Tap(FindButton(get), "Get") || !WaitUntil([] { return g_QNGUIManager->GetAlert() == nullptr; }, "the alert to go"))
            return false;
        // The alert can vanish before the server has read 133. AfterFrame runs in these frames and
        // records it; without them the check on 133 could find nothing.
        Frames(30);
        return true;
    }

    // Null when there is no alert and also when the alert is of another type, so a null result
    // does not mean that the screen is free of alerts.
    static _QNChest* Chest() { return dynamic_cast<_QNChest*>(g_QNGUIManager->GetAlert()); }
    static _QNLobby* Lobby()
    {
        _QNMenuScreen* menu = GetMenuScreen();
        return menu ? menu->GetLobby() : nullptr;
    }
    static _QNTransferMoney* Window()
    {
        return dynamic_cast<_QNTransferMoney*>(g_QNGUIManager->FindWindow(kWindowTransferMoney));
    }
    // Looks through the table's pool of cells. A cell without a parent is not in use and is
    // skipped, and the row is recognised by the friend's id in its tag. Null until the page, its
    // visible table and the row all exist.
    static _QNGUIComponent* FriendRow()
    {
        auto* page = Lobby() ? dynamic_cast<_QNFriendsLobbyPage*>(Lobby()->GetPage(_QNLobby::kFriends)) : nullptr;
        if (!page || !page->GetTable() || !page->GetTable()->_visible)
            return nullptr;
        for (_QNGUITableCell* cell : page->GetTable()->GetPool())
            if (cell->GetParent() && cell->GetSubviewCount() > 0 && cell->GetSubview(0)->_tag == kFriend)
                return cell->GetSubview(0);
        return nullptr;
    }

    // The server's side: the hello, the login as player 42 with friend 77 and 50,000 coins, pongs,
    // and the answers of this road's requests.
    void AfterFrame() override
    {
        _server.Poll(0);
        // Greets each connection once. The counter restarts with it: the greeting carries 0 and
        // the next sequenced frame 1.
        if (_server.Connections() > _greeted && _server.HasClient())
        {
            _greeted = _server.Connections();
            _sequence = 0;
            _server.SendFrame(1000, 0, RecordBody().String("S1"));
        }
        while (_server.PendingFrames() > 0)
        {
            // A frame is already pending, so the empty pump and zero timeout do not have to wait
            // for one.
            const Bytes frame = _server.NextFrame([] {}, 0);
            FrameReader reader(frame, false);
            const int32_t type = reader.Type();
            // Recorded before any answer, so types without a branch below, such as 184 and 133,
            // are kept too. The min keeps a frame shorter than 12 bytes from running past its end;
            // its body is then empty.
            _written.emplace_back(type, Bytes(frame.begin() + std::min<std::size_t>(frame.size(), 12), frame.end()));
            if (type == 1)
                _server.SendFrame(2, ++_sequence, Login());
            else if (type == 1010)
                _server.SendFrame(1011, 0, RecordBody().Byte(reader.Byte()).Int(0).Int(_sequence).Int(0));
            else if (type == 110)
                _server.SendFrame(111, ++_sequence,
                                  RecordBody().Int(1).Int(kFriend).String("Bob").String("").Byte(2).Bool(true).Int(0));
            else if (type == 1025)
            {
                _server.SendFrame(1026, ++_sequence, RecordBody());
                _answered = true;
            }
            else if (type == 95)
                _server.SendFrame(96, ++_sequence, RecordBody());
        }
    }

    static RecordBody Login() { return LoginWithOneFriend(kPlayer, kFriend, 50000); }

    FakeGameServer& _server;
    int _greeted = 0;
    // Last sequence number sent. Pongs report it in their body without advancing it.
    int32_t _sequence = 0;
    bool _answered = false;
};

TEST(RewardsRoad, TheMoveOfferAChestOpenedByMouseACoinTransferAndTheMovesConfirmation)
{
    // Declared before the road, which holds a reference to it, and needed first for its port.
    FakeGameServer game;
    const std::string home = FreshFolder("home");
    const std::string assets = LoopbackAssets(FreshFolder("assets"), game.Port());
    setenv("HOME", home.c_str(), 1);
    // Cleared so that values from the caller's shell cannot reach the game in place of the fresh
    // home.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    setenv("VELMORA_KEYCHAIN_DIR", (home + "/keychain").c_str(), 1);
    setenv("VELMORA_ASSET_DIR", assets.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    // Comes after the keychain folder is set and before the id is stored, so the id goes into this
    // run's folder.
    KeychainWrapper::Reset();
    StoreDeviceId(kDeviceId);

    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    AppDelegate app;
    RewardsRoad road(app, game);
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    options.seed = 7;
    options.driver = &road;
    options.device = "phone";
    options.scale = 1;
    EXPECT_EQ(app.Run(options, &_QNCoreRoot::Create), 0) << road.Failure();
    if (!road.Failure().empty())
        ADD_FAILURE() << "engine log:\n" << _QNLog::Instance().Dump();
    EXPECT_TRUE(road.Failure().empty()) << road.Failure();
    // The launcher captured the road, which dies with this test; it must not stay installed.
    SetLinkLauncher(nullptr);

    // Bodies of one type in order. Comparing whole vectors also fails on a frame sent twice.
    const auto sent = [&road](int32_t type) {
        std::vector<Bytes> bodies;
        for (const auto& [written, body] : road._written)
            if (written == type)
                bodies.push_back(body);
        return bodies;
    };
    EXPECT_EQ(sent(1025), std::vector<Bytes>{Bytes{}});
    EXPECT_EQ(road._opened, std::vector<std::string>{GetSiblingAppStoreLink()});
    // Little-endian 32-bit values: 2, then 3001 = 0x0BB9 as B9 0B 00 00, then -500 = 0xFFFFFE0C as
    // 0C FE FF FF. The two single bytes of 183 are not sent back.
    EXPECT_EQ(sent(184), (std::vector<Bytes>{{2, 0, 0, 0, 0xB9, 0x0B, 0, 0, 0x0C, 0xFE, 0xFF, 0xFF}}));
    // The friend's id, then the typed 500 = 0x01F4 as F4 01 00 00.
    EXPECT_EQ(sent(95), (std::vector<Bytes>{{kFriend, 0, 0, 0, 0xF4, 0x01, 0, 0}}));
    EXPECT_EQ(sent(133), (std::vector<Bytes>{{66, 0, 0, 0, 0, 0, 0, 0}}));
    // With an error code, remove_all reports a failed deletion there instead of throwing.
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::remove_all(assets, ignored);
    KeychainWrapper::Reset();
}

}  // namespace

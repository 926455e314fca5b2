/*
 * Drives the search window for nearby players through taps and frames, with a raw peer on the same
 * machine as the other device, and checks the list, the invitations and how a search ends. The
 * fixture points the program's beacons at the peer before the window opens, and the tests then
 * either feed the window directly or let the peer talk over its sockets. Whatever comes from a
 * socket needs the main loop to run as well as frames to pass, so those tests wait with a helper
 * that does both. The picture tests at the end reuse the fixture and compare one window in three
 * states on a phone and on a tablet.
 */
#include "../ShownTexts.h"
#include "RawNearbyPeer.h"
#include "TrainingScene.h"

#include "MainLoop.h"
#include "MultipeerConectivity.h"
#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNBluetoothGame.h"
#include "QNBluetoothTable.h"
#include "QNGUIButton.h"
#include "QNFormat.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUIVBox.h"
#include "QNGreenButton.h"
#include "QNMessageAlertObject.h"
#include "QNTableCallback.h"
#include "QNTrainTwoLobbyPage.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = RawNearbyPeer::Bytes;

// Counts the table's reloads (each asks for the sections once) and answers as the window does.
class CountingSource : public _QNTableCallback
{
public:
    // Keeps a plain pointer, so the window has to outlive the table's use of this source.
    explicit CountingSource(_QNBluetoothTable* window) : _window(window) {}
    std::int32_t GetSectionCount(_QNGUITable* t) override
    {
        // Counted here and not in the row or cell calls, which can come several times in one
        // reload.
        ++reloads;
        return _window->TableSections(t);
    }
    std::int32_t GetHeaderHeight(_QNGUITable* t, std::int32_t s) override { return _window->TableHeaderHeight(t, s); }
    _QNGUITableCell* GetHeaderView(_QNGUITable* t, std::int32_t s) override { return _window->TableHeader(t, s); }
    std::int32_t GetRowCount(_QNGUITable* t, std::int32_t s) override { return _window->TableRows(t, s); }
    std::int32_t GetRowHeight(_QNGUITable* t, std::int32_t s, std::int32_t r) override
    {
        return _window->TableRowHeight(t, s, r);
    }
    _QNGUITableCell* GetCell(_QNGUITable* t, std::int32_t s, std::int32_t r) override
    {
        return _window->TableCell(t, s, r);
    }
    int reloads = 0;

private:
    _QNBluetoothTable* _window;
};

class NearbySearch : public TrainingScene
{
public:
    explicit NearbySearch(bool tablet = false) : TrainingScene(tablet) {}

    // The environment has to be complete before a test opens the window. The peer is a member, so
    // its UDP port already exists when it is written into the beacon list.
    void SetUp() override
    {
        TrainingScene::SetUp();
        MainLoop::sharedInstance()->SetVirtualClock(true);
        setenv("VELMORA_NEARBY_NAME", "Ann", 1);
        setenv("VELMORA_NEARBY_PORT", "0", 1);
        setenv("VELMORA_NEARBY_BEACONS", ("127.0.0.1:" + std::to_string(peer.UdpPort())).c_str(), 1);
        _QNBluetoothTable::Register();
    }
    // The game goes first, while the connectivity and the main loop still exist, and the main loop
    // goes last. Disposing of both singletons and unsetting the variables keeps one test's name,
    // ports and peers out of the next.
    void TearDown() override
    {
        DestroyGame();
        TrainingScene::TearDown();
        MultipeerConectivity::dispose();
        MainLoop::dispose();
        for (const char* name : {"VELMORA_NEARBY_NAME", "VELMORA_NEARBY_PORT", "VELMORA_NEARBY_BEACONS"})
            unsetenv(name);
    }

    // The two-player page, scrolled to its end, and its "PlayerSearch" tapped.
    _QNBluetoothTable* OpenSearch()
    {
        // A failed cast or a missing button gives null, which the tests catch with ASSERT_NE
        // before they use the window.
        auto* page = dynamic_cast<_QNTrainTwoLobbyPage*>(OpenPage(_QNLobby::kTwoPlayers));
        if (page == nullptr || page->GetSearchButton() == nullptr)
            return nullptr;
        _QNGUIVBox* scroll = page->GetScroll();
        // The largest offset is the content height less the visible height: content of 900 in a
        // view of 600 scrolls to 300. The button has to be on screen, because the tap goes to its
        // position.
        scroll->SetContentOffset(0.0f, scroll->GetContentHeight() - scroll->GetHeight());
        Wait(0.5f);
        TapOn(page->GetSearchButton());
        Wait(1.0f);
        return dynamic_cast<_QNBluetoothTable*>(manager->FindWindow(kWindowBluetoothTable));
    }

    // The rows shown, top down: "1. B" for a peer, "searching" for the last row.
    static std::vector<std::string> Rows(_QNBluetoothTable* window)
    {
        // Each text is paired with its row number so that the pool's own order does not matter;
        // the sort below puts row 0 first.
        std::vector<std::pair<int, std::string>> rows;
        for (_QNGUITableCell* cell : window->GetTable()->GetPool())
        {
            if (!InUse(window, cell))
                continue;
            std::string text = "searching";
            if (cell->GetReuseId() != _QNBluetoothTable::kSearchingCell)
            {
                // Peer and connecting cells share a layout: subview 0 is the number, 1 the name,
                // and 2 the button that the connect test taps.
                const auto* number = static_cast<_QNGUITextBox*>(cell->GetSubview(0));
                const auto* name = static_cast<_QNGUITextBox*>(cell->GetSubview(1));
                text = std::string(number->GetText()) + " " + name->GetText();
                if (cell->GetReuseId() == _QNBluetoothTable::kConnectingCell)
                    text += " (connecting)";
            }
            rows.emplace_back(cell->GetRow(), text);
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> texts;
        for (const auto& row : rows)
            texts.push_back(row.second);
        return texts;
    }
    // A cell showing a row now: placed in the table at that row's index (spare cells keep theirs).
    static bool InUse(_QNBluetoothTable* window, const _QNGUITableCell* cell)
    {
        // The pool also holds spare cells that keep an old row number, so the row alone proves
        // nothing. The cell must also sit at that row's global index and be of the kind the row
        // calls for now; otherwise a peer that changed state could be read twice, from its old
        // cell and its new one.
        _QNGUITable* table = window->GetTable();
        return cell->_visible && cell->GetParent() != nullptr && !cell->IsHeader() && cell->GetRow() >= 0 &&
               cell->GetRow() < window->TableRows(table, 0) &&
               cell->GetIndex() == table->GetGlobalIndex(0, cell->GetRow()) &&
               cell->GetReuseId() == ExpectedKind(window, cell->GetRow());
    }
    static std::int32_t ExpectedKind(_QNBluetoothTable* window, int row)
    {
        // The searching row follows the peers: with two peers, rows 0 and 1 depend on their state
        // and row 2 is the searching one. Any state other than 0 counts as connecting.
        const auto& peers = window->GetPeers();
        if (row >= static_cast<int>(peers.size()))
            return _QNBluetoothTable::kSearchingCell;
        return peers[static_cast<size_t>(row)].state != 0 ? _QNBluetoothTable::kConnectingCell
                                                          : _QNBluetoothTable::kPeerCell;
    }
    static std::string Header(_QNBluetoothTable* window)
    {
        // Asks the window for the header anew, so the text follows the lookup set at the time of
        // the call.
        _QNGUITableCell* header = window->TableHeader(window->GetTable(), 0);
        return static_cast<_QNGUITextBox*>(header->FindSubviewByTag(1))->GetText();
    }
    static _QNGUITableCell* CellOfRow(_QNBluetoothTable* window, int row)
    {
        for (_QNGUITableCell* cell : window->GetTable()->GetPool())
            if (InUse(window, cell) && cell->GetRow() == row)
                return cell;
        return nullptr;
    }

    // Runs the main loop and one short frame in turn, for at most 2000 rounds, so a condition that
    // never comes true fails the test and does not hang it. The condition is asked once more at
    // the end, which also counts a change made by the last round.
    template <class Condition>
    bool Until(Condition done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            MainLoop::sharedInstance()->RunOnce(0.005);
            Frames(1, 0.001f);
        }
        return done();
    }

    static MultipeerConectivity& Link() { return *MultipeerConectivity::sharedInstance(); }

    RawNearbyPeer peer{"Bob"};
};

TEST_F(NearbySearch, ThePlayerReachesItFromTheTwoPlayerPageAndItSearches)
{
    _QNBluetoothTable* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Link().GetGameState(), MultipeerConectivity::kSearching);
    EXPECT_EQ(_QNBluetoothGame::GetSearchView(), window);
    // No peers: the header counts 0 and the searching row stands alone.
    SetTextLookup(&LookupEnglish);
    // A state for an unlisted name adds no row but still asks for a refresh, so the window is
    // redrawn with the English texts.
    window->SetPeerState("nobody", 0);
    Wait(0.1f);
    EXPECT_EQ(Header(window), "Players found: 0");
    EXPECT_EQ(Rows(window), std::vector<std::string>{"searching"});
    SetTextLookup(nullptr);

    // Closing the window as the player does stops the search.
    TapOn(window->GetBackButton());
    // The window is gone after this wait; from here on its pointer must not be used.
    Wait(1.0f);
    EXPECT_EQ(manager->FindWindow(kWindowBluetoothTable), nullptr);
    EXPECT_EQ(Link().GetGameState(), MultipeerConectivity::kIdle);
    EXPECT_EQ(_QNBluetoothGame::GetSearchView(), nullptr);
}

TEST_F(NearbySearch, PeersAreListedInTheOrderFoundAndReportsOfOneFrameReloadOnce)
{
    _QNBluetoothTable* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    auto* source = new CountingSource(window);
    // The counter takes the window's place as data source and passes each question on, so the rows
    // stay the window's own.
    window->GetTable()->SetDataSource(source);
    window->AddPeer("A");
    window->AddPeer("B");
    window->AddPeer("A");
    // The three reports have only marked the table for a refresh; the reload comes with the next
    // frames.
    EXPECT_EQ(source->reloads, 0);
    Wait(0.1f);
    EXPECT_EQ(source->reloads, 1);
    // Reporting A a second time moves it to the end and does not list it twice: A, then A B, then
    // B A.
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"1. B", "2. A", "searching"}));
    EXPECT_EQ(Header(window), "PlayersHaveBeenFound");  // the key stands for its text without tables
    SetTextLookup(&LookupEnglish);
    // State 0 is the one B already has; the call serves to bring the reload under the English
    // lookup.
    window->SetPeerState("B", 0);
    Wait(0.1f);
    EXPECT_EQ(Header(window), "Players found: 2");
    SetTextLookup(nullptr);

    // Removing a peer that is not listed reloads nothing; a state for one does all the same.
    const int before = source->reloads;
    window->RemovePeer("X");
    EXPECT_FALSE(window->IsRefreshPending());
    Wait(0.1f);
    EXPECT_EQ(source->reloads, before);
    window->SetPeerState("X", 1);
    EXPECT_TRUE(window->IsRefreshPending());
    // The state for X and this removal fall between the same two frames, so together they cost one
    // reload.
    window->RemovePeer("B");
    Wait(0.1f);
    EXPECT_EQ(source->reloads, before + 1);
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"1. A", "searching"}));

    // An absent name shows as the device without a name.
    window->AddPeer(nullptr);
    Wait(0.1f);
    EXPECT_EQ(Rows(window), (std::vector<std::string>{"1. A", "2. My Device", "searching"}));
}

TEST_F(NearbySearch, ConnectInvitesThePeerAndAConnectingCellIsNeverReusedForAnother)
{
    _QNBluetoothTable* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    // The fixture asked for port 0, so the port in use has to be read from the link.
    peer.Announce(Link().GetDiscoveryPort());
    // Two rows are the peer and the searching row.
    ASSERT_TRUE(Until([&] { return Rows(window).size() == 2; }));
    EXPECT_EQ(Rows(window)[0], "1. Bob");
    _QNGUITableCell* notConnected = CellOfRow(window, 0);
    ASSERT_NE(notConnected, nullptr);
    auto* button = dynamic_cast<_QNGUIButton*>(notConnected->GetSubview(2));
    ASSERT_NE(button, nullptr);
    TapOn(button);
    RawNearbyPeer::Id inviter{}, token{};
    std::string name;
    ASSERT_TRUE(peer.AcceptInvitation(inviter, token, name));
    // The name the peer receives is the one the fixture put into the environment.
    EXPECT_EQ(name, "Ann");
    Wait(0.1f);
    EXPECT_EQ(Rows(window)[0], "1. Bob (connecting)");
    _QNGUITableCell* connecting = CellOfRow(window, 0);
    // The two kinds have different reuse ids, so the row gets another cell and the old one goes
    // back to the pool.
    EXPECT_NE(connecting, notConnected);
    // Declined: back to "Connect", in a cell of its own kind.
    peer.Answer(false, token);
    ASSERT_TRUE(Until([&] { return Rows(window)[0] == "1. Bob"; }));
    EXPECT_NE(CellOfRow(window, 0), connecting);
    EXPECT_EQ(CellOfRow(window, 0)->GetReuseId(), _QNBluetoothTable::kPeerCell);
}

TEST_F(NearbySearch, AnInvitationAsksThePlayerAndCancelAnswersNo)
{
    _QNBluetoothTable* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    // Listed so that the count at the end can show that a refused invitation leaves the list as it
    // was. Bob connects without announcing himself and gets no row.
    window->AddPeer("Carl");
    ASSERT_TRUE(peer.Connect(Link().GetSessionPort()));
    ASSERT_TRUE(Until([&] { return manager->GetAlert() != nullptr; }));
    const _QNBaseAlertObject* model = manager->GetAlert()->GetModel();
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->GetTitle(), "AlertInvation");
    EXPECT_STREQ(static_cast<const _QNMessageAlertObject*>(model)->GetText(), "YouHaveInvitation");
    EXPECT_STREQ(model->GetLeftButtonText(), "Cancel");
    EXPECT_STREQ(model->GetRightButtonText(), "Yes");
    // Comparing the masked value with the whole mask demands all three bits; a plain test for
    // non-zero would pass with one of them.
    EXPECT_EQ(model->GetFlags() & 0x184u, 0x184u);  // unique, large, picture 1
    EXPECT_EQ(model->GetFlags() & 0x2u, 0u);
    Wait(1.0f);
    _QNGUIComponent* cancel = manager->GetAlert()->GetLeftButton();
    ASSERT_NE(cancel, nullptr);
    TapOn(cancel);
    Bytes answer;
    ASSERT_TRUE(peer.ReadFrame(answer));
    // The answer is read from the peer's socket, so this checks what was really sent and not just
    // the state of the link.
    EXPECT_EQ(answer[8], 0);  // not accepted
    Wait(0.1f);
    EXPECT_EQ(window->GetPeers().size(), 1u);
    EXPECT_FALSE(Link().IsConnected());
}

TEST_F(NearbySearch, TheBoardSwitchDestroysTheWindowAndTheSessionStays)
{
    _QNBluetoothTable* window = OpenSearch();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(peer.Connect(Link().GetSessionPort()));
    ASSERT_TRUE(Until([&] { return Link().HasPendingInvitation(); }));
    // Answers past the alert, since this test is about the session and not the dialog.
    _QNBluetoothGame::RespondToInvitation(true);
    ASSERT_TRUE(Until([&] { return Link().IsConnected(); }));
    // The screen switch clears every window without closing it.
    manager->DestroyWindow(kWindowAll);
    EXPECT_EQ(manager->FindWindow(kWindowBluetoothTable), nullptr);
    EXPECT_EQ(_QNBluetoothGame::GetSearchView(), nullptr);
    // Unlike the back button, which returns the link to idle, destroying the window must leave the
    // connection alone, because the game goes on over it.
    EXPECT_TRUE(Link().IsConnected());
    EXPECT_EQ(Link().GetGameState(), MultipeerConectivity::kPlaying);
}

// ---- pictures ----

class NearbyRender : public NearbySearch
{
public:
    // The device name becomes the ending of each picture's name, as in nearby_empty_phone, so the
    // two layouts have pictures of their own.
    explicit NearbyRender(bool tablet) : NearbySearch(tablet), _device(tablet ? "tablet" : "phone") {}

    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Training", name + "_" + _device, 8, 400);
        // A mismatch is reported first; whether the texts read well is checked only on a picture
        // that matches.
        if (!picture)
            return picture;
        return ReadsWell(*ui.gui, ui.host.Render());
    }

    // Returns void because the ASSERT macros leave the function with a bare return. The pictures
    // build on each other: the peers added for the second are still listed behind the invitation
    // in the third.
    void DrawAll()
    {
        SetTextLookup(&LookupEnglish);
        config._trainingVariant = 4;
        auto* page = dynamic_cast<_QNTrainTwoLobbyPage*>(OpenPage(_QNLobby::kTwoPlayers));
        ASSERT_NE(page, nullptr);
        _QNGUIVBox* scroll = page->GetScroll();
        scroll->SetContentOffset(0.0f, scroll->GetContentHeight() - scroll->GetHeight());
        Wait(0.5f);
        TapOn(page->GetSearchButton());
        Wait(1.5f);
        auto* window = dynamic_cast<_QNBluetoothTable*>(manager->FindWindow(kWindowBluetoothTable));
        ASSERT_NE(window, nullptr);
        // No peer has this name, so the list stays empty and is only refreshed.
        window->SetPeerState("-", 0);
        Wait(0.5f);
        EXPECT_TRUE(Shows("nearby_empty"));
        window->AddPeer("Kitchen tablet");
        window->AddPeer("Mia's laptop with a very long name that does not fit");
        // One peer is connecting and the other is not, so a single picture shows both kinds of
        // cell, and the long name shows how the text is fitted.
        window->SetPeerState("Kitchen tablet", 1);
        Wait(0.5f);
        EXPECT_TRUE(Shows("nearby_peers"));
        // Opens the alert without any peer connecting, which keeps network timing out of the
        // picture.
        window->ShowInvitation();
        Wait(1.5f);
        EXPECT_TRUE(Shows("nearby_invitation"));
        SetTextLookup(nullptr);
    }

private:
    std::string _device;
};

// TEST_F needs a fixture that can be built without arguments, so each device gets a class that
// fixes the flag.
class PhoneNearby : public NearbyRender
{
public:
    PhoneNearby() : NearbyRender(false) {}
};

class TabletNearby : public NearbyRender
{
public:
    TabletNearby() : NearbyRender(true) {}
};

TEST_F(PhoneNearby, SearchWindowAndInvitation)
{
    DrawAll();
}

TEST_F(TabletNearby, SearchWindowAndInvitation)
{
    DrawAll();
}

} // namespace

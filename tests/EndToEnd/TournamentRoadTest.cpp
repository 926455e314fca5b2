// Two players by mouse alone against the fake game room's tournament and weekly challenge: from
// the menu to the lobby's tournaments tab, both register (the fee confirmed), the room starts the
// tournament and pairs them, both rows offer "Play" and both taps bring the one-point match, played
// to its end; back in the lobby the row shows the tournament finished with its winner, and the
// row's information lists the game with its replay eye. Then both register for the weekly
// challenge on the quick game page, start a challenge game from the panel and play it; the lobby
// state and the standings after it move the balance and the wins bar.
//
// Each side is played in a process of its own (this test program run again as a writer); the
// scripts it writes name every wait by the state a player would wait for ("until").

#include "AppDelegate.h"
#include "BoardHands.h"
#include "FakeGameRoom.h"
#include "ImageCodec.h"
#include "QNBackButton.h"
#include "QNBaseWindow.h"
#include "QNBoardScreen.h"
#include "QNChallenge.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNDefaultAIPlayer.h"
#include "QNEventQueue.h"
#include "QNFinishNotification.h"
#include "QNGUIManager.h"
#include "QNGameRound.h"
#include "QNGameTime.h"
#include "QNLobby.h"
#include "QNMatch.h"
#include "QNMenuScreen.h"
#include "QNPlayButton.h"
#include "QNQuickLobbyPage.h"
#include "QNScreenFactory.h"
#include "QNTournament.h"
#include "QNTournamentLobbyItem.h"
#include "QNTournamentLobbyPage.h"
#include "QNWeeklyMatchPanel.h"
#include "RenderHost.h"
#include "ScriptWriter.h"
#include "TournamentDesk.h"
#include "TwoPrograms.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr uint32_t kSeed = 11;
const std::string kFolder = VELMORA_END_TO_END_DIR;
constexpr int32_t kA = 501;
constexpr int32_t kB = 502;
constexpr int32_t kTournamentMatch = 7101;
constexpr int32_t kWeeklyMatch = 7102;
constexpr int kScreenMenuKind = 0;
// The corner of a phone shot at scale 1 where the connection icon shows.
constexpr int kConnectionIconWidth = 60;
constexpr int kConnectionIconHeight = 60;

std::string ScriptOf(char side)
{
    return kFolder + "/tournament_" + side + ".script";
}

const std::vector<FakeGameRoom::Account>& Players()
{
    static const std::vector<FakeGameRoom::Account> players = {{kA, "Ann", 1, 3}, {kB, "Bob", 2, 4}};
    return players;
}

// The room with one-point quick games, and the desk that runs its tournament and challenge.
struct Room
{
    Room()
    {
        FakeGameRoom::Settings settings;
        settings.seed = 5;
        settings.accounts = Players();
        settings.offeredVariants = {1};
        settings.matchLength = 1;
        settings.foundDelayMs = 1500;
        settings.firstMatchId = kTournamentMatch;
        room = std::make_unique<FakeGameRoom>(settings);
        desk = std::make_unique<TournamentDesk>(*room, Players());
        room->takePacket = [this](int32_t account, int32_t type, const Bytes& body) {
            return desk->Take(account, type, body);
        };
    }

    std::unique_ptr<FakeGameRoom> room;
    std::unique_ptr<TournamentDesk> desk;
};

// Serves the room and its desk until both children ended (or the time ran out).
// `alsoEachTurn` (a window's xdotool player) ends the run when it fails.
std::pair<int, int> ServeUntilBothEnd(Room& served, Child& a, Child& b, int seconds,
                                      const std::function<bool()>& alsoEachTurn = nullptr)
{
    return ServeBoth(*served.room, a, b, seconds, [&] {
        served.desk->Poll();
        return !alsoEachTurn || alsoEachTurn();
    });
}

// One player's side, by mouse.
class TournamentSide : public ScriptWriter
{
public:
    TournamentSide(AppDelegate& app, char side) : ScriptWriter(app, kFolder + "/references"), _side(side) {}

private:
    std::string Name(const std::string& shot) const { return std::string("tournament_") + _side + "_" + shot; }

    bool Walk() override
    {
        return Tournament() && Weekly();
    }

    static _QNLobby* Lobby()
    {
        _QNMenuScreen* menu = GetMenuScreen();
        return menu != nullptr ? menu->GetLobby() : nullptr;
    }

    bool Tournament()
    {
        Comment("signed in from a fresh data folder; the play button, then the lobby's tournaments tab");
        if (!WaitScreen(kScreenMenuKind, 300) || !WaitReady("menu", 300))
            return false;
        Frames(30);
        if (!Tap(FindTop<_QNPlayButton>(), "the play button") || !WaitReady("button=Start_game", 120))
            return false;
        Frames(30);
        if (!Tap(Lobby() != nullptr ? Lobby()->GetTab(_QNLobby::kTournaments) : nullptr, "the tournaments tab"))
            return false;
        Comment("registering: the fee confirmed");
        if (!WaitReady("button=Register", 120))
            return false;
        Frames(30);
        if (!Tap(FindButton("Register"), "Register") || !WaitReady("button=Yes", 30))
            return false;
        Frames(30);
        if (!Tap(FindButton("Yes"), "Yes"))
            return false;
        Comment("both registered: the room starts the tournament and pairs them");
        if (!WaitReady("button=Play", 300))
            return false;
        Frames(30);
        if (!Shot(Name("play")) || !Tap(FindButton("Play"), "Play"))
            return false;
        Comment("both asked for their game: the board of the tournament's match, its start naming the round");
        if (!WaitReady("board@" + std::to_string(kTournamentMatch) + ":0", 300) ||
            !WaitReady("text=Tournament_round", 60) || !WaitReady("text=1/1", 10))
            return false;
        // Its caption is checked by the waits alone: what stands behind the opening window depends
        // on when the other program's record came, which no shot can hold still.
        if (!PlayUntilFinished())
            return false;
        Comment("back to the lobby: the tournament finished, its winner and reward");
        if (!TapBack() || !WaitScreen(kScreenMenuKind, 120) || !PastTheRatingAlert("text=Finished"))
            return false;
        if (FinishedRow() == nullptr)
            return Fail("\"Finished\" shows, but not on the tournament's row with its winner");
        Frames(30);
        if (!Shot(Name("finished")))
            return false;
        Comment("the row's information: the round's game with its replay eye");
        if (!Tap(FinishedRow()->GetRowButton(), "the tournament's row") ||
            !WaitReady("window=" + std::to_string(kWindowTournamentInfo), 60))
            return false;
        Frames(30);
        if (!Shot(Name("information")))
            return false;
        Key("escape");
        return WaitUntil([] { return g_QNGUIManager->FindWindow(kWindowTournamentInfo) == nullptr; }, "window 12 to go");
    }

    bool Weekly()
    {
        Comment("the quick game page: the weekly challenge, opened and registered for");
        Frames(30);
        if (!Tap(Lobby() != nullptr ? Lobby()->GetTab(_QNLobby::kQuick) : nullptr, "the quick game tab") ||
            !WaitReady("button=Continue", 120))
            return false;
        Frames(30);
        if (!Tap(FindButton("Continue"), "Continue") || !WaitReady("button=Take_part", 60))
            return false;
        Frames(30);
        if (!Tap(FindButton("Take part"), "Take part") || !WaitReady("button=Yes", 30))
            return false;
        Frames(30);
        if (!Tap(FindButton("Yes"), "Yes"))
            return false;
        Comment("registered: the panel's play area holds the start button of challenge games");
        if (!WaitUntil([] { return Panel() != nullptr && Panel()->GetPlayAreaOffset() > 0; }, "the play area", 60) ||
            !WaitReady("button=Start_game", 60))
            return false;
        Frames(30);
        // The registration's balance toast and count run their course before the shot.
        Frames(270);
        if (!Shot(Name("weekly")) || !Tap(FindButton("Start game"), "Start game"))
            return false;
        Comment("the challenge game's board, played to its end");
        if (!WaitReady("board@" + std::to_string(kWeeklyMatch) + ":0", 300) || !PlayUntilFinished())
            return false;
        Comment("back on the quick game page: the balance and the wins bar move");
        if (!TapBack() || !WaitScreen(kScreenMenuKind, 120) || !PastTheRatingAlert("button=Start_game"))
            return false;
        // The balance's toast and count and the bar's growth run their course before the shot.
        Frames(300);
        return Shot(Name("after"));
    }

    // A match won may bring the rating alert over the lobby a few frames after it shows (queued
    // alerts wait for the switch to end): the player lets it come and cancels it, then waits for
    // what he came back for.
    bool PastTheRatingAlert(const std::string& state)
    {
        Frames(60);
        if (!WaitUntil([this, &state] { return Ready(state) || Ready("button=Cancel"); }, "the lobby", 120))
            return false;
        if (Ready("button=Cancel") && !TapWhenOpen("Cancel"))
            return false;
        return WaitReady(state, 120);
    }

    // The tournament's row once it shows the tournament finished with its winner and reward.
    static _QNTournamentLobbyItem* FinishedRow()
    {
        return FindTop<_QNTournamentLobbyItem>([](_QNTournamentLobbyItem* item) {
            const _QNTournament* record = item->GetTournament();
            return record != nullptr && record->IsFinished() && record->GetWinnerId() >= 1 &&
                   item->GetCountdownText()->GetText() != nullptr &&
                   std::string(item->GetCountdownText()->GetText()) == "Finished";
        });
    }

    static _QNWeeklyMatchPanel* Panel()
    {
        _QNLobby* lobby = Lobby();
        auto* page = lobby != nullptr ? dynamic_cast<_QNQuickLobbyPage*>(lobby->GetPage(_QNLobby::kQuick)) : nullptr;
        return page != nullptr ? page->GetWeeklyPanel() : nullptr;
    }

    // The player's side of a one-point match until its result is up: throws, moves by dragging the
    // first legal sequence's checkers, and ends the turns.
    bool PlayUntilFinished()
    {
        constexpr int kMostFrames = 60 * 60 * 30;
        for (int frame = 0; frame < kMostFrames; ++frame) {
            if (!Failure().empty())
                return false;
            const _QNMatch* match = GetCurrentMatch();
            if (match != nullptr && match->_finished && Ready("back"))
                return WaitReady("back", 300);
            _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
            _QNBoard* board = screen != nullptr ? screen->GetBoard() : nullptr;
            _QNGameRound* round = match != nullptr ? match->GetRound() : nullptr;
            // Every ten seconds of game time, where the match stands: a writer that waits in vain says why.
            if (frame % 600 == 599)
            {
                std::string captions;
                Visit([&captions](_QNGUIComponent* component) {
                    auto* button = dynamic_cast<_QNGUIButton*>(component);
                    const _QNGUITextBox* text = button != nullptr ? button->GetCaptionLayer() : nullptr;
                    if (text != nullptr && text->GetText() != nullptr)
                        captions += std::string(" \"") + text->GetText() + "\"";
                });
                std::fprintf(stderr, "frame %d: match %d finished %d round %d state %d; throw %d move %d endturn %d back %d;%s\n",
                             frame, match != nullptr ? int(match->GetMatchId()) : 0, match != nullptr && match->_finished,
                             round != nullptr, round != nullptr ? round->GetState() : -1, Ready("throw"), Ready("move"),
                             Ready("endturn"), Ready("back"), captions.c_str());
                if (match != nullptr && round != nullptr && screen != nullptr)
                    std::fprintf(stderr, "  clock %.1f start %d pending %zu ready %zu side %d step %d canthrow %d local %d view %d\n",
                                 g_QNGameTime != nullptr ? g_QNGameTime->clock : -1.0f,
                                 screen->GetStartNotification() != nullptr, match->GetEventQueue().GetPending().size(),
                                 match->GetEventQueue().GetReady().size(), round->GetSideToMove(),
                                 int(round->GetTurnStep()), round->CanRequestThrow(0), match->_localSide, match->_viewOnly);
            }
            if (board == nullptr || round == nullptr || !Act(*board, *round))
            {
                Frames(1);
                if (match != nullptr && match->GetEventQueue().GetPending().empty())
                    KeepToRealTime();
            }
        }
        return Fail("the match did not end within half an hour of game time");
    }

    // Each program plays on its own game clock, and the room dates an event by its sender's clock.
    // A side idling faster than real time runs its clock ahead, and the other side then holds each
    // of its events until its own clock gets there (up to 30 s each time, for the rest of the
    // match). So frames spent waiting for the other program keep to real time, while frames with
    // events to catch up on run at once.
    void KeepToRealTime()
    {
        const auto now = std::chrono::steady_clock::now();
        _tick = std::max(_tick + std::chrono::microseconds(16667), now);
        std::this_thread::sleep_until(_tick);
    }

    // Each state holds here already; the bound written is the replay's, which waits on the other
    // program and its events held by the room's dating: generous, so that only a stuck run ends.
    bool Act(_QNBoard& board, _QNGameRound& round)
    {
        if (Ready("throw"))
            return WaitReady("throw", 300) && Tap(board.GetThrowButton(0), "the throw button");
        if (Ready("endturn"))
            return WaitReady("endturn", 300) && Tap(board.GetEndTurnButton(), "the end-turn button");
        if (!Ready("move"))
            return false;
        if (!WaitReady("move", 300))
            return false;
        // Sensible moves keep the game short: the Apprentice's choice, else the first legal one.
        _chooser.SetAILevel(1);
        const _QNMoveList chosen = _chooser.ChooseMove(round.GetTurnStart(), round.GetLegalEnds()).GetMoves();
        const std::vector<_QNMove>& made = round.GetMovesMade();
        const _QNMove* next = static_cast<size_t>(chosen.Size()) > made.size() ? &chosen[static_cast<int>(made.size())]
                                                                               : hands::NextMove(round);
        if (next == nullptr)
            return Fail("no move to make");
        const int variant = GetCurrentMatch()->_variant;
        _QNBoardChip* checker = hands::TopChecker(board, BoardPointForSide(next->from, 0, variant));
        if (checker == nullptr)
            return Fail("no checker to move");
        float x = 0, y = 0, tx = 0, ty = 0;
        Centre(checker, x, y);
        hands::Spot(board, BoardPointForSide(next->to, 0, variant), tx, ty);
        Drag(x, y, tx, ty, 10);
        Frames(2);
        return true;
    }

    bool Ready(const std::string& state) { return Host().IsReady(state); }

    // The result's way back to the lobby.
    bool TapBack()
    {
        _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
        _QNFinishGameNotification* finish = screen != nullptr ? screen->GetFinishNotification() : nullptr;
        return Tap(finish != nullptr ? finish->GetBackButton() : nullptr, "back");
    }

    char _side;
    std::chrono::steady_clock::time_point _tick;
    _QNDefaultAIPlayer _chooser;
};

// Run as a child of the writer test: plays one side in this process and writes its script.
TEST(TournamentRoad, WriterPlaysOneSide)
{
    const char* side = std::getenv("VELMORA_TOURNAMENT_SIDE");
    if (side == nullptr || (side[0] != 'a' && side[0] != 'b'))
        GTEST_SKIP() << "run by TournamentRoad.WrittenByPlayingBothSides";
    AppDelegate app;
    TournamentSide player(app, side[0]);
    PlayOneSide(app, player, kSeed, ScriptOf(side[0]),
                std::string("# Written by test_end_to_end_tournament with VELMORA_UPDATE_REFERENCES=1 (seed ") +
                    std::to_string(kSeed) + ", side " + side[0] + "): do not edit by hand.");
}

// What the room saw, byte for byte: both registrations and game requests for tournament 42, the
// tournament's match finished with a winner, both weekly registrations for variant 1 and a
// challenge game counted.
void ExpectTheStory(const Room& served)
{
    const FakeGameRoom& room = *served.room;
    const TournamentDesk& desk = *served.desk;
    SCOPED_TRACE([&room] {
        std::string log = "the room's log:";
        for (const std::string& line : room.Log())
            log += "\n  " + line;
        return log;
    }());
    for (int32_t account : {kA, kB}) {
        SCOPED_TRACE(account);
        EXPECT_EQ(room.ReceivedOfType(account, 100), (std::vector<Bytes>{{42, 0, 0, 0}}));
        EXPECT_EQ(room.ReceivedOfType(account, 102), (std::vector<Bytes>{{42, 0, 0, 0}}));
        EXPECT_EQ(room.ReceivedOfType(account, 190), (std::vector<Bytes>{{1}}));
        EXPECT_GE(room.Count(account, 104), 1u);
        EXPECT_TRUE(desk.InChallenge(account));
    }
    EXPECT_TRUE(desk.Finished());
    EXPECT_EQ(desk.TournamentMatch(), kTournamentMatch);
    EXPECT_TRUE(desk.Winner() == kA || desk.Winner() == kB);
    EXPECT_EQ(desk.WeeklyGamesEnded(), 1);
    EXPECT_EQ(desk.Balance(kA) + desk.Balance(kB), 200) << "the stake moved from the loser to the winner";
}

TEST(TournamentRoad, WrittenByPlayingBothSides)
{
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (!update || std::string(update) != "1")
        GTEST_SKIP() << "writes the scripts and their references with VELMORA_UPDATE_REFERENCES=1";
    Room served;
    const std::string work = FreshFolder("tournament_writers");
    const std::string assets = AssetsFor(*served.room, work + "/assets");
    Child a;
    Child b;
    const auto start = [&](Child& child, char side) {
        return StartWriter(child, "TournamentRoad.WriterPlaysOneSide", "VELMORA_TOURNAMENT_SIDE", side, work, assets);
    };
    ASSERT_TRUE(StartAThenB(*served.room, kA, a, b, start, work + "/writer_a.txt"));
    const auto [first, second] = ServeUntilBothEnd(served, a, b, 3000);
    EXPECT_EQ(first, 0) << Contents(work + "/writer_a.txt");
    EXPECT_EQ(second, 0) << Contents(work + "/writer_b.txt");
    ExpectTheStory(served);
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

// Starts one side's program on its script (StartScriptedSide).
bool StartProgram(Child& child, char side, const std::string& work, const std::string& assets,
                  const std::string& display = "", int announced = -1)
{
    return StartScriptedSide(child, VELMORA_PROGRAM, kSeed, side, ScriptOf(side), work, assets, display, announced);
}

// Each side's shots in `work` against the references.
void ExpectTheShots(const std::string& work, char side)
{
    for (const std::string& shot : ShotsOf(Contents(ScriptOf(side)))) {
        SCOPED_TRACE(shot);
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(ImageCodec::ReadPngStraight(work + "/home_" + side + "/" + shot + ".png", width, height, rgba));
        // The connection icon in the top right corner shows the ping in real time: that corner is
        // the reference's.
        int referenceWidth = 0, referenceHeight = 0;
        std::vector<std::uint8_t> reference;
        ASSERT_TRUE(ImageCodec::ReadPngStraight(kFolder + "/references/" + shot + ".png", referenceWidth, referenceHeight,
                                                reference));
        ASSERT_EQ(std::make_pair(width, height), std::make_pair(referenceWidth, referenceHeight));
        for (int y = 0; y < kConnectionIconHeight && y < height; ++y)
            for (int x = std::max(0, width - kConnectionIconWidth); x < width; ++x)
                std::copy_n(&reference[(static_cast<size_t>(y) * width + x) * 4], 4, &rgba[(static_cast<size_t>(y) * width + x) * 4]);
        // The menu's sparkles and the start button's glint follow frame counts, which the waits for
        // the other program shift.
        EXPECT_TRUE(MatchesReference(rgba, width, height, "EndToEnd", shot, 3, width * height / 50));
    }
}

// The scripts played again by two headless programs against a fresh room and desk: the same story,
// and each side's shots against the references.
TEST(TournamentRoad, TwoProgramsPlayTheScriptsAgainstEachOther)
{
    Room served;
    const std::string work = FreshFolder("tournament_programs");
    const std::string assets = AssetsFor(*served.room, work + "/assets");
    Child a;
    Child b;
    const auto start = [&](Child& child, char side) { return StartProgram(child, side, work, assets); };
    ASSERT_TRUE(StartAThenB(*served.room, kA, a, b, start, work + "/home_a/out.txt"));
    const auto [first, second] = ServeUntilBothEnd(served, a, b, 3000);
    EXPECT_EQ(first, 0) << Contents(work + "/home_a/out.txt");
    EXPECT_EQ(second, 0) << Contents(work + "/home_b/out.txt");
    ExpectTheStory(served);
    if (first != 0 || second != 0)
        return;
    for (char side : {'a', 'b'})
        ExpectTheShots(work, side);
    // A failed run's folder stays for its shots and outputs.
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

// The same story with A in a window under a virtual X server: A's program plays its script's sync
// points itself and announces each press, move, release and key, which xdotool then plays on the
// display; B runs headless.
TEST(TournamentRoad, AWindowPlayedByXdotoolAgainstAHeadlessB)
{
    ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
    Room served;
    const std::string work = FreshFolder("tournament_window");
    const std::string assets = AssetsFor(*served.room, work + "/assets");
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(work)) << "Xvfb did not start: " << Contents(work + "/xvfb.txt");
    int announced[2];
    ASSERT_EQ(pipe(announced), 0);
    Child a;
    Child b;
    ASSERT_TRUE(StartProgram(a, 'a', work, assets, display.Name(), announced[1]));
    close(announced[1]);
    XdotoolPlayer player(announced[0], display.Name());
    const auto played = [&player] { return player(); };
    ASSERT_TRUE(served.room->WaitFor([&] { return served.room->SignedIn(kA); }, played, 300000))
        << Contents(work + "/home_a/err.txt");
    ASSERT_TRUE(StartProgram(b, 'b', work, assets));
    const auto [first, second] = ServeUntilBothEnd(served, a, b, 3000, played);
    close(announced[0]);
    EXPECT_TRUE(player.Failure().empty()) << player.Failure();
    EXPECT_EQ(first, 0) << player.Output() << Contents(work + "/home_a/err.txt");
    EXPECT_EQ(second, 0) << Contents(work + "/home_b/out.txt");
    ExpectTheStory(served);
    if (first != 0 || second != 0)
        return;
    // The window's own shots go at the pace of real time: they are there; B's match the references.
    for (const std::string& shot : ShotsOf(Contents(ScriptOf('a'))))
        EXPECT_TRUE(std::filesystem::is_regular_file(work + "/home_a/" + shot + ".png")) << shot;
    ExpectTheShots(work, 'b');
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

} // namespace

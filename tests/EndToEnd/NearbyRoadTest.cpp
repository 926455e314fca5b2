// Two whole programs on one machine play a nearby match, by mouse alone: each skips the sign-in,
// goes to the lobby's two-player page and opens the player search ("Nearby player"); A, having
// chosen a one-point match, taps "Connect" on B's row, B answers the invitation "Yes", and both
// boards open in mode 2 with A's variant and length. The match is played to its end by drags of
// legal moves, and each side's finish notification names the same winner.
//
// Each program's nearby link beacons to the other's discovery port on loopback (ports of their own,
// picked free at the start). The scripts and their reference shots are written by playing each side
// in a process of its own (this test program run again as a writer, VELMORA_UPDATE_REFERENCES=1);
// every run then plays both scripts with two real programs at once. Their turns reach each other
// at a pace of their own, so every tap waits for the state a player would wait for.

#include "AppDelegate.h"
#include "BoardHands.h"
#include "ImageCodec.h"
#include "QNGUIManager.h"
#include "QNGame.h"
#include "QNBackButton.h"
#include "QNBaseGameEvent.h"
#include "QNDefaultAIPlayer.h"
#include "QNGameEventKind.h"
#include "QNGreenButton.h"
#include "QNLobby.h"
#include "QNNetworkPacket.h"
#include "QNPlayButton.h"
#include "QNStatisticsStore.h"
#include "QNTrainTwoLobbyPage.h"
#include "QNUserTracker.h"
#include "RenderHost.h"
#include "TrainingRoad.h"
#include "TwoPrograms.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kSeed = 7;
const std::string kFolder = VELMORA_END_TO_END_DIR;
constexpr int kShotPixels = 569 * 320;

std::string ScriptOf(char side)
{
    return kFolder + "/nearby_" + side + ".script";
}

// A UDP port free on loopback now; the program binds it a moment later.
uint16_t FreeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("no free UDP port");
    close(fd);
    return ntohs(address.sin_port);
}

// Both programs until they ended or the time ran out: their exit statuses. `alsoEachTurn` (when
// given) runs between the polls; its false ends the run as a failed program would.
std::pair<int, int> WaitForBoth(Child& a, Child& b, int seconds, const std::function<bool()>& alsoEachTurn = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int first = -1, second = -1;
    // One that failed leaves the other waiting for it: the run ends there.
    while (std::chrono::steady_clock::now() < end && (first < 0 || second < 0) && first <= 0 && second <= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (alsoEachTurn && !alsoEachTurn())
            break;
        first = a.Poll();
        second = b.Poll();
    }
    return {first, second};
}

// The two homes and the link's ports, for the writers and the programs alike.
struct Pair
{
    explicit Pair(const std::string& name)
    {
        std::string pattern = ::testing::TempDir() + "/velmora_nearby_" + name + "_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder: " + pattern);
        work = pattern;
        assets = AssetsWithoutServer(work + "/assets");
        for (char side : {'a', 'b'}) {
            std::filesystem::create_directories(Home(side));
            ports[side] = FreeUdpPort();
        }
    }
    std::string Home(char side) const { return work + "/home_" + side; }
    // The side's link: its name, its discovery port and the other's, where its beacons go.
    std::vector<std::string> Link(char side) const
    {
        const char other = side == 'a' ? 'b' : 'a';
        return {std::string("VELMORA_NEARBY_NAME=") + (side == 'a' ? "Ann" : "Bob"),
                "VELMORA_NEARBY_PORT=" + std::to_string(ports.at(side)),
                "VELMORA_NEARBY_BEACONS=127.0.0.1:" + std::to_string(ports.at(other))};
    }
    // A program's: its own home, no other data folders, no sound, and its link.
    std::vector<std::string> Environment(char side) const
    {
        std::vector<std::string> environment = {"HOME=" + Home(side), "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                                "VELMORA_DATA_DIR=", "VELMORA_CACHE_DIR=", "ALSOFT_DRIVERS=null",
                                                "VELMORA_ASSET_DIR=" + assets};
        const std::vector<std::string> link = Link(side);
        environment.insert(environment.end(), link.begin(), link.end());
        return environment;
    }
    // Where a side's program writes what it says.
    std::string Output(char side) const { return Home(side) + "/out.txt"; }
    // Where a side's writer does.
    std::string WriterOutput(char side) const { return work + "/writer_" + side + ".txt"; }
    // This test program run again as the side's writer.
    bool StartWriter(Child& child, char side, bool killed) const
    {
        std::vector<std::string> more = Link(side);
        if (killed)
            more.push_back("VELMORA_NEARBY_KILLED=1");
        return ::StartWriter(child, "NearbyRoad.WriterPlaysOneSide", "VELMORA_NEARBY_SIDE", side, work, assets, more);
    }
    // The program playing the script.
    bool StartProgram(Child& child, char side, const std::string& script) const
    {
        return child.Start({VELMORA_PROGRAM, "--device", "phone", "--scale", "1", "--headless", "--seed",
                            std::to_string(kSeed), "--script", script},
                           Environment(side), Home(side), Output(side));
    }
    // The program in a window on the display: it announces each input on `announced` for xdotool.
    bool StartWindow(Child& child, char side, const std::string& script, const std::string& display, int announced) const
    {
        std::vector<std::string> environment = Environment(side);
        environment.insert(environment.end(), {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"});
        return child.Start({VELMORA_PROGRAM, "--device", "phone", "--scale", "1", "--seed", std::to_string(kSeed),
                            "--script", script},
                           environment, Home(side), Home(side) + "/err.txt", announced);
    }

    std::string work;
    // The packs without a game server: nearby play needs none.
    std::string assets;
    std::map<char, uint16_t> ports;
};

// One side of the story, played in this process by mouse. A invites, B accepts.
// The stories: the whole match and then a second meeting; or a five-point match until A's opening
// throw of its second round, when the test kills B.
enum class Story { kWhole, kKilled };

// A's shot in the middle of the killed story's second round: the test kills B once it is there.
const std::string kMidmatchShot = "nearby_killed_a_midmatch";

std::string ScriptOf(char side, Story story)
{
    return story == Story::kKilled ? kFolder + "/nearby_killed_" + side + ".script" : ScriptOf(side);
}

class NearbySide : public TrainingRoad
{
public:
    NearbySide(AppDelegate& app, char side, Story story, std::string report)
        : TrainingRoad(app, kFolder + "/references"), _side(side), _story(story), _report(std::move(report))
    {
    }

    // B of the killed story ended its walk itself, once A's shot was there: its script stops there.
    bool StoppedForTheKill() const { return _stoppedForTheKill; }

private:
    std::string Name(const std::string& shot) const
    {
        return std::string(_story == Story::kKilled ? "nearby_killed_" : "nearby_") + _side + "_" + shot;
    }

    bool Walk() override
    {
        if (TheStory())
            return true;
        Host().Screenshot("failure.png");  // beside the writer's output, for a look
        return false;
    }

    bool TheStory()
    {
        Comment("a fresh data folder: the sign-in panel comes over the menu, and the player skips it");
        if (!WaitScreen(kScreenMenu, 300) ||
            !WaitUntil([] { return g_QNGUIManager->IsAuthorizationShown(); }, "the sign-in panel", 120))
            return false;
        Frames(60);
        if (!Tap(FindButton("Skip log-in"), "Skip log-in") || !WaitReady("menu", 120))
            return false;
        Frames(30);
        if (!Tap(FindTop<_QNPlayButton>(), "the play button"))
            return false;

        Comment("the lobby's training section, its two-player page");
        if (!WaitUntil([] { return MenuState() == _QNMenuScreen::kLobby; }, "the lobby"))
            return false;
        Frames(60);
        if (!OpenTheTwoPlayerPage())
            return false;
        Frames(60);
        _QNTrainTwoLobbyPage* page = FindTop<_QNTrainTwoLobbyPage>();
        // A hosts: its one-point match is the one both play; the killed story's has five points, so
        // that it has a second round.
        if (_side == 'a' && !Choose(page, page->GetLengthBox(_story == Story::kKilled ? 2 : 0), true))
            return false;
        if (!Meet(page, ""))
            return false;
        const _QNMatch* match = GetCurrentMatch();
        if (match == nullptr)
            return Fail("no match on the board");
        std::ofstream report(_report);
        report << "mode " << g_QNGame->GetMode() << "\nvariant " << match->_variant << "\nlength " << match->_matchLength
               << "\nlocal " << match->_localSide << "\n";
        if (!PlayUntilFinished())
            return false;
        if (_stoppedForTheKill)
            return true;
        // The winner's crown comes in after about two seconds.
        Frames(180);
        if (!Shot(Name("finish")))
            return false;
        report << "winner " << match->_winner << "\nreason " << match->_finishReason << "\n";
        if (_story == Story::kKilled)
            return true;

        Comment("leaving the board closes the game and stops the link; a new search meets again");
        _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
        if (!Tap(screen->GetFinishNotification()->GetBackButton(), "back") || !WaitScreen(kScreenMenu, 120) ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kLobby; }, "the lobby"))
            return false;
        // The first match finished brings the rating alert over the lobby a few frames after it shows
        // (queued alerts wait for the switch to end): the player lets it come, then cancels it.
        Frames(60);
        if (!WaitUntil([this] { return Ready("text=Training") || Ready("button=Cancel"); }, "the lobby", 120))
            return false;
        if (Ready("button=Cancel") && !TapWhenOpen("Cancel"))
            return false;
        Frames(30);
        // The lobby comes back on a page of its own choice: the player opens the two-player page again.
        if (!OpenTheTwoPlayerPage())
            return false;
        Frames(60);
        if (!Meet(FindTop<_QNTrainTwoLobbyPage>(), "again_"))
            return false;
        Frames(60);
        report << "again " << (GetCurrentMatch() != nullptr && !GetCurrentMatch()->_finished ? g_QNGame->GetMode() : -1)
               << "\n";
        return Shot(Name("again"));
    }

    // The killed story repeats the whole one's search: it takes no pictures of it.
    bool ShotOfTheWholeStory(const std::string& shot) { return _story == Story::kKilled || Shot(Name(shot)); }

    // The lobby's training section, then its two-player tab, until the page's search button stands
    // and takes taps (the page fades in).
    bool OpenTheTwoPlayerPage()
    {
        if (!Tap(FindText("Training"), "the training section"))
            return false;
        Frames(60);
        _QNLobby* lobby = GetMenuScreen()->GetLobby();
        return Tap(lobby->GetTab(_QNLobby::kTwoPlayers), "the two-player tab") &&
               WaitUntil([] { return SearchInReach(); }, "the two-player page's search button");
    }

    static bool SearchInReach()
    {
        const _QNTrainTwoLobbyPage* page = FindTop<_QNTrainTwoLobbyPage>();
        return page != nullptr && page->GetSearchButton()->_visible && page->GetSearchButton()->_enabled;
    }

    // From the two-player page to the board of a nearby match: the search, A's "Connect", B's "Yes".
    bool Meet(_QNTrainTwoLobbyPage* page, const std::string& shot)
    {
        if (!ScrollToEnd(page))
            return false;
        if (!Tap(page->GetSearchButton(), "Nearby player"))
            return false;

        if (_side == 'a') {
            Comment("the search lists B: connect");
            if (!WaitReady("button=Connect", 300))
                return false;
            Frames(30);
            if (!ShotOfTheWholeStory(shot + "search") || !Tap(FindButton("Connect"), "Connect"))
                return false;
        } else {
            Comment("A's invitation: yes, after a while");
            if (!WaitReady("button=Yes", 300))
                return false;
            // The side that waited longer from its invitation or its answer to the connection hosts,
            // each counting from the whole second before. B's count is about a second at most, as its
            // answer connects at once; A's covers B's thought, five seconds of B's clock. Both wait
            // at the pace of real time, A for the board below, so A's clock passes as much unless A
            // is starved five times as hard as B, and the thought stays far inside A's 30 s for an
            // answer. So A hosts in every run, as in the writers'.
            WaitSeconds(5);
            Frames(30);
            if (!ShotOfTheWholeStory(shot + "invitation") || !Tap(FindButton("Yes"), "Yes"))
                return false;
        }
        // A waits for the board through B's thought, at the pace of real time as every wait on the
        // other program is: a screen sync runs its frames unpaced, and on a loaded machine A's slow
        // drawn frames then counted under a second of that thought, which gave B the set-up.
        Comment("both boards");
        return WaitReady("board", 300);
    }

    // The search button stands last on the page: one long drag up the page's left margin, held
    // still before the release so the page rests.
    bool ScrollToEnd(_QNTrainTwoLobbyPage* page)
    {
        float x = 0, y = 0;
        Centre(page->GetSearchButton(), x, y);
        if (page->GetSearchButton()->TakesPartInInput() && y <= _QNGUIComponent::ScreenHeight() - 8.0f)
            return true;  // the page came back where it was left
        const float px = page->GetScroll()->GetBounds()[0] + 4.0f;
        Drag(px, 260.0f, px, 40.0f, 30, 30);
        Frames(30);
        Centre(page->GetSearchButton(), x, y);
        if (!page->GetSearchButton()->TakesPartInInput() || y > _QNGUIComponent::ScreenHeight() - 8.0f)
            return Fail("the search button is out of reach");
        return true;
    }

    bool PlayUntilFinished()
    {
        constexpr int kMostFrames = 60 * 60 * 60;
        for (int frame = 0; frame < kMostFrames; ++frame) {
            if (!Failure().empty())
                return false;
            const _QNMatch* match = GetCurrentMatch();
            if (match != nullptr && match->_finished && Ready("back"))
                return WaitReady("back", 300);
            if (_story == Story::kKilled && _side == 'b' && MidmatchShotTaken()) {
                _stoppedForTheKill = true;
                return true;
            }
            if (!Step()) {
                // Waiting for the other device goes at its pace, as the script's waits do: a clock
                // that raced ahead would date this side's events far into the other's future. Its
                // events dated ahead of this clock are caught up with at once.
                Host().Frame();
                if (match == nullptr || match->GetEventQueue().GetPending().empty())
                    Host().Pause();
            }
        }
        return Fail("the match did not end within an hour of game time");
    }

    // The other device's opening die of the round going on has been applied here.
    static bool OtherOpeningDieApplied(const _QNMatch& match)
    {
        const _QNEventQueue& queue = match.GetEventQueue();
        const size_t applied = queue.GetHistory().size() - queue.GetPending().size() - queue.GetReady().size();
        for (size_t i = applied; i-- > 0;) {
            const _QNBaseGameEvent& event = *queue.GetHistory()[i];
            if (event._kind == _QNGameEventKind::Start)
                return false;
            if (event._kind == _QNGameEventKind::Throwing && event._side == 1)
                return true;
        }
        return false;
    }

    // One thing the player would do now; false when there is nothing to do this frame.
    bool Step()
    {
        _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
        _QNBoard* board = screen != nullptr ? screen->GetBoard() : nullptr;
        _QNMatch* match = GetCurrentMatch();
        _QNGameRound* round = match != nullptr ? match->GetRound() : nullptr;
        if (board == nullptr || round == nullptr)
            return false;
        if (Ready("throw")) {
            // The second round's opening throw: what follows it depends on the dice.
            const bool secondRound = match->_scores[0] + match->_scores[1] > 0;
            if (_story == Story::kKilled && _side == 'a' && secondRound && ++_throws == 1) {
                // The test kills B once this shot is there; the match then ends for B's leaving. The
                // shot waits for B's opening die, which then lands, so that it is never caught in
                // flight at a moment that depends on when it came.
                if (!WaitUntil([match] { return OtherOpeningDieApplied(*match); }, "the other device's opening die", 300))
                    return false;
                return Act("throw", [this] {
                    Frames(120);
                    return Shot(Name("midmatch")) && WaitReady("back", 300);
                });
            }
            return Act("throw", [this, board] { return Tap(board->GetThrowButton(0), "the throw button"); });
        }
        if (Ready("endturn"))
            return Act("endturn", [this, board] { return Tap(board->GetEndTurnButton(), "the end-turn button"); });
        if (Ready("move"))
            return Act("move", [this, board, round] { return DragNext(*board, *round); });
        return false;
    }

    // The next move of the Apprentice's choice for this turn: a match of first legal moves can hit
    // back and forth for a long time.
    bool DragNext(const _QNBoard& board, const _QNGameRound& round)
    {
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
        float x = 0, y = 0;
        Centre(checker, x, y);
        float tx = 0, ty = 0;
        hands::Spot(board, BoardPointForSide(next->to, 0, variant), tx, ty);
        ScriptWriter::Drag(x, y, tx, ty, 10);
        Frames(2);
        return true;
    }

    // Syncs on the state with the match's events applied so far, then acts at once.
    bool Act(const std::string& state, const std::function<bool()>& action)
    {
        const _QNMatch* match = GetCurrentMatch();
        std::string mark;
        if (match != nullptr) {
            const _QNEventQueue& queue = match->GetEventQueue();
            mark = "@" + std::to_string(match->GetMatchId()) + ":" +
                   std::to_string(queue.GetHistory().size() - queue.GetPending().size() - queue.GetReady().size());
        }
        return WaitReady(state + mark, 300) && action();
    }

    bool Ready(const std::string& state) { return Host().IsReady(state); }

    char _side;
    Story _story;
    std::string _report;
    // A's shot of the killed story, written by its writer since this one started.
    bool MidmatchShotTaken() const
    {
        std::error_code failed;
        const std::string shot = kFolder + "/references/" + kMidmatchShot + ".png";
        return std::filesystem::exists(shot, failed) && std::filesystem::last_write_time(shot, failed) > _started;
    }

    _QNDefaultAIPlayer _chooser;
    int _throws = 0;
    bool _stoppedForTheKill = false;
    std::filesystem::file_time_type _started = std::filesystem::file_time_type::clock::now();
};

std::map<std::string, int> ReportOf(const std::string& path)
{
    std::map<std::string, int> values;
    std::istringstream lines(Contents(path));
    std::string key;
    int value = 0;
    while (lines >> key >> value)
        values[key] = value;
    return values;
}

// Run as a child of the writer test: plays one side in this process and writes its script.
TEST(NearbyRoad, WriterPlaysOneSide)
{
    const char* side = std::getenv("VELMORA_NEARBY_SIDE");
    if (side == nullptr || (side[0] != 'a' && side[0] != 'b'))
        GTEST_SKIP() << "run by NearbyRoad.WrittenByPlayingBothSides";
    const Story story = std::getenv("VELMORA_NEARBY_KILLED") != nullptr ? Story::kKilled : Story::kWhole;
    AppDelegate app;
    NearbySide player(app, side[0], story, std::string(std::getenv("HOME")) + "/report.txt");
    EXPECT_EQ(RunInProcess(app, player, std::getenv("HOME"), kSeed), 0) << player.Failure();
    ASSERT_TRUE(player.Failure().empty()) << player.Failure();
    std::string script = player.Script();
    if (player.StoppedForTheKill()) {
        // B's program waits there for a finish that never comes: the test kills it first.
        script.erase(script.rfind(" quit\n"));
        script.erase(script.rfind('\n') + 1);
        script += "until back within 600\n0 quit\n";
    }
    std::ofstream(ScriptOf(side[0], story)) << "# Written by test_end_to_end_nearby with VELMORA_UPDATE_REFERENCES=1 (seed "
                                            << kSeed << ", side " << side[0] << "): do not edit by hand.\n"
                                            << script;
}

// Kills `victim` once the file is there (newer than `since`), then waits for `survivor` to end: its
// exit status, or -1 when either did not happen in time.
int KillOnceThere(Child& victim, Child& survivor, const std::string& file,
                  std::filesystem::file_time_type since, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::error_code failed;
    while (std::chrono::steady_clock::now() < end) {
        if (std::filesystem::exists(file, failed) && std::filesystem::last_write_time(file, failed) > since)
            break;
        if (survivor.Poll() >= 0 || victim.Poll() >= 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The shot is written whole before the next frame: a moment more, and B goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    victim.Kill();
    while (std::chrono::steady_clock::now() < end) {
        const int status = survivor.Poll();
        if (status >= 0)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

TEST(NearbyRoad, WrittenByPlayingBothSides)
{
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (!update || std::string(update) != "1")
        GTEST_SKIP() << "writes the scripts and their references with VELMORA_UPDATE_REFERENCES=1";
    {
        Pair pair("writers");
        Child a, b;
        ASSERT_TRUE(pair.StartWriter(a, 'a', false));
        ASSERT_TRUE(pair.StartWriter(b, 'b', false));
        const auto [first, second] = WaitForBoth(a, b, 3000);
        EXPECT_EQ(first, 0) << Contents(pair.WriterOutput('a'));
        EXPECT_EQ(second, 0) << Contents(pair.WriterOutput('b'));
        const auto ann = ReportOf(pair.Home('a') + "/report.txt");
        const auto bob = ReportOf(pair.Home('b') + "/report.txt");
        ASSERT_TRUE(ann.count("again") && bob.count("again"));
        // Both in mode 2, A's one-point match; A hosts, B the guest; one winner, named alike.
        EXPECT_EQ(ann.at("mode"), 2);
        EXPECT_EQ(bob.at("mode"), 2);
        EXPECT_EQ(ann.at("length"), 1);
        EXPECT_EQ(bob.at("length"), 1);
        EXPECT_EQ(ann.at("variant"), bob.at("variant"));
        EXPECT_EQ(ann.at("local"), 0);
        EXPECT_EQ(bob.at("local"), 1);
        EXPECT_EQ(ann.at("reason"), bob.at("reason"));
        EXPECT_NE(ann.at("winner"), bob.at("winner")) << "each names the winner from its own side";
        // The second meeting reached both boards again.
        EXPECT_EQ(ann.at("again"), 2);
        EXPECT_EQ(bob.at("again"), 2);
        if (!::testing::Test::HasFailure())
            std::filesystem::remove_all(pair.work);
    }
    {
        // The killed story: B's writer stops by itself once A's shot in the second round is there,
        // and B's link goes with it, as it goes when the program is killed.
        Pair pair("killed");
        Child a, b;
        ASSERT_TRUE(pair.StartWriter(a, 'a', true));
        ASSERT_TRUE(pair.StartWriter(b, 'b', true));
        const auto [first, second] = WaitForBoth(a, b, 3000);
        EXPECT_EQ(first, 0) << Contents(pair.WriterOutput('a'));
        EXPECT_EQ(second, 0) << Contents(pair.WriterOutput('b'));
        const auto ann = ReportOf(pair.Home('a') + "/report.txt");
        ASSERT_TRUE(ann.count("reason"));
        EXPECT_EQ(ann.at("reason"), 2);  // the match was left
        EXPECT_EQ(ann.at("winner"), 0);  // by the other device: this one wins
        if (!::testing::Test::HasFailure())
            std::filesystem::remove_all(pair.work);
    }
}

// What a program kept of its nearby matches: a match on two devices counts as a game of its own
// kind (usage counter 3) and as a finished match, but keeps no statistics record and no play
// counters, which are for games on one device.
void ExpectNearbyCounts(const Pair& pair, char side, int games, int finished)
{
    SCOPED_TRACE(std::string("side ") + side);
    const std::string data = pair.Home(side) + "/.local/share/velmora/";
    _QNStatisticsStore store;
    std::unique_ptr<_QNNetworkPacket> statistics(_QNNetworkPacket::LoadHeaderFile((data + _QNStatisticsStore::kFileName).c_str()));
    ASSERT_NE(statistics, nullptr) << "the finished match is counted in " << _QNStatisticsStore::kFileName;
    store.ReadFromPacket(std::move(statistics));
    EXPECT_EQ(store.GetFinishedMatchCount(), finished);
    EXPECT_EQ(store.GetLastAIMatch(), nullptr);
    EXPECT_EQ(store.GetLastHotseatMatch(), nullptr);
    EXPECT_EQ(store.GetLastOnlineMatch(), nullptr);
    for (int counters = 0; counters < _QNStatisticsStore::kCounterCount; ++counters) {
        const _QNPlayCounters& kept = store.GetCounters(counters);
        EXPECT_EQ(kept._started + kept._side0Wins + kept._side1Wins + kept._minutes, 0) << "counters " << counters;
    }
    std::unique_ptr<_QNNetworkPacket> vision(_QNNetworkPacket::LoadHeaderFile((data + _QNUserTracker::kVisionFile).c_str()));
    ASSERT_NE(vision, nullptr);
    ASSERT_EQ(vision->GetType(), _QNUserTracker::kFileVersion);
    vision->ReadFloat();
    std::vector<int32_t> counters(static_cast<size_t>(vision->ReadInt()));
    for (int32_t& counter : counters)
        counter = vision->ReadInt();
    EXPECT_EQ(counters, (std::vector<int32_t>{0, 0, 0, games, games}));
}

// Each program's shots against the references. A shot that follows a wait for the other program
// catches the glows, shines and sparkles that kept running through the wait at a phase of its
// own (a waiting program keeps its clock to real time, in steps of up to a quarter second): each
// channel may differ by up to an eighth, which such faint motion stays within and a wrong die, row
// or text does not.
constexpr int kShotChannelSlack = 32;

void ExpectShots(const Pair& pair, char side, const std::string& script)
{
    for (const std::string& shot : ShotsOf(Contents(script))) {
        SCOPED_TRACE(shot);
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(ImageCodec::ReadPngStraight(pair.Home(side) + "/" + shot + ".png", width, height, rgba));
        // Mid-match the players' turn clocks count real seconds of the wait: the shot is only
        // checked to exist, as the online roads do with shots taken while the room moves.
        if (shot == kMidmatchShot)
            continue;
        EXPECT_TRUE(MatchesReference(rgba, width, height, "EndToEnd", shot, kShotChannelSlack, kShotPixels / 100));
    }
}

// The scripts come from the writers; without them there is nothing to play.
bool Written(const std::vector<std::string>& scripts)
{
    for (const std::string& script : scripts)
        if (!std::filesystem::exists(script))
            return false;
    return true;
}

TEST(NearbyRoad, TwoProgramsPlayTheScriptsAgainstEachOther)
{
    if (!Written({ScriptOf('a'), ScriptOf('b')}))
        GTEST_SKIP() << "the scripts are not written: run NearbyRoad.WrittenByPlayingBothSides with VELMORA_UPDATE_REFERENCES=1";
    Pair pair("programs");
    Child a, b;
    for (auto [program, side] : {std::pair{&a, 'a'}, std::pair{&b, 'b'}})
        ASSERT_TRUE(pair.StartProgram(*program, side, ScriptOf(side)));
    const auto [first, second] = WaitForBoth(a, b, 3000);
    EXPECT_EQ(first, 0) << Contents(pair.Home('a') + "/out.txt");
    EXPECT_EQ(second, 0) << Contents(pair.Home('b') + "/out.txt");
    if (first != 0 || second != 0)
        return;
    for (char side : {'a', 'b'}) {
        // Two matches begun (the second meeting's is left at its start), the first one finished.
        ExpectNearbyCounts(pair, side, 2, 1);
        ExpectShots(pair, side, ScriptOf(side));
    }
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(pair.work);
}

TEST(NearbyRoad, KilledInTheMiddleTheOtherProgramWinsAtOnce)
{
    if (!Written({ScriptOf('a', Story::kKilled), ScriptOf('b', Story::kKilled)}))
        GTEST_SKIP() << "the scripts are not written: run NearbyRoad.WrittenByPlayingBothSides with VELMORA_UPDATE_REFERENCES=1";
    Pair pair("killed");
    Child a, b;
    const auto since = std::filesystem::file_time_type::clock::now();
    ASSERT_TRUE(pair.StartProgram(a, 'a', ScriptOf('a', Story::kKilled)));
    ASSERT_TRUE(pair.StartProgram(b, 'b', ScriptOf('b', Story::kKilled)));
    EXPECT_EQ(KillOnceThere(b, a, pair.Home('a') + "/" + kMidmatchShot + ".png", since, 3000), 0)
        << Contents(pair.Home('a') + "/out.txt");
    // Its finish names this program the winner of a match left by the other.
    ExpectShots(pair, 'a', ScriptOf('a', Story::kKilled));
    ExpectNearbyCounts(pair, 'a', 1, 1);
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(pair.work);
}

// B's script against a window: each thought before "Yes" cut to one second of B's clock. The
// window counts its wait for the answer in real time, which that second passes whatever the load
// (B's waits never run ahead of real time), so A still hosts; and its invitation runs out after 30
// real seconds, which B's five seconds of frames could take on a loaded machine.
std::string QuickerAnswers(const Pair& pair)
{
    std::istringstream lines(Contents(ScriptOf('b')));
    const std::string script = pair.work + "/nearby_b_quicker.script";
    std::ofstream out(script);
    for (std::string line; std::getline(lines, line);)
        out << (line.rfind("wait ", 0) == 0 ? "wait 1" : line) << "\n";
    return script;
}

// The whole story once more with A in a window under a virtual X server: A's program plays its
// script's sync points itself and announces each press, move, release and key, which xdotool plays
// on the display; B runs headless.
TEST(NearbyRoad, AWindowPlayedByXdotoolAgainstAHeadlessB)
{
    if (!Written({ScriptOf('a'), ScriptOf('b')}))
        GTEST_SKIP() << "the scripts are not written: run NearbyRoad.WrittenByPlayingBothSides with VELMORA_UPDATE_REFERENCES=1";
    ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
    Pair pair("window");
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(pair.work)) << "Xvfb did not start: " << Contents(pair.work + "/xvfb.txt");
    int announced[2];
    ASSERT_EQ(pipe(announced), 0);
    Child a, b;
    ASSERT_TRUE(pair.StartWindow(a, 'a', ScriptOf('a'), display.Name(), announced[1]));
    close(announced[1]);
    XdotoolPlayer player(announced[0], display.Name());
    ASSERT_TRUE(pair.StartProgram(b, 'b', QuickerAnswers(pair)));
    const auto [first, second] = WaitForBoth(a, b, 3000, [&player] { return player(); });
    close(announced[0]);
    EXPECT_TRUE(player.Failure().empty()) << player.Failure();
    EXPECT_EQ(first, 0) << player.Output() << Contents(pair.Home('a') + "/err.txt");
    EXPECT_EQ(second, 0) << Contents(pair.Output('b'));
    if (first != 0 || second != 0)
        return;
    // The window's own shots go at the pace of real time: they are there; B's match the references.
    for (const std::string& shot : ShotsOf(Contents(ScriptOf('a'))))
        EXPECT_TRUE(std::filesystem::is_regular_file(pair.Home('a') + "/" + shot + ".png")) << shot;
    ExpectShots(pair, 'b', ScriptOf('b'));
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(pair.work);
}

} // namespace

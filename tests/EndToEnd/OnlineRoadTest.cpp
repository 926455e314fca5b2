// Two whole programs online, by mouse alone, against the fake game room: each signs in from a fresh
// data folder, goes from the menu to the lobby's quick game page, starts a search, waits in the
// waiting window and reaches the board; they play a 3-point Backgammon match to its end (one double,
// accepted through the doubling alert), during which the room drops A's connection and later ends
// A's session (A signs in again and gets the match back); both ask for revenge and meet in the next
// match, which B leaves; B then starts a game against the computer, accepts A's friendly invitation
// over it, and both reach the friendly match's board.
//
// The scripts and their reference shots are written by playing each side in a process of its own
// (this test program run again as a writer, VELMORA_UPDATE_REFERENCES=1); every run then plays both
// scripts with two real programs at once. Their moves reach each other at a pace of their own, so
// every tap waits for the state a player would wait for ("until", EngineRoot::IsReady) rather than
// counting frames.

#include "AppDelegate.h"
#include "BoardHands.h"
#include "FakeGameRoom.h"
#include "GLViewController.h"
#include "ImageCodec.h"
#include "Legibility.h"
#include "QNBackButton.h"
#include "QNBoardCubeBet.h"
#include "QNBoardScreen.h"
#include "QNCommunicationManager.h"
#include "QNCommunicationMessage.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNDefaultAIPlayer.h"
#include "QNEventQueue.h"
#include "QNFinishNotification.h"
#include "QNGUIManager.h"
#include "QNGameRound.h"
#include "QNMatch.h"
#include "QNPlayButton.h"
#include "QNScreenFactory.h"
#include "QNTrainAILobbyPage.h"
#include "QNGreenButton.h"
#include "RenderHost.h"
#include "ScriptWriter.h"
#include "TwoPrograms.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kSeed = 7;
const std::string kFolder = VELMORA_END_TO_END_DIR;
constexpr int32_t kA = 501;
constexpr int32_t kB = 502;
constexpr int32_t kFirstMatch = 7001;
constexpr int32_t kRevengeMatch = 7002;
constexpr int kScreenMenuKind = 0;
// The phone at scale 1, as the road: 569 x 320 pixels a frame.
constexpr int kShotPixels = 569 * 320;
// From the finish's revenge button to its shot: the crown and the result lines have come in.
constexpr int kFinishSettledFrames = 240;

std::string ScriptOf(char side)
{
    return kFolder + "/online_" + side + ".script";
}

// The room both runs meet in, with the turns the story takes at fixed points of the first match:
// A's connection goes while B moves (A then resumes its session), later A's session ends while B
// moves (A signs in again). A's friendly invitation to B comes from InviteOnceBPlaysTheComputer.
std::unique_ptr<FakeGameRoom> MakeRoom()
{
    FakeGameRoom::Settings settings;
    settings.seed = 3;
    settings.accounts = {{kA, "Ann", 1, 3}, {kB, "Bob", 2, 4}};
    settings.offeredVariants = {1};
    settings.matchLength = 3;
    settings.foundDelayMs = 1500;
    settings.firstMatchId = kFirstMatch;
    auto room = std::make_unique<FakeGameRoom>(settings);
    FakeGameRoom* self = room.get();
    auto dropped = std::make_shared<bool>(false);
    auto ended = std::make_shared<bool>(false);
    room->afterPacket = [self, dropped, ended](int32_t account, int32_t type, const Bytes& body) {
        const RoomTable* table = self->MatchOf(account);
        if (type == 50 && account == kB && body.size() > 4 && body[4] == 5 && table != nullptr &&
            table->Id() == kFirstMatch && !table->Finished()) {
            if (!*dropped && table->Turns() >= 8) {
                *dropped = true;
                self->DropConnection(kA);
            } else if (*dropped && !*ended && table->Turns() >= 20) {
                *ended = true;
                self->EndSession(kA);
            }
        }
    };
    return room;
}

// The shot B takes once the board of its game against the computer is up: A's friendly invitation
// goes out when it is there (at the menu an invitation waits for the friends page, which is not the
// story here). B's program says so only through the file; no packet of its own tells the room.
constexpr const char* kComputerBoardShot = "online_b_computer";

// A's friendly invitation to B, once B's shot of the computer game's board is in B's folder.
class InviteOnceBPlaysTheComputer
{
public:
    explicit InviteOnceBPlaysTheComputer(std::string folderOfB) : _shot(folderOfB + "/" + kComputerBoardShot + ".png") {}

    void operator()(FakeGameRoom& room)
    {
        if (_sent || !std::filesystem::exists(_shot))
            return;
        _sent = true;
        room.Invite(kA, kB, 1, 1);
    }

private:
    std::string _shot;
    bool _sent = false;
};

// Each side's revenge request after the first match, held by the room until the other side has
// taken its shot of the finish: the request shows on the other's plate, and the two programs reach
// their finish at paces of their own.
class RevengeAfterTheOtherShot
{
public:
    RevengeAfterTheOtherShot(FakeGameRoom& room, const std::string& work) : _room(room)
    {
        for (char side : {'a', 'b'})
            _shots.push_back(work + "/home_" + side + "/online_" + side + "_finish.png");
        room.takePacket = [this](int32_t account, int32_t type, const Bytes& body) {
            const RoomTable* table = _room.MatchOf(account);
            const bool revenge = type == 50 && body.size() > 4 && body[4] == 2 && table != nullptr &&
                                 table->Id() == kFirstMatch && table->Finished();
            if (!revenge || std::filesystem::exists(_shots[account == kA ? 1 : 0]))
                return false;
            _held.push_back(account);
            return true;
        };
    }
    ~RevengeAfterTheOtherShot() { _room.takePacket = nullptr; }

    void operator()()
    {
        for (auto it = _held.begin(); it != _held.end();)
            if (std::filesystem::exists(_shots[*it == kA ? 1 : 0])) {
                _room.AskRevenge(*it);
                it = _held.erase(it);
            } else
                ++it;
    }

private:
    FakeGameRoom& _room;
    std::vector<std::string> _shots;  // A's, B's
    std::vector<int32_t> _held;
};

// The online story's room: ServeBoth with the story's invitation and revenge turns. Each side runs
// in `work`/home_<side>, where its shots go.
std::pair<int, int> ServeUntilBothEnd(FakeGameRoom& room, Child& a, Child& b, const std::string& work, int seconds,
                                      const std::function<bool()>& alsoEachTurn = nullptr)
{
    InviteOnceBPlaysTheComputer invite(work + "/home_b");
    RevengeAfterTheOtherShot revenge(room, work);
    return ServeBoth(room, a, b, seconds, [&] {
        invite(room);
        revenge();
        return !alsoEachTurn || alsoEachTurn();
    });
}

// One side of the story, played in this process by mouse; A is the room's first player.
class OnlineSide : public ScriptWriter
{
public:
    // Shots go to the working folder, as the program's own do; the writer test keeps them.
    OnlineSide(AppDelegate& app, char side) : ScriptWriter(app, "."), _app(app), _side(side) { _takeMoveOffer = false; }

private:
    // Every text of `root` as a player reads it in the program's own frame: 4.5:1 against what is
    // drawn behind it (3:1 when large). The match number must be among them.
    bool Legible(_QNGUIComponent* root, const std::string& what)
    {
        GLViewController* controller = _app.Controller();
        if (root == nullptr || controller == nullptr)
            return Fail("nothing to measure in " + what);
        // A frame drawn again without time passing.
        const std::vector<TextContrast> texts =
            MeasureTextContrast({root}, controller->PixelWidth(), controller->PixelHeight(),
                                [controller] { return controller->ReadFrame(); }, [controller] { controller->render(); });
        const std::string number = "#" + std::to_string(kFirstMatch);
        if (std::none_of(texts.begin(), texts.end(), [&number](const TextContrast& t) { return t.text == number; }))
            return Fail(what + ": the match number " + number + " was not measured");
        const ::testing::AssertionResult legible = AllLegible(texts);
        return legible ? true : Fail(what + ": " + legible.message());
    }

    std::string Name(const std::string& shot) const { return std::string("online_") + _side + "_" + shot; }

    bool Walk() override
    {
        if (Story())
            return true;
        std::fprintf(stderr, "the buttons shown: %s (the frame: failure.png)\n", Captions().c_str());
        Host().Screenshot("failure.png");
        return false;
    }

    bool Story()
    {
        Comment("signed in from a fresh data folder: the panel connects by itself");
        if (!WaitScreen(kScreenMenuKind, 300) || !WaitReady("menu", 300) || !TakeTheMoveOfferOnceOpen())
            return false;
        if (!Shot(Name("menu")) || !Tap(FindTop<_QNPlayButton>(), "the play button"))
            return false;
        Comment("the lobby's quick game page, once the server's lobby state came");
        if (!WaitReady("button=Start_game", 120))
            return false;
        Frames(30);
        if (!Shot(Name("quick")) || !Tap(FindButton("Start game"), "Start game"))
            return false;
        Comment("the waiting window, then the board of the first match");
        if (!WaitReady("board@" + std::to_string(kFirstMatch) + ":0", 300))
            return false;
        if (!PlayUntilFinished(kFirstMatch) || !WaitReady("button=Revenge", 300))
            return false;
        // The winner's crown and the result lines come in after about three seconds.
        Frames(kFinishSettledFrames);
        // The tap counts from the same sync as the shot: the other side's request may come before
        // it or after (the room holds it until this side's shot is taken).
        if (!Shot(Name("finish")) || !Legible(_QNBoardScreen::GetCurrent()->GetFinishNotification(), "the finish") ||
            !Tap(FindButton("Revenge"), "Revenge"))
            return false;
        Comment("the revenge match: its opening, then B leaves it");
        if (!WaitReady("board@" + std::to_string(kRevengeMatch) + ":0", 300) || !PlayUntilFinished(kRevengeMatch))
            return false;
        if (_side == 'b' && !LeaveAndAcceptTheInvitation())
            return false;
        Comment("the friendly match's board");
        if (!WaitReady("board@" + std::to_string(kRevengeMatch + 1) + ":0", 300))
            return false;
        Frames(30);
        return Shot(Name("friendly"));
    }

    // B leaves the revenge match through the in-game menu, goes back to the lobby from the result and
    // starts a game against the computer; A's invitation comes over that board (at the menu it would
    // wait for the friends page) and B says yes.
    bool LeaveAndAcceptTheInvitation()
    {
        Comment("the result, and back to the lobby");
        if (!WaitReady("back", 300))
            return false;
        _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
        if (!Tap(screen->GetFinishNotification()->GetBackButton(), "back"))
            return false;
        Comment("the training page, and a game against the computer");
        if (!WaitScreen(kScreenMenuKind, 120))
            return false;
        // A first match B won brings the rating alert over the menu a few frames after the menu
        // shows (queued alerts wait for the switch to end): B lets it come, then cancels it.
        Frames(60);
        if (!WaitUntil([this] { return Ready("text=Training") || Ready("button=Cancel"); }, "the menu", 120))
            return false;
        if (Ready("button=Cancel") && !TapWhenOpen("Cancel"))
            return false;
        if (!WaitReady("text=Training", 120))
            return false;
        if (!Tap(FindText("Training"), "the training section") ||
            !WaitUntil([] { return FindTop<_QNTrainAILobbyPage>() != nullptr; }, "the training page"))
            return false;
        Frames(60);
        _QNGreenButton* start = FindTop<_QNTrainAILobbyPage>()->GetStartButton();
        if (start == nullptr || !start->TakesPartInInput())
            return Fail("the training page's start button is out of reach");
        if (!Tap(start, "StartGame"))
            return false;
        Comment("the computer game's board: its shot tells the room to send A's invitation");
        if (!WaitReady("board", 120))
            return false;
        Frames(30);
        if (!Shot(kComputerBoardShot))
            return false;
        Comment("A's invitation over the computer game's board");
        if (!WaitReady("button=Yes", 300))
            return false;
        Frames(30);
        return Shot(Name("invitation")) && Tap(FindButton("Yes"), "Yes");
    }

    // The player's side of a match until its finish notification is up. In the revenge match B
    // leaves it at its first turn, through the in-game menu.
    bool PlayUntilFinished(int32_t matchId)
    {
        constexpr int kMostFrames = 60 * 60 * 60;
        for (int frame = 0; frame < kMostFrames; ++frame) {
            if (!Failure().empty())
                return false;
            const _QNMatch* match = GetCurrentMatch();
            if (match != nullptr && match->GetMatchId() == matchId && match->_finished && Ready("back"))
                return true;
            const _QNGameRound* round = match != nullptr ? match->GetRound() : nullptr;
            if (_side == 'b' && matchId == kRevengeMatch && round != nullptr && !_left &&
                round->GetState() == _QNRoundState::Playing && (Ready("throw") || Ready("move"))) {
                _left = true;
                if (!Act(Ready("throw") ? "throw" : "move", [] { return true; }))
                    return false;
                Comment("B leaves the match: the in-game menu, leave, yes");
                Key("escape");
                // Each waits for its panel to finish opening, as a player's eye would.
                if (!WaitReady("button=Leave_the_match", 30))
                    return false;
                Frames(30);
                if (!Tap(FindButton("Leave the match"), "Leave the match") || !WaitReady("button=Yes", 30))
                    return false;
                Frames(30);
                // The match ends on the room's answer, at a pace of its own: nothing more is
                // tapped on this board (the caller waits for the result's back button).
                return Tap(FindButton("Yes"), "Yes");
            }
            if (!Step())
                Frames(1);
        }
        return Fail("the match did not end within an hour of game time");
    }

    // One thing the player would do now; false when there is nothing to do this frame.
    bool Step()
    {
        if (Ready("button=Connect")) {
            // The session ended: signing in again brings the match back.
            _rebuilt = true;
            // The panel comes whatever the match's events; one tap once it has settled, then its going.
            if (!WaitReady("button=Connect", 300))
                return false;
            Frames(30);
            return Tap(FindButton("Connect"), "Connect") && WaitReady("nopanel", 300);
        }
        // Each shot and each alert's tap counts its frames from a sync on what it shows.
        if (Ready("button=Accept")) {
            const bool shot = !_doubleShot;
            _doubleShot = true;
            return Act("button=Accept", [this, shot] {
                Frames(30);
                // The alert's fading out counts as its own frames, not as a second offer.
                return (!shot || Shot(Name("double"))) && Tap(FindButton("Accept"), "Accept") &&
                       WaitUntil([this] { return !Ready("button=Accept"); }, "the doubling alert to go", 10);
            });
        }
        _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
        _QNBoard* board = screen != nullptr ? screen->GetBoard() : nullptr;
        _QNMatch* match = GetCurrentMatch();
        _QNGameRound* round = match != nullptr ? match->GetRound() : nullptr;
        if (board == nullptr || round == nullptr)
            return false;
        // A offers one double in the first match, before its fourth throw.
        if (_side == 'a' && !_doubled && match->GetMatchId() == kFirstMatch && _throws >= 3 && Ready("cube")) {
            _doubled = true;
            return Act("cube", [this, board] { return Tap(board->GetCube(), "the cube"); });
        }
        if (Ready("throw")) {
            if (!_boardShot) {
                _boardShot = true;
                return Act("throw", [this] {
                    Frames(30);
                    return Shot(Name("board"));
                });
            }
            if (_rebuilt && !_rebuiltShot) {
                _rebuiltShot = true;
                return Act("throw", [this] {
                    Frames(30);
                    return Shot(Name("rebuilt"));
                });
            }
            ++_throws;
            // The button takes taps until the room's dice come: one tap, then its going.
            return Act("throw", [this, board] {
                return Tap(board->GetThrowButton(0), "the throw button") &&
                       WaitUntil([this] { return !Ready("throw"); }, "the throw to go out", 120);
            });
        }
        if (Ready("endturn"))
            return Act("endturn", [this, board] { return Tap(board->GetEndTurnButton(), "the end-turn button"); });
        if (Ready("move"))
            return Act("move", [this, board, round] { return Drag(*board, *round); });
        return false;
    }

    // The next move of the Apprentice's choice for this turn, by dragging its checker.
    bool Drag(const _QNBoard& board, const _QNGameRound& round)
    {
        const _QNMatch& match = *GetCurrentMatch();
        _chooser.SetAILevel(1);
        const _QNMoveList chosen = _chooser.ChooseMove(round.GetTurnStart(), round.GetLegalEnds()).GetMoves();
        const std::vector<_QNMove>& made = round.GetMovesMade();
        const _QNMove* next = static_cast<size_t>(chosen.Size()) > made.size() ? &chosen[static_cast<int>(made.size())]
                                                                               : hands::NextMove(round);
        if (next == nullptr)
            return Fail("no move to make");
        const int from = BoardPointForSide(next->from, 0, match._variant);
        const int to = BoardPointForSide(next->to, 0, match._variant);
        _QNBoardChip* checker = hands::TopChecker(board, from);
        if (checker == nullptr)
            return Fail("no checker on point " + std::to_string(from));
        float x = 0, y = 0;
        Centre(checker, x, y);
        float tx = 0, ty = 0;
        hands::Spot(board, to, tx, ty);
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

    // The captions of the buttons shown, for a failure's message.
    static std::string Captions()
    {
        std::string list;
        Visit([&list](_QNGUIComponent* component) {
            auto* button = dynamic_cast<_QNGUIButton*>(component);
            const _QNGUITextBox* text = button != nullptr ? button->GetCaptionLayer() : nullptr;
            if (text != nullptr && text->GetText() != nullptr)
                list += std::string(list.empty() ? "" : ", ") + "\"" + text->GetText() + "\" (alpha " +
                        std::to_string(int(button->GetAlpha())) + (button->TakesPartInInput() ? ")" : ", no input)");
        });
        return list;
    }

    AppDelegate& _app;
    char _side;
    bool _doubled = false;
    int _throws = 0;
    bool _boardShot = false;
    bool _doubleShot = false;
    bool _rebuilt = false;
    bool _rebuiltShot = false;
    bool _left = false;
    _QNDefaultAIPlayer _chooser;
};

// In a child of a writer test: the side named by `variable` played in this process by a `Side`,
// its script written to `script`; false when this is no such child.
template <class Side>
bool WriteTheSideNamedIn(const char* variable, const std::function<std::string(char)>& script)
{
    const char* side = std::getenv(variable);
    if (side == nullptr || (side[0] != 'a' && side[0] != 'b'))
        return false;
    AppDelegate app;
    Side player(app, side[0]);
    PlayOneSide(app, player, kSeed, script(side[0]),
                "# Written by test_end_to_end_online with VELMORA_UPDATE_REFERENCES=1 (seed " + std::to_string(kSeed) +
                    ", side " + side[0] + "): do not edit by hand.");
    return true;
}

std::string RoomLog(const FakeGameRoom& room)
{
    std::string log = "the room's log:";
    for (const std::string& line : room.Log())
        log += "\n  " + line;
    return log;
}

// Run as a child of the writer test: plays one side in this process and writes its script.
TEST(OnlineRoad, WriterPlaysOneSide)
{
    if (!WriteTheSideNamedIn<OnlineSide>("VELMORA_ONLINE_SIDE", ScriptOf))
        GTEST_SKIP() << "run by OnlineRoad.WrittenByPlayingBothSides";
}

// The room, its record of what happened and the two sides' checks, the same for both runs.
void ExpectTheStory(const FakeGameRoom& room)
{
    SCOPED_TRACE(RoomLog(room));
    const RoomTable* first = room.MatchById(kFirstMatch);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->Finished());
    EXPECT_TRUE(first->Refusals().empty()) << first->Refusals().front();
    EXPECT_EQ(first->Doubles(), 1);
    EXPECT_GE(std::max(first->Score(0), first->Score(1)), 3);
    EXPECT_EQ(room.Logins(kA), 2) << "A signs in again after its session ended";
    EXPECT_EQ(room.Logins(kB), 1);
    const auto& log = room.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "session of 501 resumed"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "match 7001 sent again to 501"), log.end());
    // The revenge match: each side left the first with one packet 39 of its id.
    ASSERT_NE(room.MatchById(kRevengeMatch), nullptr);
    for (int32_t account : {kA, kB}) {
        const std::vector<Bytes> left = room.ReceivedOfType(account, 39);
        EXPECT_EQ(std::count(left.begin(), left.end(), Bytes{0x59, 0x1B, 0, 0}), 1) << account;
    }
    // The friendly match: 121 to B, B's yes (122), and a match record on both sides.
    EXPECT_EQ(room.ReceivedOfType(kB, 122), (std::vector<Bytes>{{0xF5, 0x01, 0, 0, 1}}));
    ASSERT_NE(room.MatchById(kRevengeMatch + 1), nullptr);
    EXPECT_EQ(room.MatchById(kRevengeMatch + 1)->GetSettings().length, 1);
}

// Shots taken while an animation the room's packet set off still runs (the opening dice, the
// doubling alert coming in, the friendly match's plates): where it stands within a frame follows
// the packet's arrival, so these are only checked to be there.
bool TakenInAMovingMoment(const std::string& shot)
{
    for (const char* moment : {"_board", "_double", "_friendly"})
        if (shot.size() > std::strlen(moment) && shot.compare(shot.size() - std::strlen(moment), std::string::npos, moment) == 0)
            return true;
    return false;
}

// The shots one side's program took in `work`, against the references.
void ExpectTheShots(const std::string& work, char side)
{
    for (const std::string& shot : ShotsOf(Contents(ScriptOf(side)))) {
        SCOPED_TRACE(shot);
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(ImageCodec::ReadPngStraight(work + "/home_" + side + "/" + shot + ".png", width, height, rgba));
        if (TakenInAMovingMoment(shot))
            continue;
        // A menu's sparkles follow frame counts, which the waits for the other program shift.
        EXPECT_TRUE(MatchesReference(rgba, width, height, "EndToEnd", shot, 3, kShotPixels / 100));
    }
}

TEST(OnlineRoad, WrittenByPlayingBothSides)
{
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (!update || std::string(update) != "1")
        GTEST_SKIP() << "writes the scripts and their references with VELMORA_UPDATE_REFERENCES=1";
    std::unique_ptr<FakeGameRoom> room = MakeRoom();
    const std::string work = FreshFolder("writers");
    const std::string assets = AssetsFor(*room, work + "/assets");
    Child a;
    Child b;
    const auto start = [&](Child& child, char side) {
        return StartWriter(child, "OnlineRoad.WriterPlaysOneSide", "VELMORA_ONLINE_SIDE", side, work, assets);
    };
    ASSERT_TRUE(StartAThenB(*room, kA, a, b, start, work + "/writer_a.txt"));
    const auto [first, second] = ServeUntilBothEnd(*room, a, b, work, 3000);
    EXPECT_EQ(first, 0) << Contents(work + "/writer_a.txt");
    EXPECT_EQ(second, 0) << Contents(work + "/writer_b.txt");
    ExpectTheStory(*room);
    if (::testing::Test::HasFailure())
        return;
    // The shots of a story that held become the references.
    for (char side : {'a', 'b'})
        for (const std::string& shot : ShotsOf(Contents(ScriptOf(side))))
            std::filesystem::copy_file(work + "/home_" + side + "/" + shot + ".png", kFolder + "/references/" + shot + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(work);
}

// Starts one side's program on `script` (StartScriptedSide).
bool StartSide(Child& child, char side, const std::string& script, const std::string& work, const std::string& assets,
               const std::string& display = "", int announced = -1)
{
    return StartScriptedSide(child, VELMORA_PROGRAM, kSeed, side, script, work, assets, display, announced);
}

TEST(OnlineRoad, TwoProgramsPlayTheScriptsAgainstEachOther)
{
    std::unique_ptr<FakeGameRoom> room = MakeRoom();
    const std::string work = FreshFolder("programs");
    const std::string assets = AssetsFor(*room, work + "/assets");
    Child a;
    Child b;
    const auto start = [&](Child& child, char side) { return StartSide(child, side, ScriptOf(side), work, assets); };
    ASSERT_TRUE(StartAThenB(*room, kA, a, b, start, work + "/home_a/out.txt"));
    const auto [first, second] = ServeUntilBothEnd(*room, a, b, work, 3000);
    EXPECT_EQ(first, 0) << Contents(work + "/home_a/out.txt");
    EXPECT_EQ(second, 0) << Contents(work + "/home_b/out.txt");
    ExpectTheStory(*room);
    if (first != 0 || second != 0)
        return;
    for (char side : {'a', 'b'})
        ExpectTheShots(work, side);
    // A failed run's folder stays for its shots and outputs.
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

// What a run of A in a window and B headless came to.
struct WindowRun
{
    int first = -1;   // A's exit status
    int second = -1;  // B's
    std::string played;  // xdotool's failure, if any
    std::string outputOfA;
};

// A in a window under a virtual X server, its announced steps played by xdotool, and B headless,
// each on `script`(side), at home in `work`; `serve` runs the room until both ended, the player's
// turn given. Fails the test when something could not start.
WindowRun PlayAInAWindow(FakeGameRoom& room, const std::string& work, const std::string& assets,
                         const std::function<std::string(char)>& script,
                         const std::function<std::pair<int, int>(Child&, Child&, const std::function<bool()>&)>& serve)
{
    WindowRun run;
    VirtualDisplay display;
    if (!display.Start(work)) {
        ADD_FAILURE() << "Xvfb did not start: " << Contents(work + "/xvfb.txt");
        return run;
    }
    int announced[2];
    if (pipe(announced) != 0) {
        ADD_FAILURE() << "no pipe";
        return run;
    }
    Child a;
    Child b;
    const bool started = StartSide(a, 'a', script('a'), work, assets, display.Name(), announced[1]);
    close(announced[1]);
    XdotoolPlayer player(announced[0], display.Name());
    const std::function<bool()> played = [&player] { return player(); };
    if (!started || !room.WaitFor([&] { return room.SignedIn(kA); }, played, 300000) ||
        !StartSide(b, 'b', script('b'), work, assets)) {
        ADD_FAILURE() << "A did not sign in, or B did not start: " << Contents(work + "/home_a/err.txt");
        close(announced[0]);
        return run;
    }
    std::tie(run.first, run.second) = serve(a, b, played);
    close(announced[0]);
    run.played = player.Failure();
    run.outputOfA = player.Output() + Contents(work + "/home_a/err.txt");
    return run;
}

// The same story with A in a window under a virtual X server: A's program plays its script's sync
// points itself and announces each press, move, release and key, which xdotool then plays on the
// display; B runs headless.
TEST(OnlineRoad, AWindowPlayedByXdotoolAgainstAHeadlessB)
{
    ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
    std::unique_ptr<FakeGameRoom> room = MakeRoom();
    const std::string work = FreshFolder("window");
    const std::string assets = AssetsFor(*room, work + "/assets");
    const WindowRun run = PlayAInAWindow(*room, work, assets, ScriptOf, [&](Child& a, Child& b, const std::function<bool()>& played) {
        return ServeUntilBothEnd(*room, a, b, work, 3000, played);
    });
    EXPECT_TRUE(run.played.empty()) << run.played;
    EXPECT_EQ(run.first, 0) << run.outputOfA;
    EXPECT_EQ(run.second, 0) << Contents(work + "/home_b/out.txt");
    ExpectTheStory(*room);
    if (run.first != 0 || run.second != 0)
        return;
    // The window's own shots go at the pace of real time: they are there; B's match the references.
    for (const std::string& shot : ShotsOf(Contents(ScriptOf('a'))))
        EXPECT_TRUE(std::filesystem::is_regular_file(work + "/home_a/" + shot + ".png")) << shot;
    ExpectTheShots(work, 'b');
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

// --- The chat room: a line typed by A reaches B, and B's answer reaches A --------------------------

constexpr const char* kLineOfA = "hello bob";
constexpr const char* kLineOfB = "hi ann";
// Room lines are dated an hour into the seeded runs' day (2026-01-01 01:00 UTC).
constexpr int64_t kChatLineTime = 1767229200;

std::string ChatScriptOf(char side)
{
    return kFolder + "/online_chat_" + side + ".script";
}

std::unique_ptr<FakeGameRoom> MakeChatRoom()
{
    FakeGameRoom::Settings settings;
    settings.seed = 3;
    settings.accounts = {{kA, "Ann", 1, 3}, {kB, "Bob", 2, 4}};
    settings.chatLineTime = kChatLineTime;
    return std::make_unique<FakeGameRoom>(settings);
}

// One side in the room, from the menu's chat key: A types its line at once (the room shows a
// newcomer the latest lines, so B may join later); B answers once A's line is there; each ends
// once both lines show in its rows.
class ChatSide : public ScriptWriter
{
public:
    ChatSide(AppDelegate& app, char side) : ScriptWriter(app, "."), _side(side)
    {
        _takeMoveOffer = false;
    }

private:
    static std::string Shown(const std::string& line)
    {
        std::string state = "text=" + line;
        std::replace(state.begin(), state.end(), ' ', '_');
        return state;
    }

    bool Walk() override
    {
        if (Story())
            return true;
        std::string rows;
        const _QNCommunicationChannel* room =
            g_QNCommunicationManager != nullptr ? g_QNCommunicationManager->GetGlobalChat() : nullptr;
        for (size_t i = 0; room != nullptr && i < room->GetUnits().size(); ++i)
            if (auto* line = dynamic_cast<const _QNCommunicationMessage*>(room->GetUnits()[i].get()))
                rows += std::string(rows.empty() ? "" : ", ") + "\"" + (line->GetText() != nullptr ? line->GetText() : "") + "\"";
        std::fprintf(stderr, "the room's lines: %s; joined %d (the frame: failure.png)\n", rows.c_str(),
                     room != nullptr ? room->GetJoined() : -1);
        Host().Screenshot("failure.png");
        return false;
    }

    bool Story()
    {
        Comment("signed in from a fresh data folder; the menu's chat key opens the room");
        if (!WaitScreen(kScreenMenuKind, 300) || !WaitReady("menu", 300))
            return false;
        if (!TakeTheMoveOfferOnceOpen())
            return false;
        Key("c");
        if (!WaitUntil([] { return g_QNGUIManager->IsChatShown(); }, "the chat panel", 10))
            return false;
        Frames(30);
        if (_side == 'b') {
            Comment("A's line, then B's answer");
            if (!WaitReady(Shown(kLineOfA), 300))
                return false;
            Frames(10);
        }
        Comment("Return takes the line, the text, Return sends it");
        Key("return");
        Frames(2);
        Type(_side == 'a' ? kLineOfA : kLineOfB);
        Frames(2);
        Key("return");
        Comment("both lines in the rows");
        if (!WaitReady(Shown(kLineOfA), 300) || !WaitReady(Shown(kLineOfB), 300))
            return false;
        Frames(30);
        return Shot(std::string("online_chat_") + _side);
    }

    char _side;
};

TEST(RoomChat, WriterPlaysOneSide)
{
    if (!WriteTheSideNamedIn<ChatSide>("VELMORA_CHAT_SIDE", ChatScriptOf))
        GTEST_SKIP() << "run by RoomChat.WrittenByTalkingOnBothSides";
}

// What the room saw of the exchange: both joined, each line once from its writer, in order.
void ExpectTheExchange(const FakeGameRoom& room)
{
    SCOPED_TRACE(RoomLog(room));
    EXPECT_EQ(room.ChatMembers().size(), 2u);
    const auto& log = room.Log();
    const auto first = std::find(log.begin(), log.end(), "chat line of 501: " + std::string(kLineOfA));
    const auto second = std::find(log.begin(), log.end(), "chat line of 502: " + std::string(kLineOfB));
    EXPECT_NE(first, log.end());
    EXPECT_NE(second, log.end());
    EXPECT_LT(first, second) << "B answers A's line";
    for (int32_t account : {kA, kB})
        EXPECT_EQ(room.Count(account, 60), 1u) << account;
}

// The rows of one side's shot against its reference. Above them the menu shows through the panel,
// and its button's shine runs on the clock, which the waits for the other program keep to real
// time: that part is taken from the reference.
void ExpectTheChatShot(const std::string& work, char side)
{
    const std::string shot = std::string("online_chat_") + side;
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    ASSERT_TRUE(ImageCodec::ReadPngStraight(work + "/home_" + side + "/" + shot + ".png", width, height, rgba));
    int referenceWidth = 0, referenceHeight = 0;
    std::vector<std::uint8_t> reference;
    ASSERT_TRUE(ImageCodec::ReadPngStraight(kFolder + "/references/" + shot + ".png", referenceWidth, referenceHeight,
                                            reference));
    ASSERT_EQ(std::make_pair(width, height), std::make_pair(referenceWidth, referenceHeight));
    const size_t rowsTop = size_t(width) * size_t(height / 2) * 4;
    std::copy(reference.begin(), reference.begin() + long(rowsTop), rgba.begin());
    EXPECT_TRUE(MatchesReference(rgba, width, height, "EndToEnd", shot, 3, kShotPixels / 100));
}

TEST(RoomChat, WrittenByTalkingOnBothSides)
{
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (!update || std::string(update) != "1")
        GTEST_SKIP() << "writes the scripts and their references with VELMORA_UPDATE_REFERENCES=1";
    std::unique_ptr<FakeGameRoom> room = MakeChatRoom();
    const std::string work = FreshFolder("chat_writers");
    const std::string assets = AssetsFor(*room, work + "/assets");
    Child a;
    Child b;
    const auto start = [&](Child& child, char side) {
        return StartWriter(child, "RoomChat.WriterPlaysOneSide", "VELMORA_CHAT_SIDE", side, work, assets, {"TZ=UTC"});
    };
    ASSERT_TRUE(StartAThenB(*room, kA, a, b, start, work + "/writer_a.txt"));
    const auto [first, second] = ServeBoth(*room, a, b, 900, nullptr);
    EXPECT_EQ(first, 0) << Contents(work + "/writer_a.txt");
    EXPECT_EQ(second, 0) << Contents(work + "/writer_b.txt");
    ExpectTheExchange(*room);
    if (::testing::Test::HasFailure())
        return;
    for (char side : {'a', 'b'}) {
        const std::string shot = std::string("online_chat_") + side + ".png";
        std::filesystem::copy_file(work + "/home_" + side + "/" + shot, kFolder + "/references/" + shot,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(work);
}

TEST(RoomChat, TwoProgramsTalkInTheRoom)
{
    std::unique_ptr<FakeGameRoom> room = MakeChatRoom();
    const std::string work = FreshFolder("chat");
    const std::string assets = AssetsFor(*room, work + "/assets");
    Child a;
    Child b;
    const auto start = [&](Child& child, char side) { return StartSide(child, side, ChatScriptOf(side), work, assets); };
    ASSERT_TRUE(StartAThenB(*room, kA, a, b, start, work + "/home_a/out.txt"));
    const auto [first, second] = ServeBoth(*room, a, b, 900, nullptr);
    EXPECT_EQ(first, 0) << Contents(work + "/home_a/out.txt");
    EXPECT_EQ(second, 0) << Contents(work + "/home_b/out.txt");
    ExpectTheExchange(*room);
    if (first != 0 || second != 0)
        return;
    for (char side : {'a', 'b'})
        ExpectTheChatShot(work, side);
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

// A in a window under a virtual X server, its keys and line typed by xdotool; B headless.
TEST(RoomChat, AWindowTypedByXdotoolAgainstAHeadlessB)
{
    ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
    std::unique_ptr<FakeGameRoom> room = MakeChatRoom();
    const std::string work = FreshFolder("chat_window");
    const std::string assets = AssetsFor(*room, work + "/assets");
    const WindowRun run = PlayAInAWindow(*room, work, assets, ChatScriptOf, [&](Child& a, Child& b, const std::function<bool()>& played) {
        return ServeBoth(*room, a, b, 900, played);
    });
    EXPECT_TRUE(run.played.empty()) << run.played;
    EXPECT_EQ(run.first, 0) << run.outputOfA;
    EXPECT_EQ(run.second, 0) << Contents(work + "/home_b/out.txt");
    ExpectTheExchange(*room);
    if (run.first != 0 || run.second != 0)
        return;
    EXPECT_TRUE(std::filesystem::is_regular_file(work + "/home_a/online_chat_a.png"));
    ExpectTheChatShot(work, 'b');
    if (!::testing::Test::HasFailure())
        std::filesystem::remove_all(work);
}

} // namespace

// The road a new player takes, by mouse alone, in a fresh data folder: the sign-in panel, "Skip
// log-in", the menu, the lobby, the training page against the computer, a whole one-point match on
// the board, its finish, and back to the lobby. The script and its reference shots are written by playing the
// road in this process (VELMORA_UPDATE_REFERENCES=1); every run then plays the script with the real
// program and compares what it drew.

#include "AppDelegate.h"
#include "ImageCodec.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNGUIManager.h"
#include "QNMenuScreen.h"
#include "QNBoard.h"
#include "QNBoardChip.h"
#include "QNBoardGeometry.h"
#include "QNBoardScreen.h"
#include "QNBackButton.h"
#include "QNCheckBox.h"
#include "QNFinishNotification.h"
#include "QNGUIVBox.h"
#include "QNGreenButton.h"
#include "QNMatch.h"
#include "QNPlayButton.h"
#include "QNEventQueue.h"
#include "QNGameRound.h"
#include "QNStartNotification.h"
#include "QNTrainAILobbyPage.h"
#include "QNTurnStep.h"
#include "QNScreenFactory.h"
#include "RenderHost.h"
#include "ScriptWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSeed = 7;
const std::string kFolder = VELMORA_END_TO_END_DIR;
const std::string kScript = kFolder + "/road.script";

class Road : public ScriptWriter
{
public:
    using ScriptWriter::ScriptWriter;

private:
    bool Walk() override
    {
        Comment("a fresh data folder signs in automatically: the panel comes over the menu");
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return g_QNGUIManager->IsAuthorizationShown(); }, "the sign-in panel"))
            return false;
        Frames(60);
        if (!Shot("signin") || !Tap(FindButton("Skip log-in"), "Skip log-in"))
            return false;

        Comment("the plain menu");
        if (!WaitUntil([] { return !g_QNGUIManager->GetAuthorization(); }, "the panel to go") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu"))
            return false;
        Frames(60);
        if (!Shot("menu") || !Tap(FindTop<_QNPlayButton>(), "the play button"))
            return false;

        Comment("the lobby");
        if (!WaitUntil([] { return MenuState() == _QNMenuScreen::kLobby; }, "the lobby"))
            return false;
        Frames(60);
        if (!Shot("lobby") || !Tap(FindText("Training"), "the training section"))
            return false;

        Comment("the page against the computer: Backgammon, one point, no cube, Novice");
        if (!WaitUntil([] { return FindTop<_QNTrainAILobbyPage>() != nullptr; }, "the training page"))
            return false;
        Frames(60);
        if (!Shot("training"))
            return false;
        _QNTrainAILobbyPage* page = FindTop<_QNTrainAILobbyPage>();
        if (!Choose(page, page->GetLengthBox(0), true) || !Choose(page, page->GetCubeBox(), false) ||
            !Choose(page, page->GetLevelBox(0), true) || !Reveal(page, page->GetStartButton()))
            return false;
        Frames(30);
        if (!Shot("training_chosen") || !Tap(page->GetStartButton(), "StartGame"))
            return false;

        Comment("the board: the countdown, then the whole match");
        if (!WaitScreen(kScreenBoard) ||
            !WaitUntil([] { return FindText("2") != nullptr; }, "the countdown's 2", 20))
            return false;
        if (!Shot("countdown") || !PlayMatch())
            return false;
        Frames(90);
        _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
        if (!Shot("finish") || !Tap(screen->GetFinishNotification()->GetBackButton(), "back"))
            return false;

        Comment("back in the lobby");
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kLobby; }, "the lobby again"))
            return false;
        Frames(60);
        return Shot("lobby_again");
    }

    // Scrolls the page until the component sits inside the screen, by dragging the page's rows.
    bool Reveal(_QNTrainAILobbyPage* page, _QNGUIComponent* component)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            float x = 0, y = 0;
            Centre(component, x, y);
            const float bottom = _QNGUIComponent::ScreenHeight() - 30.0f;
            if (component->TakesPartInInput() && y > 60.0f && y < bottom)
                return true;
            // The scroll's left margin holds no control that would take the touch for itself.
            const float px = page->GetScroll()->GetBounds()[0] + 4.0f;
            const float by = y > bottom ? std::max(60.0f, bottom - (y - bottom) - 40.0f) : y;
            // Held still before the release, the page keeps no speed and rests on whole pixels,
            // where the window road's slow steps can bring it too. The hold comes out of the wait
            // after the drag: the frames before the match stay as many, and so does the match.
            constexpr int kHold = 30;
            Drag(px, y > bottom ? bottom : 80.0f, px, y > bottom ? by : 80.0f + (80.0f - y) + 40.0f, 30, kHold);
            Frames(60 - kHold);
        }
        return Fail("could not scroll to a row of the training page");
    }

    // Brings a check box to the wanted state with a tap (nothing when it is there already).
    bool Choose(_QNTrainAILobbyPage* page, _QNCheckBox* box, bool checked)
    {
        if (!box)
            return Fail("a training choice is missing");
        if (!box->_visible || box->IsChecked() == checked)
            return true;
        if (!Reveal(page, box) || !Tap(box, "a training choice"))
            return false;
        Frames(20);
        return box->IsChecked() == checked || Fail("a training choice did not take the tap");
    }

    // The human plays side 0 by mouse until the finish notification is up; the computer plays side 1.
    bool PlayMatch()
    {
        constexpr int kMostFrames = 60 * 60 * 30;
        for (int frame = 0; frame < kMostFrames; ++frame)
        {
            _QNBoardScreen* screen = _QNBoardScreen::GetCurrent();
            if (!screen)
                return Fail("the board screen went away during the match");
            if (screen->GetFinishNotification() && screen->GetFinishNotification()->_visible)
                return true;
            if (!Act(*screen->GetBoard()))
                Frames(1);
        }
        return Fail("the match did not end within half an hour of game time");
    }

    static bool Shows(const _QNGUIComponent* button)
    {
        return button && button->_visible && button->GetAlpha() >= 255.0f && button->TakesPartInInput();
    }

    // One thing the human would do now; false when there is nothing to do this frame.
    bool Act(_QNBoard& board)
    {
        _QNMatch* match = GetCurrentMatch();
        _QNGameRound* round = match ? match->GetRound() : nullptr;
        if (!round)
            return false;
        if (round->GetTurnStep() != _QNTurnStep::ThrowRequested && Shows(board.GetThrowButton(0)))
        {
            // The window road waits for this picture before its first throw: the countdown has
            // gone, the opening die rests and the button takes taps.
            if (!_throwShown)
            {
                _throwShown = true;
                Frames(60);
                return Shot("throw");
            }
            return Tap(board.GetThrowButton(0), "the throw button");
        }
        if (Shows(board.GetEndTurnButton()))
            return Tap(board.GetEndTurnButton(), "the end-turn button");
        if (round->GetSideToMove() != 0 ||
            (round->GetTurnStep() != _QNTurnStep::MovesKnown && round->GetTurnStep() != _QNTurnStep::Moving) ||
            Busy(board, *match))
            return false;
        const _QNMove* next = NextMove(*round);
        if (!next)
            return false;
        if (!_boardShown)
        {
            // The human's first throw, before any checker moves.
            _boardShown = true;
            Frames(30);
            return Shot("board");
        }
        const int variant = match->_variant;
        const int from = BoardPointForSide(next->from, 0, variant);
        const int to = BoardPointForSide(next->to, 0, variant);
        _QNBoardChip* checker = TopChecker(board, from);
        if (!checker)
            return Fail("no checker of the human's on point " + std::to_string(from));
        float x = 0, y = 0;
        Centre(checker, x, y);
        float tx = 0, ty = 0;
        Spot(board, to, tx, ty);
        Drag(x, y, tx, ty, 10);
        Frames(2);
        return true;
    }

    static bool Busy(const _QNBoard& board, const _QNMatch& match)
    {
        for (const _QNBoardChip* checker : board.GetCheckers())
            if (checker->IsMoving())
                return true;
        return !match.GetEventQueue().GetPending().empty();
    }

    // The next move of the first legal sequence that continues the moves made.
    static const _QNMove* NextMove(const _QNGameRound& round)
    {
        const std::vector<_QNMove>& made = round.GetMovesMade();
        for (const _QNMoveList& sequence : round.GetMoveSequences())
        {
            if (sequence.Size() <= static_cast<int>(made.size()))
                continue;
            bool follows = true;
            for (size_t i = 0; i < made.size() && follows; ++i)
                follows = sequence[static_cast<int>(i)].from == made[i].from &&
                          sequence[static_cast<int>(i)].to == made[i].to;
            if (follows)
                return &sequence[static_cast<int>(made.size())];
        }
        return nullptr;
    }

    static _QNBoardChip* TopChecker(const _QNBoard& board, int place)
    {
        _QNBoardChip* top = nullptr;
        for (_QNBoardChip* checker : board.GetCheckers())
            if (checker->GetSide() == 0 && checker->GetPoint() == place &&
                (!top || checker->GetStackOffset() > top->GetStackOffset()))
                top = checker;
        return top;
    }

    // Where a drop lands on a place of side 0's numbering: the middle of a point's column near its
    // first slot, or beside the board for the tray; board units scaled as the screen shows the board.
    static void Spot(const _QNBoard& board, int place, float& x, float& y)
    {
        const float* b = board.GetBounds();
        const float scale = (b[2] - b[0]) / board.GetWidth();
        if (place == kBoardTray)
        {
            x = b[0] + 462.0f * scale;
            y = b[1] + 250.0f * scale;
            return;
        }
        const _QNBoardMetrics& m = _QNBoardMetrics::Current();
        const _QNPoint anchor = GetPointAnchor(0, place, 0.0f);
        x = b[0] + (anchor.x + m.column / 2.0f) * scale;
        y = b[1] + (anchor.y + m.checker / 2.0f) * scale;
    }

    bool _throwShown = false;
    bool _boardShown = false;

    static int MenuState()
    {
        _QNMenuScreen* menu = GetMenuScreen();
        return menu ? menu->GetState() : -1;
    }
};

// A fresh home for one run of the game, of its own: runs from two build trees may overlap.
std::string FreshHome(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_road_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder for the road: " + pattern);
    return pattern;
}

std::vector<std::string> ShotsOf(const std::string& script)
{
    std::vector<std::string> shots;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        if (const size_t at = line.find(" shot "); at != std::string::npos && line[0] != '#')
            shots.push_back(line.substr(at + 6, line.size() - at - 10));  // without ".png"
    return shots;
}

TEST(Road, WrittenByPlayingItInProcess)
{
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (!update || std::string(update) != "1")
        GTEST_SKIP() << "writes the script and its references with VELMORA_UPDATE_REFERENCES=1";
    const std::string home = FreshHome("writer");
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    setenv("ALSOFT_DRIVERS", "null", 1);

    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    AppDelegate app;
    Road road(app, kFolder + "/references");
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    options.seed = kSeed;
    options.driver = &road;
    // The phone at its smallest scale, in both runs: the road is long and every frame is drawn.
    options.device = "phone";
    options.scale = 1;
    EXPECT_EQ(app.Run(options, &_QNCoreRoot::Create), 0) << road.Failure();
    ASSERT_TRUE(road.Failure().empty()) << road.Failure();
    std::ofstream(kScript) << "# Written by test_end_to_end with VELMORA_UPDATE_REFERENCES=1 (seed "
                           << kSeed << "): do not edit by hand.\n"
                           << road.Script();
}

TEST(Road, TheProgramPlaysTheScriptAndDrawsTheReferences)
{
    std::stringstream script;
    script << std::ifstream(kScript).rdbuf();
    const std::vector<std::string> shots = ShotsOf(script.str());
    ASSERT_FALSE(shots.empty()) << kScript << " holds no shots";

    const std::string home = FreshHome("program");
    const std::string command = "cd '" + home + "' && env HOME='" + home +
                                "' XDG_DATA_HOME= XDG_CACHE_HOME= VELMORA_DATA_DIR= VELMORA_CACHE_DIR= "
                                "ALSOFT_DRIVERS=null '" VELMORA_PROGRAM "' --device phone --scale 1 --headless --seed " +
                                std::to_string(kSeed) + " --script '" + kScript + "' >'" + home +
                                "/out.txt' 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream output;
    output << std::ifstream(home + "/out.txt").rdbuf();
    ASSERT_EQ(status, 0) << output.str();
    for (const std::string& shot : shots)
    {
        SCOPED_TRACE(shot);
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        ASSERT_TRUE(ImageCodec::ReadPngStraight(home + "/" + shot + ".png", width, height, rgba)) << output.str();
        EXPECT_TRUE(MatchesReference(rgba, width, height, "EndToEnd", shot));
    }
}

}  // namespace

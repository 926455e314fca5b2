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
#include "TrainingRoad.h"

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

class Road : public TrainingRoad
{
public:
    Road(AppDelegate& app, std::string shotFolder) : TrainingRoad(app, std::move(shotFolder))
    {
        _throwShot = "throw";
        _firstMoveShot = "board";
    }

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
};

TEST(Road, WrittenByPlayingItInProcess)
{
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (!update || std::string(update) != "1")
        GTEST_SKIP() << "writes the script and its references with VELMORA_UPDATE_REFERENCES=1";
    AppDelegate app;
    Road road(app, kFolder + "/references");
    EXPECT_EQ(RunInProcess(app, road, FreshHome("writer"), kSeed), 0) << road.Failure();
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

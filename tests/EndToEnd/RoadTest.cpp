// The road a new player takes, by mouse alone, in a fresh data folder: the sign-in panel, "Skip
// log-in", the menu, the lobby. The script and its reference shots are written by playing the
// road in this process (VELMORA_UPDATE_REFERENCES=1); every run then plays the script with the real
// program and compares what it drew.

#include "AppDelegate.h"
#include "ImageCodec.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNGUIManager.h"
#include "QNMenuScreen.h"
#include "QNPlayButton.h"
#include "QNScreenFactory.h"
#include "RenderHost.h"
#include "ScriptWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
        return Shot("lobby");
    }

    static int MenuState()
    {
        _QNMenuScreen* menu = GetMenuScreen();
        return menu ? menu->GetState() : -1;
    }
};

// A fresh home for one run of the game.
std::string FreshHome(const std::string& name)
{
    const std::string home = ::testing::TempDir() + "/velmora_road_" + name;
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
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
                                "ALSOFT_DRIVERS=null '" VELMORA_PROGRAM "' --headless --seed " +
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

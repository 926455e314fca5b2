#pragma once
// Two whole programs against the fake game room: their packs, their folders and the child
// processes they run in.

#include "AppDelegate.h"
#include "FakeGameRoom.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNScreenFactory.h"
#include "ScriptWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The program's packaged packs with a "hosts.xml" that names the room.
inline std::string AssetsFor(const FakeGameRoom& room, const std::string& folder)
{
    const char* packaged = std::getenv("VELMORA_ASSET_DIR");
    if (packaged == nullptr)
        throw std::runtime_error("VELMORA_ASSET_DIR is not set");
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(packaged))
        if (entry.path().filename() != "hosts.xml")
            std::filesystem::create_symlink(entry.path(), std::filesystem::path(folder) / entry.path().filename());
    std::ofstream(folder + "/hosts.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hosts>\n"
                                            "    <host name=\"GameServer\" host=\"127.0.0.1\" port=\""
                                         << room.Port() << "\" />\n</hosts>\n";
    return folder;
}

inline std::string FreshFolder(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_online_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder: " + pattern);
    return pattern;
}

// A child process, ended when it goes out of scope.
class Child
{
public:
    ~Child()
    {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
    }
    // Runs in `folder`, where its screenshots go.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& folder, const std::string& output)
    {
        _pid = fork();
        if (_pid != 0)
            return _pid > 0;
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        for (const std::string& pair : environment) {
            const size_t at = pair.find('=');
            setenv(pair.substr(0, at).c_str(), pair.substr(at + 1).c_str(), 1);
        }
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    // The exit status once it ended; -1 while it runs.
    int Poll()
    {
        if (_pid <= 0)
            return _status;
        int status = 0;
        if (waitpid(_pid, &status, WNOHANG) != _pid)
            return -1;
        _pid = -1;
        _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return _status;
    }

private:
    pid_t _pid = -1;
    int _status = -1;
};

inline std::string Contents(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Plays one side in this process, headless on the phone at scale 1, by the writer's hand, and
// writes its script with the header line `header`.
inline void PlayOneSide(AppDelegate& app, ScriptWriter& player, uint32_t seed, const std::string& script,
                        const std::string& header)
{
    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    options.seed = seed;
    options.driver = &player;
    options.device = "phone";
    options.scale = 1;
    EXPECT_EQ(app.Run(options, &_QNCoreRoot::Create), 0) << player.Failure();
    ASSERT_TRUE(player.Failure().empty()) << player.Failure();
    std::ofstream(script) << header << "\n" << player.Script();
}

// This test program run again as one side's writer (its test `filter`, the side in `sideVariable`),
// at home in `work`/home_<side>, its output in `work`/writer_<side>.txt.
inline bool StartWriter(Child& child, const std::string& filter, const std::string& sideVariable, char side,
                        const std::string& work, const std::string& assets)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string home = work + "/home_" + side;
    std::filesystem::create_directories(home);
    return child.Start({self, "--gtest_filter=" + filter},
                       {sideVariable + "=" + side, "HOME=" + home, "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "VELMORA_DATA_DIR=",
                        "VELMORA_CACHE_DIR=", "ALSOFT_DRIVERS=null", "VELMORA_ASSET_DIR=" + assets},
                       home, work + "/writer_" + side + ".txt");
}

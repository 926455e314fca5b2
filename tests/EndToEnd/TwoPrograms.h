#pragma once
// Two whole programs against the fake game room: their packs, their folders and the child
// processes they run in.

#include "FakeGameRoom.h"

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

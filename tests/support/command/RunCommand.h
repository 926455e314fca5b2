#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// What a shell script printed and how it ended.
struct CommandResult
{
    int status = -1;  // exit status, -1 when it did not exit
    std::string out;
    std::string err;
};

// Runs a bash script. CTest runs the tests of a file in parallel processes: each uses files of its own.
inline CommandResult RunScript(const std::string& script)
{
    const std::string stem = ::testing::TempDir() + "/velmora_command_" + std::to_string(getpid());
    const std::string file = stem + ".sh", out = stem + ".out", err = stem + ".err";
    std::ofstream(file) << script;
    const int status = std::system(("bash " + file + " >" + out + " 2>" + err).c_str());
    auto read = [](const std::string& path) {
        std::stringstream text;
        text << std::ifstream(path).rdbuf();
        std::remove(path.c_str());
        return text.str();
    };
    CommandResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read(out);
    result.err = read(err);
    std::remove(file.c_str());
    return result;
}

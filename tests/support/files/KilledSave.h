#pragma once
// What a save killed half-way leaves beside its file: the atomic file's temporary "<name>.XXXXXX".
// A real one, from a child process killed (SIGKILL) while it saves, and planted ones; both dated
// back as the next start of the game sees them, older than itself.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

// The names of the temporaries beside the file, sorted.
inline std::vector<std::string> TemporariesOf(const std::string& path)
{
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".";
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool ours = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            ours = ours && std::isalnum(static_cast<unsigned char>(name[i]));
        if (ours)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An hour back: older than the process that loads next.
inline void AgeFile(const std::string& path)
{
    const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Leaves the temporaries of saves killed before their rename beside the file, each with a part of
// a store in it, all dated back.
inline void PlantTemporaries(const std::string& path, const std::vector<std::string>& suffixes = {"a1B2c3", "Zz9Zz9"})
{
    for (const std::string& suffix : suffixes) {
        const std::string name = path + "." + suffix;
        std::ofstream(name, std::ios::binary) << "a save cut short";
        AgeFile(name);
    }
}

// Runs saves of the file's own bytes in a child process and kills it while a save's temporary
// exists; true when one was left behind (dated back then). The file keeps its bytes: every save
// that finished wrote the same.
inline bool KillSaveMidway(const std::string& path)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        pid_t child = 0;
        const char* argv[] = {VELMORA_ATOMIC_SAVER, path.c_str(), nullptr};
        if (posix_spawn(&child, VELMORA_ATOMIC_SAVER, nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
            return false;
        // The saver's first temporary, however slow its start on a loaded machine.
        for (int wait = 0; wait < 60000 && TemporariesOf(path).empty(); ++wait)
            ::usleep(1000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::vector<std::string> left = TemporariesOf(path);
        if (left.empty())
            continue;  // killed between a rename and the next save: again
        const std::string folder = std::filesystem::path(path).parent_path().string();
        for (const std::string& name : left)
            AgeFile(folder + "/" + name);
        return true;
    }
    return false;
}

#pragma once
// Starting a program from a test process that runs threads of its own (a fake server, the
// sanitizer's, a driver's): between fork() and exec the child may only call async-signal-safe
// functions, since a lock another thread held at the fork (the allocator's, the environment's)
// is never released in the child. So everything it needs is made before the fork.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

// Where the child's standard streams go.
struct ChildStreams
{
    std::string output;        // standard output and error to this file (none: they stay)
    int stdoutFd = -1;         // standard output here instead (kept open in the child)
    bool closeOthers = false;  // every other descriptor above 2 closed, but keepFd
    int keepFd = -1;
};

// This process's environment with the changes ("NAME=value" sets, "NAME=" empties).
inline std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** pair = environ; pair != nullptr && *pair != nullptr; ++pair)
        environment.emplace_back(*pair);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(environment, [&name](const std::string& pair) { return pair.rfind(name, 0) == 0; });
        environment.push_back(change);
    }
    return environment;
}

// The program a name stands for: itself when it holds a "/", else the first executable of that
// name on the environment's PATH; empty when there is none.
inline std::string ProgramPath(const std::string& name, const std::vector<std::string>& environment)
{
    if (name.find('/') != std::string::npos)
        return name;
    std::string folders = "/usr/local/bin:/usr/bin:/bin";
    for (const std::string& pair : environment)
        if (pair.rfind("PATH=", 0) == 0)
            folders = pair.substr(5);
    for (size_t at = 0; at <= folders.size();) {
        const size_t end = std::min(folders.find(':', at), folders.size());
        const std::string candidate = (end > at ? folders.substr(at, end - at) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return {};
}

// Runs argv (its first word a path or a name on the PATH) in a child with the environment changes,
// in `folder` (none: here): its process id, or -1 when it could not start. A child that cannot
// enter the folder ends with 126.
inline pid_t StartChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& changes,
                               const std::string& folder, const ChildStreams& streams)
{
    if (argv.empty())
        return -1;
    std::vector<std::string> environment = ChangedEnvironment(changes);
    const std::string program = ProgramPath(argv[0], environment);
    if (program.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> pairs;
    for (std::string& pair : environment)
        pairs.push_back(pair.data());
    pairs.push_back(nullptr);
    const long openMax = sysconf(_SC_OPEN_MAX);
    const int lastFd = openMax > 0 && openMax < 1024 ? static_cast<int>(openMax) - 1 : 1023;

    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // The child: async-signal-safe calls only.
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        _exit(126);
    const int out = streams.output.empty() ? -1 : open(streams.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (streams.stdoutFd >= 0)
        dup2(streams.stdoutFd, 1);
    else if (out >= 0)
        dup2(out, 1);
    if (out >= 0)
        dup2(out, 2);
    if (streams.closeOthers) {
        for (int fd = 3; fd <= lastFd; ++fd)
            if (fd != streams.keepFd)
                close(fd);
    } else if (out > 2) {
        close(out);
    }
    execve(program.c_str(), args.data(), pairs.data());
    _exit(127);
}

#pragma once
// A whole program in a window of a virtual X server of its own, played by xdotool: the program
// runs a written script with "--script", announces each press, move, release and key on its
// standard output ("velmora: awaiting down X Y") and waits until the window system brings it; the
// player here reads the announcements from the program's output file and plays them. Text typed
// into a field is no script step: a "# type: TEXT" comment after a step types TEXT once that step
// has been played (the writer puts it after a step the program announces only once the field has
// the keyboard).

#include "TwoPrograms.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

inline bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command on the display; its standard output when it ended well.
inline std::optional<std::string> RunOn(const std::string& display, const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("DISPLAY", display.c_str(), 1);
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// Xvfb on a free display number (it writes the number it took), ended with the object.
class XvfbDisplay
{
public:
    bool Start(const std::string& folder)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const bool started = _server.Start({"/bin/sh", "-c", "exec Xvfb -displayfd " + std::to_string(fds[1]) +
                                                                 " -screen 0 1024x768x24 -nolisten tcp -noreset"},
                                           {}, folder, folder + "/xvfb.txt");
        close(fds[1]);
        std::string number;
        char c = 0;
        while (started && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        _name = number.empty() ? "" : ":" + number;
        return !_name.empty();
    }
    const std::string& Name() const { return _name; }

private:
    Child _server;
    std::string _name;
};

// Plays what the program announces in its output file, in order, on the display; the pointer moves
// relative to the game's window, so nothing depends on where the window stands.
class XdotoolPlayer
{
public:
    XdotoolPlayer(std::string display, std::string output, const std::string& script)
        : _display(std::move(display)), _output(std::move(output))
    {
        // After which announced step (counted from 0) each text is typed.
        std::istringstream lines(script);
        int steps = 0;
        for (std::string line; std::getline(lines, line);)
        {
            std::istringstream words(line);
            std::string first, verb;
            words >> first >> verb;
            if (first == "#" && verb == "type:" && steps > 0)
                _typing[steps - 1] = line.substr(line.find("type: ") + 6);
            else if (first != "#" && (verb == "down" || verb == "move" || verb == "up" || verb == "key"))
                ++steps;
        }
    }

    // Plays what was announced since the last call; false (with Failure) when xdotool failed.
    bool operator()()
    {
        const std::string text = Contents(_output);
        for (size_t end; (end = text.find('\n', _read)) != std::string::npos; _read = end + 1)
        {
            static const std::string kAwaiting = "velmora: awaiting ";
            const std::string line = text.substr(_read, end - _read);
            if (line.rfind(kAwaiting, 0) == 0)
                _steps.push_back(line.substr(kAwaiting.size()));
        }
        while (_played < _steps.size() && _failure.empty())
        {
            if (!FindWindow())
                return true;  // not mapped yet: the step waits
            const std::string& step = _steps[_played];
            if (!Play(step))
                _failure = "xdotool failed for \"" + step + "\"";
            const auto typing = _typing.find(static_cast<int>(_played));
            if (_failure.empty() && typing != _typing.end() &&
                !RunOn(_display, {"xdotool", "type", "--delay", "60", typing->second}))
                _failure = "xdotool could not type \"" + typing->second + "\"";
            ++_played;
        }
        return _failure.empty();
    }

    const std::string& Failure() const { return _failure; }
    const std::string& Window() const { return _window; }
    size_t Played() const { return _played; }

private:
    bool FindWindow()
    {
        if (_window.empty())
        {
            const std::optional<std::string> found =
                RunOn(_display, {"xdotool", "search", "--onlyvisible", "--name", "^Velmora$"});
            if (found && !found->empty())
                _window = found->substr(0, found->find('\n'));
        }
        return !_window.empty();
    }

    bool Play(const std::string& step)
    {
        std::istringstream words(step);
        std::string verb;
        words >> verb;
        if (verb == "key")
        {
            std::string name;
            words >> name;
            static const std::map<std::string, std::string> kKeys = {
                {"escape", "Escape"}, {"return", "Return"}, {"f5", "F5"}, {"left", "Left"}, {"right", "Right"}};
            const auto key = kKeys.find(name);
            return key != kKeys.end() && RunOn(_display, {"xdotool", "key", key->second}).has_value();
        }
        int x = 0, y = 0;
        if (!(words >> x >> y))
            return false;
        std::vector<std::string> command = {"xdotool", "mousemove", "--window", _window, std::to_string(x), std::to_string(y)};
        if (verb == "down")
            command.insert(command.end(), {"mousedown", "1"});
        else if (verb == "up")
            command.insert(command.end(), {"mouseup", "1"});
        else if (verb != "move")
            return false;
        return RunOn(_display, command).has_value();
    }

    std::string _display;
    std::string _output;
    std::map<int, std::string> _typing;
    size_t _read = 0;
    std::vector<std::string> _steps;
    size_t _played = 0;
    std::string _window;
    std::string _failure;
};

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

// The display of the window roads here.
using XvfbDisplay = VirtualDisplay;

// Plays what the program announces in its output file, in order, on the display; the pointer moves
// relative to the game's window, so nothing depends on where the window stands.
class AnnouncedStepsPlayer
{
public:
    AnnouncedStepsPlayer(std::string display, std::string output, const std::string& script)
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
            _window = FindGameWindow(_display);
        return !_window.empty();
    }

    bool Play(const std::string& step) { return PlayAnnouncedStep(_display, _window, step); }

    std::string _display;
    std::string _output;
    std::map<int, std::string> _typing;
    size_t _read = 0;
    std::vector<std::string> _steps;
    size_t _played = 0;
    std::string _window;
    std::string _failure;
};

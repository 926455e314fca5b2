/*
 * Turns a line-based script into a list of steps and plays them through a host. Load reads a file
 * and hands its text to Parse, which checks the whole script and drops all steps at the first bad
 * line, so Run does not play the start of a faulty one. Both count frames from the last sync
 * point, and both start again at 0 after one. Run keeps its progress in local variables, so a
 * parsed script can be played again.
 */
#include "ScriptedInput.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Takes one word and accepts it only if all of it is a decimal number in range: "12" passes,
// "12px" fails because end stops at the p. The target keeps its value on failure, which preserves
// defaults set by the caller.
bool ReadInt(std::istringstream& in, long low, long high, int& out)
{
    std::string word;
    if (!(in >> word))
        return false;
    // strtol sets errno on overflow but does not clear it, so an older error would spoil a good
    // number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 10);
    if (errno || *end || end == word.c_str() || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Consumes a word when there is one, so it has to be the last check on a line.
bool AtEnd(std::istringstream& in)
{
    std::string rest;
    return !(in >> rest);
}

}  // namespace

bool ScriptedInput::IsKeyName(const std::string& name)
{
    // Names match exactly, in lower case; the message in Parse repeats this list and must change
    // with it.
    for (const char* known : {"escape", "return", "f5", "left", "right", "c"})
        if (name == known)
            return true;
    return false;
}

bool ScriptedInput::Load(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot read the script " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path, error);
}

bool ScriptedInput::Parse(const std::string& text, const std::string& name, std::string& error)
{
    // 2,160,000 frames at 60 a second.
    constexpr long kMaxFrame = 10L * 60 * 60 * kFramesPerSecond;  // ten hours
    constexpr long kMaxPixel = 100000;
    _steps.clear();
    _name = name;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    int lastFrame = 0;
    // Returns false so that a caller can report and leave in one statement. The line number is
    // captured by reference and is therefore the current one.
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(number) + ": " + what;
        _steps.clear();
        return false;
    };
    // A sync point's optional "within SECONDS", then nothing; the step counts from frame 0.
    auto syncEnd = [&](std::istringstream& in, Step& step, const std::string& after) {
        int seconds = kDefaultWaitSeconds;
        std::string within;
        if (in >> within)
        {
            if (within != "within" || !ReadInt(in, 1, 36000, seconds))
                return fail("expected \"within SECONDS\" after " + after);
        }
        if (!AtEnd(in))
            return fail("unexpected text after the sync point");
        // "within 5" gives 300 frames; the default of 120 seconds gives 7200.
        step.waitFrames = seconds * kFramesPerSecond;
        // Lets the offsets after a sync point start low again without failing the check for going
        // back.
        lastFrame = 0;
        _steps.push_back(step);
        return true;
    };
    while (std::getline(lines, line))
    {
        // Counted before comments and blank lines are skipped, so messages give the line as an
        // editor shows it.
        ++number;
        // Cut before any word is read, so a "#" cannot be part of typed text or a file name.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream in(line);
        std::string first;
        if (!(in >> first))
            continue;
        Step step;
        step.line = number;
        if (first == "screen")
        {
            step.kind = Step::kScreen;
            if (!ReadInt(in, 0, 99, step.screen))
                return fail("\"screen\" needs a screen kind");
            if (!syncEnd(in, step, "the screen kind"))
                return false;
            continue;
        }
        if (first == "until")
        {
            step.kind = Step::kUntil;
            if (!(in >> step.text))
                return fail("\"until\" needs a state");
            if (!syncEnd(in, step, "the state"))
                return false;
            continue;
        }
        // The first word is already taken from the line, so it gets a stream of its own for
        // ReadInt.
        std::istringstream offset(first);
        if (!ReadInt(offset, 0, kMaxFrame, step.frame))
            return fail("a step starts with a frame offset or \"screen\", got \"" + first + "\"");
        // Equal offsets pass, which lets several steps share a frame.
        if (step.frame < lastFrame)
            return fail("frame offsets go back (" + std::to_string(step.frame) + " after " +
                        std::to_string(lastFrame) + ")");
        lastFrame = step.frame;
        std::string verb;
        if (!(in >> verb))
            return fail("a frame offset without a step");
        if (verb == "down" || verb == "move" || verb == "up")
        {
            step.kind = verb == "down" ? Step::kDown : verb == "move" ? Step::kMove : Step::kUp;
            // Negative values are allowed, so a drag can leave the window on any side.
            if (!ReadInt(in, -kMaxPixel, kMaxPixel, step.x) || !ReadInt(in, -kMaxPixel, kMaxPixel, step.y))
                return fail("\"" + verb + "\" needs X and Y in window pixels");
        }
        else if (verb == "key")
        {
            step.kind = Step::kKey;
            if (!(in >> step.text) || !IsKeyName(step.text))
                return fail("\"key\" needs one of escape, return, f5, left, right, c");
        }
        else if (verb == "text")
        {
            step.kind = Step::kText;
            // Takes the whole rest of the line, so inner spaces survive and the check for leftover
            // words finds nothing. The loop below trims the end, including the carriage return of
            // a CRLF file.
            std::getline(in >> std::ws, step.text);
            while (!step.text.empty() && (step.text.back() == ' ' || step.text.back() == '\t' || step.text.back() == '\r'))
                step.text.pop_back();
            if (step.text.empty())
                return fail("\"text\" needs the text to type");
        }
        else if (verb == "shot")
        {
            step.kind = Step::kShot;
            if (!(in >> step.text))
                return fail("\"shot\" needs a file name");
        }
        else if (verb == "quit")
            step.kind = Step::kQuit;
        else
            return fail("unknown step \"" + verb + "\"");
        if (!AtEnd(in))
            return fail("unexpected text after the step");
        _steps.push_back(step);
    }
    return true;
}

bool ScriptedInput::Run(Host& host, std::string& error) const
{
    int frame = 0;  // frames drawn since the last sync point
    for (const Step& step : _steps)
    {
        if (step.kind == Step::kScreen)
        {
            int waited = 0;
            // Asked before a frame is drawn, so a screen already shown costs none.
            while (host.ShownScreen() != step.screen)
            {
                // An ended run counts as success, here and below, not as a sync point that never
                // came.
                if (host.Ended())
                    return true;
                // With a limit of 60, exactly 60 frames are drawn and the screen is asked for once
                // more after the last before the wait fails.
                if (waited++ >= step.waitFrames)
                {
                    error = _name + ":" + std::to_string(step.line) + ": screen " + std::to_string(step.screen) +
                            " was not shown within " + std::to_string(step.waitFrames / kFramesPerSecond) + " s";
                    return false;
                }
                host.Frame();
            }
            // Restarts the count as Parse did, so the next offsets are measured from this moment.
            frame = 0;
            continue;
        }
        if (step.kind == Step::kUntil)
        {
            int waited = 0;
            while (!host.IsReady(step.text))
            {
                if (host.Ended())
                    return true;
                if (waited++ >= step.waitFrames)
                {
                    error = _name + ":" + std::to_string(step.line) + ": " + step.text + " was not reached within " +
                            std::to_string(step.waitFrames / kFramesPerSecond) + " s";
                    return false;
                }
                host.Frame();
                // Only this wait is paced to real time; the wait for a screen runs its frames
                // without a pause.
                host.Pause();
            }
            frame = 0;
            continue;
        }
        // Draws only the difference to the previous step: offsets 10, 10 and 25 draw 10, 0 and 15
        // frames. An offset of 0 acts right after the sync point.
        for (; frame < step.frame && !host.Ended(); ++frame)
            host.Frame();
        // The loop also stops when the host ends, and the step must not be played then.
        if (host.Ended())
            return true;
        switch (step.kind)
        {
        case Step::kDown:
            host.Mouse(0, step.x, step.y);
            break;
        case Step::kMove:
            host.Mouse(1, step.x, step.y);
            break;
        case Step::kUp:
            host.Mouse(2, step.x, step.y);
            break;
        case Step::kKey:
            host.Key(step.text);
            break;
        case Step::kText:
            host.Text(step.text);
            break;
        case Step::kShot:
            if (!host.Screenshot(step.text))
            {
                error = _name + ":" + std::to_string(step.line) + ": cannot write " + step.text;
                return false;
            }
            break;
        case Step::kQuit:
            // Steps written after a quit are checked by Parse but not played.
            return true;
        // Both kinds were handled above and left the loop body with continue, so they do not get
        // here.
        case Step::kScreen:
        case Step::kUntil:
            break;
        }
    }
    return true;
}

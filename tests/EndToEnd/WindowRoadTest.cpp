// The road's first part in a real window: the program runs under a virtual X server of its own,
// xdotool plays the mouse and the keys, and what the display shows is compared with the headless
// references. The positions come from road.script, which is written with the references, so a new
// layout needs nothing here. The window goes at the pace of real time, so the test waits for each
// screen by watching the display, never by counting frames.

#include "ImageCodec.h"
#include "ScriptedInput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status, ...) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;
using Step = ScriptedInput::Step;

const std::string kFolder = VELMORA_END_TO_END_DIR;
constexpr int kTolerance = 3;  // as the headless road's comparison
// A settled screen: its last pictures (about half a second) agree but for a small moving part.
constexpr size_t kRecentPictures = 10;
constexpr int kMostMovingPercent = 6;
// Still pixels a settled screen may differ in, at most: a glint the headless frame caught halfway
// across a button rests elsewhere when the window's pictures catch it still (0.5 % of the frame).
constexpr int kMostStillPerMille = 5;
// The in-game menu's "Exit to menu" button, in window pixels of the phone at scale 1: the one
// position the road never taps, so the script cannot give it.
constexpr int kExitButtonX = 333;
constexpr int kExitButtonY = 271;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Sleep(double seconds)
{
    if (seconds > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process, ended (terminated, then killed) when it goes out of scope.
class Child
{
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // Starts argv with the environment changes ("NAME=value" sets, "NAME=" empties) in folder,
    // output to the file; keepFd stays open in the child.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& folder, const std::string& output, int keepFd = -1)
    {
        _pid = fork();
        if (_pid != 0)
            return _pid > 0;
        for (const std::string& pair : environment)
        {
            const size_t at = pair.find('=');
            setenv(pair.substr(0, at).c_str(), pair.substr(at + 1).c_str(), 1);
        }
        if ((!folder.empty() && chdir(folder.c_str()) != 0))
            _exit(126);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0)
        {
            dup2(out, 1);
            dup2(out, 2);
        }
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }

    // The exit status once it ended within the time; -1 otherwise.
    int Wait(double seconds)
    {
        const Clock::time_point start = Clock::now();
        while (_pid > 0)
        {
            int status = 0;
            if (waitpid(_pid, &status, WNOHANG) == _pid)
            {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Seconds(start) > seconds)
                return -1;
            Sleep(0.05);
        }
        return -1;
    }

    void Stop()
    {
        if (_pid <= 0)
            return;
        kill(_pid, SIGTERM);
        if (Wait(10) < 0 && _pid > 0)
        {
            kill(_pid, SIGKILL);
            waitpid(_pid, nullptr, 0);
        }
        _pid = -1;
    }

private:
    pid_t _pid = -1;
};

// A virtual X server on a free display number, and a connection to it.
class VirtualDisplay
{
public:
    bool Start(const std::string& log, std::string& error)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return (error = "no pipe"), false;
        // -displayfd picks a free display and writes its number: no clash with other runs.
        const bool started = _server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                                            "-nolisten", "tcp", "-noreset"},
                                           {}, "", log, fds[1]);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (started && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return (error = "Xvfb did not start (see " + log + ")"), false;
        _name = ":" + number;
        _display = XOpenDisplay(_name.c_str());
        if (!_display)
            return (error = "cannot connect to Xvfb at " + _name), false;
        return true;
    }

    ~VirtualDisplay()
    {
        if (_display)
            XCloseDisplay(_display);
    }

    const std::string& Name() const { return _name; }
    Display* X() const { return _display; }

private:
    Child _server;
    std::string _name;
    Display* _display = nullptr;
};

// A part of the window, in pixels (right and bottom excluded); the whole window by default.
struct Area
{
    int left, top, right, bottom;
};
constexpr Area kWholeWindow{0, 0, 1 << 20, 1 << 20};

// The game's window on the display, its pictures, and the mouse and keys through xdotool.
class GameWindow
{
public:
    GameWindow(VirtualDisplay& display) : _display(display) {}

    bool Find(double seconds)
    {
        const Clock::time_point start = Clock::now();
        while (Seconds(start) < seconds)
        {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(_display.X(), DefaultRootWindow(_display.X()), &root, &parent, &children, &count))
            {
                for (unsigned i = 0; i < count && !_window; ++i)
                {
                    char* name = nullptr;
                    XWindowAttributes attributes;
                    if (XFetchName(_display.X(), children[i], &name) && name && std::string(name) == "Velmora" &&
                        XGetWindowAttributes(_display.X(), children[i], &attributes) &&
                        attributes.map_state == IsViewable)
                        _window = children[i];
                    if (name)
                        XFree(name);
                }
                if (children)
                    XFree(children);
            }
            if (_window)
                return true;
            Sleep(0.1);
        }
        return false;
    }

    // What the window shows now, as straight RGBA.
    bool Grab(std::vector<std::uint8_t>& rgba, int& width, int& height)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(_display.X(), _window, &attributes))
            return false;
        width = attributes.width;
        height = attributes.height;
        XImage* image = XGetImage(_display.X(), _window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1))
            {
                mask >>= 1;
                ++shift;
            }
            return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
                out[0] = channel(pixel, image->red_mask);
                out[1] = channel(pixel, image->green_mask);
                out[2] = channel(pixel, image->blue_mask);
                out[3] = 255;
            }
        XDestroyImage(image);
        return true;
    }

    // Polls the window until it shows the reference in the area, with the headless road's
    // tolerance, on every pixel that stands still: a part that the window itself shows moving
    // over its last few pictures (a button's sparkles and glint, a pulsing ring or avatar, the
    // connection icon) goes at the pace of real time and is left out, as long as little moves.
    // False with the pixels that still differ, the last picture left as NAME.window.png.
    bool WaitFor(const std::string& name, double seconds, std::string& why, const Area& area = kWholeWindow)
    {
        int rw = 0, rh = 0;
        std::vector<std::uint8_t> reference;
        if (!ImageCodec::ReadPngStraight(kFolder + "/references/" + name + ".png", rw, rh, reference))
            return (why = "no reference " + name + ".png"), false;
        const Clock::time_point start = Clock::now();
        std::deque<std::vector<std::uint8_t>> recent;
        std::vector<std::uint8_t> shot;
        int width = 0, height = 0, bad = -1, moving = -1, best = 1 << 30, bestMoving = 0;
        while (Seconds(start) < seconds)
        {
            if (!Grab(shot, width, height) || width != rw || height != rh)
            {
                Sleep(0.05);
                continue;
            }
            recent.push_back(shot);
            if (recent.size() > kRecentPictures)
                recent.pop_front();
            bad = moving = 0;
            int compared = 0;
            for (int y = std::max(0, area.top); y < std::min(height, area.bottom); ++y)
                for (int x = std::max(0, area.left); x < std::min(width, area.right); ++x)
                {
                    ++compared;
                    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
                    bool moves = false, differs = false;
                    for (size_t c = 0; c < 3; ++c)
                    {
                        int low = 255, high = 0;
                        for (const std::vector<std::uint8_t>& picture : recent)
                        {
                            low = std::min<int>(low, picture[i + c]);
                            high = std::max<int>(high, picture[i + c]);
                        }
                        moves |= high - low > kTolerance;
                        differs |= std::abs(int(shot[i + c]) - int(reference[i + c])) > kTolerance;
                    }
                    moving += moves;
                    bad += differs && !moves;
                }
            if (recent.size() == kRecentPictures && bad * 1000 <= compared * kMostStillPerMille &&
                moving * 100 <= compared * kMostMovingPercent)
            {
                std::printf("window: %s shown after %.1f s (%d pixels moving, %d still ones differ)\n", name.c_str(),
                            Seconds(start), moving, bad);
                return true;
            }
            if (recent.size() == kRecentPictures && bad < best)
            {
                best = bad;
                bestMoving = moving;
            }
        }
        if (!shot.empty())
            ImageCodec::WritePng(name + ".window.png", shot.data(), width, height);
        std::ostringstream text;
        text << "the window did not show " << name << ".png within " << seconds << " s: the last picture ("
             << width << "x" << height << ", written to " << name << ".window.png) differs in " << bad
             << " still pixels (at best " << best << " with " << bestMoving << " moving), " << moving << " pixels moving";
        why = text.str();
        return false;
    }

    // One xdotool command line against the display.
    bool Tool(const std::string& commands)
    {
        const std::string line = "DISPLAY=" + _display.Name() + " xdotool " + commands;
        return std::system(line.c_str()) == 0;
    }

    // A press, its moves and its release, each after its frame offset in real time.
    bool Gesture(const std::vector<Step>& steps)
    {
        std::ostringstream commands;
        int last = steps.front().frame;
        for (const Step& step : steps)
        {
            if (step.frame > last)
                commands << " sleep " << (step.frame - last) / double(ScriptedInput::kFramesPerSecond);
            last = step.frame;
            commands << " mousemove --window " << _window << " " << step.x << " " << step.y;
            if (step.kind == Step::kDown)
                commands << " mousedown 1";
            else if (step.kind == Step::kUp)
                commands << " mouseup 1";
        }
        return Tool(commands.str());
    }

    bool Tap(int x, int y) { return Gesture({{Step::kDown, 0, x, y, 0, 0, "", 0}, {Step::kUp, 2, x, y, 0, 0, "", 0}}); }

    // The window manager's close: WM_DELETE_WINDOW, as a desktop's close button sends it.
    void Close()
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = _window;
        event.xclient.message_type = XInternAtom(_display.X(), "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(_display.X(), "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(_display.X(), _window, False, NoEventMask, &event);
        XFlush(_display.X());
    }

private:
    VirtualDisplay& _display;
    Window _window = 0;
};

// The script's steps between one sync point and the next.
std::vector<std::vector<Step>> Blocks(const ScriptedInput& script)
{
    std::vector<std::vector<Step>> blocks;
    for (const Step& step : script.Steps())
    {
        if (step.kind == Step::kScreen)
            blocks.emplace_back();
        else if (!blocks.empty())
            blocks.back().push_back(step);
    }
    return blocks;
}

// Plays one block in real time: each shot waits for the display to show its reference, and the
// steps after it keep their distance in frames from it. Stops before the first tap that follows
// a drag of the block when onlyFirstTurn (the first human turn ends there).
class BlockPlayer
{
public:
    BlockPlayer(GameWindow& window, double firstWait) : _window(window), _wait(firstWait) {}

    bool Play(const std::vector<Step>& steps, bool onlyFirstTurn, std::set<std::string>& shown, std::string& why)
    {
        Clock::time_point since = Clock::now();
        int sinceFrame = 0;
        bool dragged = false;
        Step lastTap;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const Step& step = steps[i];
            const auto at = [&](int frame) {
                Sleep(double(frame - sinceFrame) / ScriptedInput::kFramesPerSecond - Seconds(since));
            };
            if (step.kind == Step::kShot)
            {
                const std::string name = step.text.substr(0, step.text.size() - 4);
                // The sign-in panel's message follows the failing connection, whose time is real
                // here: only the area around the tap that follows is compared.
                Area area = kWholeWindow;
                if (name == "signin" && i + 1 < steps.size() && steps[i + 1].kind == Step::kDown)
                    area = {steps[i + 1].x - 40, steps[i + 1].y - 12, steps[i + 1].x + 40, steps[i + 1].y + 12};
                // The other shots only pace the run: a scroll flung by real-time moves may rest
                // a few pixels from the headless one, which the taps after it do not mind.
                const bool required = kRequired.count(name) || name == "signin";
                // A tap that came before its button was live (the real-time pace is only close
                // to the headless one) is tried again while the shot does not come.
                bool matched = false;
                const Clock::time_point waiting = Clock::now();
                while (required && lastTap.kind == Step::kDown && !matched && Seconds(waiting) < _wait)
                {
                    matched = _window.WaitFor(name, kRetapSeconds, why, area);
                    if (!matched && !_window.Tap(lastTap.x, lastTap.y))
                        return (why = "xdotool failed"), false;
                }
                if (!matched && !_window.WaitFor(name, required ? _wait : kPaceSeconds, why, area))
                {
                    if (required)
                        return false;
                    std::printf("window: %s not matched, going on: %s\n", name.c_str(), why.c_str());
                }
                else
                    shown.insert(name);
                lastTap = Step{};
                _wait = kSettleSeconds;
                since = Clock::now();
                sinceFrame = step.frame;
            }
            else if (step.kind == Step::kDown)
            {
                std::vector<Step> gesture{step};
                while (++i < steps.size() && steps[i].kind != Step::kDown)
                {
                    gesture.push_back(steps[i]);
                    if (steps[i].kind == Step::kUp)
                        break;
                }
                const bool tap = gesture.size() == 2;
                lastTap = tap ? step : Step{};
                if (onlyFirstTurn && dragged && tap)
                    return true;
                dragged |= !tap;
                at(step.frame);
                if (!_window.Gesture(gesture))
                    return (why = "xdotool failed"), false;
            }
            else if (step.kind == Step::kKey)
            {
                at(step.frame);
                if (!_window.Tool("key " + step.text))
                    return (why = "xdotool failed"), false;
            }
        }
        return true;
    }

    static constexpr double kSettleSeconds = 30.0;
    static constexpr double kPaceSeconds = 6.0;
    static constexpr double kRetapSeconds = 4.0;
    // The screens that must show as the headless road drew them.
    inline static const std::set<std::string> kRequired{"menu", "lobby", "board"};

private:
    GameWindow& _window;
    double _wait;
};

// A fresh home for the run.
std::string FreshHome()
{
    const std::string home = ::testing::TempDir() + "/velmora_window_road";
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    return home;
}

std::string Contents(const std::string& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

TEST(WindowRoad, XdotoolPlaysTheFirstTurnAndTheDisplayShowsTheReferences)
{
    const char* update = std::getenv("VELMORA_UPDATE_REFERENCES");
    if (update && std::string(update) == "1")
        GTEST_SKIP() << "the references are the headless road's; a window's picture never replaces them";
    ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
    ScriptedInput script;
    std::string error;
    ASSERT_TRUE(script.Load(kFolder + "/road.script", error)) << error;
    const std::vector<std::vector<Step>> blocks = Blocks(script);
    ASSERT_GE(blocks.size(), 2u) << "the road has a menu part and a board part";

    const std::string home = FreshHome();
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(home + "/xvfb.txt", error)) << error;
    Child game;
    ASSERT_TRUE(game.Start({VELMORA_PROGRAM, "--device", "phone", "--scale", "1", "--seed", "7"},
                           {"DISPLAY=" + display.Name(), "HOME=" + home, "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                            "VELMORA_DATA_DIR=", "VELMORA_CACHE_DIR=", "ALSOFT_DRIVERS=null", "SDL_VIDEODRIVER=x11"},
                           home, home + "/out.txt"));
    GameWindow window(display);
    ASSERT_TRUE(window.Find(120)) << "no window\n" << Contents(home + "/out.txt");

    // Start-up under the sanitizers takes a while: the first picture may wait long.
    std::set<std::string> shown;
    BlockPlayer menus(window, 120);
    ASSERT_TRUE(menus.Play(blocks[0], false, shown, error)) << error << "\n" << Contents(home + "/out.txt");
    BlockPlayer board(window, 60);
    ASSERT_TRUE(board.Play(blocks[1], true, shown, error)) << error << "\n" << Contents(home + "/out.txt");
    for (const char* name : {"menu", "lobby", "board"})
        EXPECT_TRUE(shown.count(name)) << "the road's script has no " << name << " shot";

    // The in-game menu, "Exit to menu", and Return for the alert's "Yes": back in the lobby.
    ASSERT_TRUE(window.Tool("key Escape"));
    Sleep(1.5);
    ASSERT_TRUE(window.Tap(kExitButtonX, kExitButtonY));
    Sleep(1.5);
    ASSERT_TRUE(window.Tool("key Return"));
    EXPECT_TRUE(window.WaitFor("lobby_again", BlockPlayer::kSettleSeconds, error)) << error;

    // Closing the window saves the options.
    window.Close();
    EXPECT_EQ(game.Wait(60), 0) << Contents(home + "/out.txt");
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.local/share/velmora/config.bin"))
        << Contents(home + "/out.txt");
}

}  // namespace

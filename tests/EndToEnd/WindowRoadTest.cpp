// The road's first part in a real window: the program runs under a virtual X server of its own,
// xdotool plays the mouse and the keys, and what the display shows is compared with the headless
// references. The positions come from road.script, which is written with the references, so a new
// layout needs nothing here.
//
// The window goes at the pace of real time, which a busy machine stretches at will, so nothing here
// waits a fixed time: the frames the game draws are counted through the X damage extension, each
// step waits until the picture stands still over a number of those frames, a step whose picture
// did not change is played again, and a scroll is dragged in short steps until the rows stand
// where the reference shows them. Wall-clock limits only end a run that is stuck.

#include "ChildProcess.h"
#include "ImageCodec.h"
#include "ScriptedInput.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include <X11/extensions/Xdamage.h>

namespace {

using Clock = std::chrono::steady_clock;
using Step = ScriptedInput::Step;

const std::string kFolder = VELMORA_END_TO_END_DIR;
constexpr int kTolerance = 3;  // as the headless road's comparison
// A still picture: over this many frames drawn, nothing changed but a small moving part (a
// button's sparkles and glint, a pulsing ring, the connection icon) that goes at real time.
constexpr int kStillFrames = 30;
constexpr int kMostMovingPercent = 6;
// Still pixels a settled screen may differ in from its headless reference, at most: a glint the
// headless frame caught halfway across a button rests elsewhere in the window (0.5 % of the frame).
constexpr int kMostStillPerMille = 5;
// A step changed the picture when more still pixels than this differ from the picture before it.
constexpr int kChangedPixels = 40;
// Frames drawn after an input before the game has surely read it (it reads input once a frame).
constexpr int kReadFrames = 3;
constexpr int kAttempts = 5;
// Failure bounds only: a run that keeps going never reaches them, however slow.
constexpr double kStartSeconds = 300;
constexpr double kStepSeconds = 180;
// A scroll page keeps a lifted finger's speed when it is over 80 units a second. Each drag step
// moves at most this far and starts this long after the page showed the last one, so the speed
// the game measures stays below that whatever the load (a slow machine only makes it slower).
constexpr int kScrollStepPixels = 12;
constexpr double kScrollStepSeconds = 0.25;
// The in-game menu's "Exit to menu" button, in window pixels of the phone at scale 1: the one
// position the road never taps, so the script cannot give it.
constexpr int kExitButtonX = 333;
constexpr int kExitButtonY = 271;
// Shots of screens that never stand still (the countdown runs in real time; on the board the
// first-move toast rises for five seconds of real time, which a loaded machine may spend on fewer
// frames than a still picture needs, and the move hints follow it): the headless road checks them;
// the window goes on to the next step, which waits for its own picture.
const std::set<std::string> kMovingShots{"countdown", "board"};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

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
        _pid = StartChildProcess(argv, environment, folder, ChildStreams{output, -1, true, keepFd});
        return _pid > 0;
    }

    bool Running() const { return _pid > 0; }

    // What each of its threads is doing, as the kernel tells: state, wait channel and system call.
    std::string Threads() const
    {
        std::string report;
        const std::string task = "/proc/" + std::to_string(_pid) + "/task";
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(task, error))
        {
            auto read = [&](const char* file) {
                std::string line;
                std::getline(std::ifstream(entry.path() / file), line);
                return line;
            };
            const std::string stat = read("stat");
            const size_t name = stat.find(" (");
            report += "  thread " + entry.path().filename().string() + ": " +
                      (name == std::string::npos ? stat : stat.substr(name + 1, 24)) + " | wchan " + read("wchan") +
                      " | syscall " + read("syscall") + "\n";
        }
        return report.empty() ? "  (no threads to read)\n" : report;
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
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
        // Xlib's own handler ends the process; a window that went away only fails its request.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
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

// The part of the window around a point where a tap on it shows its effect (a check box beside its
// label, a button's own face, a screen that replaces the last).
Area Around(int x, int y) { return {x - 80, y - 30, x + 80, y + 30}; }

struct Picture
{
    std::vector<std::uint8_t> rgba;  // straight RGBA
    int width = 0, height = 0;

    size_t At(int x, int y) const
    {
        return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
    bool SameSize(const Picture& other) const { return width == other.width && height == other.height; }
    bool Differs(const Picture& other, size_t i) const
    {
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(rgba[i + c]) - int(other.rgba[i + c])) > kTolerance)
                return true;
        return false;
    }
};

// A picture that stood still, with the pixels that moved while it did.
struct Still
{
    Picture picture;
    std::vector<bool> moving;  // one a pixel
    long frame = 0;            // the frame count when it was taken
};

// Still pixels of `now` in the area that differ from `other` (a reference or an earlier picture);
// `compared` gets the pixels looked at.
int StillDifferences(const Still& now, const Picture& other, const Area& area, const std::vector<bool>* alsoMoving,
                     int* compared = nullptr)
{
    const Picture& p = now.picture;
    int bad = 0, looked = 0;
    for (int y = std::max(0, area.top); y < std::min(p.height, area.bottom); ++y)
        for (int x = std::max(0, area.left); x < std::min(p.width, area.right); ++x)
        {
            ++looked;
            const size_t pixel = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
            if (now.moving[pixel] || (alsoMoving && (*alsoMoving)[pixel]))
                continue;
            bad += p.Differs(other, pixel * 4);
        }
    if (compared)
        *compared = looked;
    return bad;
}

// The game's window on the display: the frames it draws, its pictures, and the mouse and keys
// through xdotool.
class GameWindow
{
public:
    // Pictures that show a failure go to `folder`.
    GameWindow(VirtualDisplay& display, const std::string& folder) : _display(display), _folder(folder) {}

    std::string Kept(const std::string& file) const { return _folder + "/" + file; }

    bool Find(Child& game, double seconds, std::string& why)
    {
        int errorBase = 0;
        if (!XDamageQueryExtension(_display.X(), &_damageEvent, &errorBase))
            return (why = "the X server has no damage extension"), false;
        const Clock::time_point start = Clock::now();
        while (!_window && Seconds(start) < seconds)
        {
            if (const int status = game.Wait(0); status >= 0)
                return (why = "the game ended before its window showed, status " + std::to_string(status)), false;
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
            if (!_window)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!_window)
            return (why = "no window; the game's threads:\n" + game.Threads()), false;
        // One report each time the window goes from untouched to drawn on; taking the report away
        // arms the next, so the reports count frames (never more than were drawn).
        _damage = XDamageCreate(_display.X(), _window, XDamageReportNonEmpty);
        XSync(_display.X(), False);
        return true;
    }

    // Frames drawn since the window was found, as far as the reports that came tell.
    long Frames()
    {
        while (XPending(_display.X()))
        {
            XEvent event;
            XNextEvent(_display.X(), &event);
            if (event.type == _damageEvent + XDamageNotify)
            {
                XDamageSubtract(_display.X(), _damage, 0, 0);
                ++_frames;
            }
        }
        return _frames;
    }

    // Waits until the game drew `count` more frames.
    bool WaitFrames(long count, double seconds)
    {
        const long until = Frames() + count;
        const Clock::time_point start = Clock::now();
        while (Frames() < until)
        {
            if (Seconds(start) > seconds)
                return false;
            pollfd waiting{ConnectionNumber(_display.X()), POLLIN, 0};
            poll(&waiting, 1, 100);
        }
        return true;
    }

    // What the window shows now.
    bool Grab(Picture& picture)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(_display.X(), _window, &attributes))
            return false;
        picture.width = attributes.width;
        picture.height = attributes.height;
        XImage* image = XGetImage(_display.X(), _window, 0, 0, static_cast<unsigned>(picture.width),
                                  static_cast<unsigned>(picture.height), AllPlanes, ZPixmap);
        if (!image)
            return false;
        picture.rgba.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4);
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1))
            {
                mask >>= 1;
                ++shift;
            }
            return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
        };
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
            {
                const unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* out = &picture.rgba[picture.At(x, y)];
                out[0] = channel(pixel, image->red_mask);
                out[1] = channel(pixel, image->green_mask);
                out[2] = channel(pixel, image->blue_mask);
                out[3] = 255;
            }
        XDestroyImage(image);
        return true;
    }

    // Waits until the picture stands still: over kStillFrames frames drawn, at most a small part of
    // it moved. A part that moves more (a screen sliding in) starts the count again.
    bool WaitStill(Still& still, double seconds, std::string& why)
    {
        const Clock::time_point start = Clock::now();
        Picture base;
        long baseFrame = -1;
        Picture picture;
        while (Seconds(start) < seconds)
        {
            if (!WaitFrames(1, seconds - Seconds(start)))
                break;
            const long frame = Frames();
            if (!Grab(picture))
                continue;
            const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
            if (baseFrame < 0 || !picture.SameSize(base))
            {
                base = picture;
                baseFrame = frame;
                still.moving.assign(pixels, false);
                continue;
            }
            size_t moving = 0;
            for (size_t pixel = 0; pixel < pixels; ++pixel)
            {
                if (!still.moving[pixel] && picture.Differs(base, pixel * 4))
                    still.moving[pixel] = true;
                moving += still.moving[pixel];
            }
            if (moving * 100 > pixels * kMostMovingPercent)
            {
                base = picture;
                baseFrame = frame;
                still.moving.assign(pixels, false);
                continue;
            }
            if (frame - baseFrame >= kStillFrames)
            {
                still.picture = picture;
                still.frame = frame;
                return true;
            }
        }
        why = "the window never stood still for " + std::to_string(kStillFrames) + " frames within " +
              std::to_string(int(seconds)) + " s (" + std::to_string(Frames()) + " frames drawn in all)";
        return false;
    }

    // Waits until the window stands still showing the reference in the area, with the headless
    // road's tolerance. False with the pixels that still differ, the last picture kept as NAME.window.png.
    bool WaitFor(const std::string& name, double seconds, Still& still, std::string& why, const Area& area = kWholeWindow)
    {
        Picture reference;
        if (!ImageCodec::ReadPngStraight(kFolder + "/references/" + name + ".png", reference.width, reference.height,
                                         reference.rgba))
            return (why = "no reference " + name + ".png"), false;
        const Clock::time_point start = Clock::now();
        int bad = -1, best = 1 << 30;
        while (Seconds(start) < seconds)
        {
            if (!WaitStill(still, seconds - Seconds(start), why))
                break;
            if (!still.picture.SameSize(reference))
                continue;
            int compared = 0;
            bad = StillDifferences(still, reference, area, nullptr, &compared);
            if (bad * 1000 <= compared * kMostStillPerMille)
            {
                std::printf("window: %s shown after %.1f s (%d still pixels differ)\n", name.c_str(), Seconds(start), bad);
                return true;
            }
            best = std::min(best, bad);
        }
        if (!still.picture.rgba.empty())
            ImageCodec::WritePng(Kept(name + ".window.png"), still.picture.rgba.data(), still.picture.width,
                                 still.picture.height);
        std::ostringstream text;
        text << "the window did not show " << name << ".png within " << seconds << " s: the last still picture ("
             << still.picture.width << "x" << still.picture.height << ", written to " << Kept(name + ".window.png")
             << ") differs in " << bad << " still pixels (at best " << best << ")";
        if (!why.empty())
            text << "; " << why;
        why = text.str();
        return false;
    }

    // One xdotool command line against the display.
    bool Tool(const std::string& commands)
    {
        const std::string line = "DISPLAY=" + _display.Name() + " xdotool " + commands;
        return std::system(line.c_str()) == 0;
    }

    bool Mouse(const Step& step)
    {
        std::string command = "mousemove --window " + std::to_string(_window) + " " + std::to_string(step.x) + " " +
                              std::to_string(step.y);
        if (step.kind == Step::kDown)
            command += " mousedown 1";
        else if (step.kind == Step::kUp)
            command += " mouseup 1";
        return Tool(command);
    }

    // A press, its moves and its release, each after as many frames drawn as the script puts
    // between them (at least one): the game reads every step in a frame of its own, as it did
    // headless, however slowly the frames come.
    bool Gesture(const std::vector<Step>& steps)
    {
        for (size_t i = 0; i < steps.size(); ++i)
        {
            if (i > 0 && !WaitFrames(std::max(1, steps[i].frame - steps[i - 1].frame), kStepSeconds))
                return false;
            if (!Mouse(steps[i]))
                return false;
        }
        return true;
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
    std::string _folder;
    Window _window = 0;
    Damage _damage = 0;
    int _damageEvent = 0;
    long _frames = 0;
};

// The vertical shift (window pixels, positive when the rows stand lower) that best lays the
// picture's rows in the area over the reference's, or false when none fits.
bool RowShift(const Picture& picture, const Picture& reference, const Area& area, int& shift, double* fit = nullptr)
{
    const int top = std::max(0, area.top), bottom = std::min(picture.height, area.bottom);
    const int left = std::max(0, area.left), right = std::min(picture.width, area.right);
    const int most = (bottom - top) / 3;
    double best = 1e30;
    for (int s = -most; s <= most; ++s)
    {
        long total = 0, count = 0;
        for (int y = std::max(top, top + s); y < std::min(bottom, bottom + s); ++y)
            for (int x = left; x < right; x += 2)
            {
                const size_t i = picture.At(x, y), j = reference.At(x, y - s);
                for (size_t c = 0; c < 3; ++c)
                    total += std::abs(int(picture.rgba[i + c]) - int(reference.rgba[j + c]));
                ++count;
            }
        if (count > 0 && double(total) / double(count) < best)
        {
            best = double(total) / double(count);
            shift = s;
        }
    }
    if (fit)
        *fit = best;
    // A fitting shift leaves little but the few controls that changed.
    return best < 12.0;
}

// The rows a scroll moved between two pictures of the same size: the columns where much differs
// (a glint or a toggled box elsewhere differs in few), and the rows where anything in them does.
Area ScrolledRows(const Picture& a, const Picture& b)
{
    std::vector<int> column(static_cast<size_t>(a.width), 0);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            column[static_cast<size_t>(x)] += a.Differs(b, a.At(x, y));
    Area area{a.width, a.height, 0, 0};
    for (int x = 0; x < a.width; ++x)
        if (column[static_cast<size_t>(x)] >= a.height / 8)
        {
            area.left = std::min(area.left, x);
            area.right = x + 1;
        }
    for (int y = 0; y < a.height; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (a.Differs(b, a.At(x, y)))
            {
                area.top = std::min(area.top, y);
                area.bottom = y + 1;
                break;
            }
    return area;
}

// What the script asks for, one step at a time: a shot to wait for, or an input.
struct Item
{
    enum Kind
    {
        kShot,
        kTap,
        kDrag,
        kKey
    };
    Kind kind;
    std::string name;         // kShot: the reference; kKey: the key
    std::vector<Step> steps;  // kTap, kDrag: the gesture
};

// The script's steps between one sync point and the next, as items. A tap repeated at once at the
// same place is the headless writer tapping while the game took its first tap: here the retry of
// a tap that changed nothing stands for it.
std::vector<std::vector<Item>> Blocks(const ScriptedInput& script)
{
    std::vector<std::vector<Item>> blocks;
    const std::vector<Step>& steps = script.Steps();
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step& step = steps[i];
        if (step.kind == Step::kScreen)
        {
            blocks.emplace_back();
            continue;
        }
        if (blocks.empty())
            continue;
        std::vector<Item>& items = blocks.back();
        if (step.kind == Step::kShot)
            items.push_back({Item::kShot, step.text.substr(0, step.text.size() - 4), {}});
        else if (step.kind == Step::kKey)
            items.push_back({Item::kKey, step.text, {}});
        else if (step.kind == Step::kDown)
        {
            Item gesture{Item::kTap, "", {step}};
            while (i + 1 < steps.size() && (steps[i + 1].kind == Step::kMove || steps[i + 1].kind == Step::kUp))
            {
                gesture.steps.push_back(steps[++i]);
                if (steps[i].kind == Step::kUp)
                    break;
            }
            if (gesture.steps.size() > 2)
                gesture.kind = Item::kDrag;
            const bool repeated = gesture.kind == Item::kTap && !items.empty() && items.back().kind == Item::kTap &&
                                  items.back().steps[0].x == step.x && items.back().steps[0].y == step.y;
            if (!repeated)
                items.push_back(gesture);
        }
    }
    return blocks;
}

// Plays the items: a shot waits until the window stands still showing its reference; an input
// waits for a still picture, is played, and is played again while the picture it left did not
// change.
class Player
{
public:
    Player(GameWindow& window) : _window(window) {}

    // In the menus a drag moves a page; on the board it moves a checker, and the play stops
    // before the first tap that follows a drag (the first human turn ends there). `firstWait`
    // bounds the wait for the first shot.
    bool Play(const std::vector<Item>& items, bool board, double firstWait, std::string& why)
    {
        double wait = firstWait;
        bool dragged = false;
        for (size_t i = 0; i < items.size(); ++i)
        {
            const Item& item = items[i];
            if (item.kind == Item::kShot)
            {
                if (kMovingShots.count(item.name))
                    continue;
                // The sign-in panel's message follows the failing connection, whose time is real
                // here: only the area around the tap that follows is compared.
                Area area = kWholeWindow;
                if (item.name == "signin" && i + 1 < items.size() && items[i + 1].kind == Item::kTap)
                    area = {items[i + 1].steps[0].x - 40, items[i + 1].steps[0].y - 12, items[i + 1].steps[0].x + 40,
                            items[i + 1].steps[0].y + 12};
                if (!_window.WaitFor(item.name, wait, _still, why, area))
                    return false;
                _stillValid = true;
                shown.insert(item.name);
                _lastShot = item.name;
                wait = kStepSeconds;
                continue;
            }
            if (item.kind == Item::kTap && board && dragged)
                return true;
            if (item.kind == Item::kKey)
            {
                if (!Key(item.name, why))
                    return false;
                continue;
            }
            if (item.kind == Item::kTap)
            {
                const Step& at = item.steps[0];
                if (!Input([&] { return _window.Gesture(item.steps); }, Around(at.x, at.y), "the tap at " + Where(at), why))
                    return false;
                continue;
            }
            dragged = true;
            if (board)
            {
                if (!Input([&] { return _window.Gesture(item.steps); }, kWholeWindow,
                           "the drag from " + Where(item.steps.front()), why))
                    return false;
                continue;
            }
            // A page is dragged until its rows stand as the next shot shows them.
            const Item* next = nullptr;
            for (size_t j = i + 1; j < items.size() && !next; ++j)
                if (items[j].kind == Item::kShot)
                    next = &items[j];
            if (!next || _lastShot.empty())
                return (why = "a drag in the menus with no shot before and after it"), false;
            if (!Scroll(item.steps.front(), _lastShot, next->name, why))
                return false;
        }
        return true;
    }

    bool Key(const std::string& name, std::string& why)
    {
        return Input([&] { return _window.Tool("key " + name); }, kWholeWindow, "the key " + name, why);
    }

    bool Tap(int x, int y, std::string& why)
    {
        const Step at{Step::kDown, 0, x, y, 0, 0, "", 0};
        return Input([&] { return _window.Tap(x, y); }, Around(x, y), "the tap at " + Where(at), why);
    }

    std::set<std::string> shown;

private:
    static std::string Where(const Step& step) { return std::to_string(step.x) + "," + std::to_string(step.y); }

    bool Settled(std::string& why)
    {
        if (!_stillValid && !_window.WaitStill(_still, kStepSeconds, why))
            return false;
        _stillValid = true;
        return true;
    }

    // Plays an input from a still picture and waits for the next; the input is played again
    // while the area shows what it showed before (the game read it, kReadFrames drawn since,
    // and nothing came of it: a button not live yet).
    template <class Play>
    bool Input(Play play, const Area& area, const std::string& what, std::string& why)
    {
        if (!Settled(why))
            return false;
        const Still before = _still;
        for (int attempt = 1; attempt <= kAttempts; ++attempt)
        {
            if (!play())
                return (why = "xdotool failed for " + what), false;
            _stillValid = false;
            if (!_window.WaitFrames(kReadFrames, kStepSeconds) || !Settled(why))
                return false;
            const int changed = StillDifferences(_still, before.picture, area, &before.moving);
            if (changed > kChangedPixels)
                return true;
            std::printf("window: %s changed nothing (attempt %d), again\n", what.c_str(), attempt);
        }
        return (why = what + " never changed the window"), false;
    }

    // Drags the page from the gesture's first point in short steps, the button held, until its rows
    // stand where the reference shows them; lifts the finger; drags again if they moved after. The
    // rows are where the reference before the drag and that one differ.
    bool Scroll(const Step& from, const std::string& before, const std::string& name, std::string& why)
    {
        Picture first, reference;
        if (!ImageCodec::ReadPngStraight(kFolder + "/references/" + before + ".png", first.width, first.height,
                                         first.rgba) ||
            !ImageCodec::ReadPngStraight(kFolder + "/references/" + name + ".png", reference.width, reference.height,
                                         reference.rgba))
            return (why = "no reference " + before + ".png or " + name + ".png"), false;
        if (!Settled(why))
            return false;
        if (!_still.picture.SameSize(reference) || !first.SameSize(reference))
            return (why = "the window's size is not the references'"), false;
        const Area rows = ScrolledRows(first, reference);
        int shift = 0;
        for (int attempt = 1; attempt <= kAttempts; ++attempt)
        {
            double fit = 0;
            if (!RowShift(_still.picture, reference, rows, shift, &fit))
            {
                ImageCodec::WritePng(_window.Kept(name + ".scroll.png"), _still.picture.rgba.data(), _still.picture.width,
                                     _still.picture.height);
                return (why = "the page's rows (" + std::to_string(rows.left) + "," + std::to_string(rows.top) + " to " +
                              std::to_string(rows.right) + "," + std::to_string(rows.bottom) + ") are nowhere near those of " +
                              name + ".png (at best " + std::to_string(fit) + " apart, " + std::to_string(shift) +
                              " pixels off; the picture is " + _window.Kept(name + ".scroll.png") + ")"),
                       false;
            }
            if (shift == 0)
                return true;
            std::printf("window: the rows stand %d pixels from %s's, dragging (attempt %d)\n", shift, name.c_str(), attempt);
            Step finger{Step::kDown, 0, from.x, from.y, 0, 0, "", 0};
            if (!_window.Mouse(finger) || !_window.WaitFrames(kReadFrames, kStepSeconds))
                return (why = "the press for the scroll failed"), false;
            finger.kind = Step::kMove;
            for (int step = 0; step < 4 * kScrollStepPixels && shift != 0; ++step)
            {
                const int move = std::clamp(-shift, -kScrollStepPixels, kScrollStepPixels);
                finger.y += move < 0 ? std::min(move, -2) : std::max(move, 2);  // a pixel alone moves no row
                std::this_thread::sleep_for(std::chrono::duration<double>(kScrollStepSeconds));
                _stillValid = false;
                if (!_window.Mouse(finger) || !_window.WaitFrames(kReadFrames, kStepSeconds) || !Settled(why) ||
                    !RowShift(_still.picture, reference, rows, shift))
                    break;
            }
            finger.kind = Step::kUp;
            _stillValid = false;
            if (!_window.Mouse(finger) || !_window.WaitFrames(kReadFrames, kStepSeconds) || !Settled(why))
                return (why = "the release of the scroll failed: " + why), false;
        }
        return (why = "the page's rows never stood where " + name + ".png shows them"), false;
    }

    GameWindow& _window;
    Still _still;
    bool _stillValid = false;
    std::string _lastShot;
};

// A home of the run's own, so that runs side by side never share one; kept when the test failed,
// with the pictures that show why.
class RunFolder
{
public:
    RunFolder()
    {
        std::string pattern = ::testing::TempDir() + "/velmora_window_road.XXXXXX";
        if (mkdtemp(pattern.data()))
            _path = pattern;
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    ~RunFolder()
    {
        std::error_code ignored;
        if (!_path.empty() && !::testing::Test::HasFailure())
            std::filesystem::remove_all(_path, ignored);
        else if (!_path.empty())
            std::printf("window: the run's files are in %s\n", _path.c_str());
    }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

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
    const std::vector<std::vector<Item>> blocks = Blocks(script);
    ASSERT_GE(blocks.size(), 2u) << "the road has a menu part and a board part";

    const RunFolder run;
    ASSERT_FALSE(run.Path().empty()) << "cannot make a folder in " << ::testing::TempDir();
    const std::string& home = run.Path();
    VirtualDisplay display;
    ASSERT_TRUE(display.Start(home + "/xvfb.txt", error)) << error;
    Child game;
    ASSERT_TRUE(game.Start({VELMORA_PROGRAM, "--device", "phone", "--scale", "1", "--seed", "7"},
                           {"DISPLAY=" + display.Name(), "HOME=" + home, "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                            "VELMORA_DATA_DIR=", "VELMORA_CACHE_DIR=", "ALSOFT_DRIVERS=null", "SDL_VIDEODRIVER=x11",
                            "VELMORA_LOG=debug"},
                           home, home + "/out.txt"));
    GameWindow window(display, home);
    ASSERT_TRUE(window.Find(game, kStartSeconds, error)) << error << "\n" << Contents(home + "/out.txt");

    Player player(window);
    ASSERT_TRUE(player.Play(blocks[0], false, kStartSeconds, error)) << error << "\n" << Contents(home + "/out.txt");
    ASSERT_TRUE(player.Play(blocks[1], true, kStepSeconds, error)) << error << "\n" << Contents(home + "/out.txt");
    for (const char* name : {"menu", "lobby", "training", "training_chosen", "throw"})
        EXPECT_TRUE(player.shown.count(name)) << "the road's script has no " << name << " shot";

    // The in-game menu, "Exit to menu", and Return for the alert's "Yes": back in the lobby.
    ASSERT_TRUE(player.Key("Escape", error)) << error;
    ASSERT_TRUE(player.Tap(kExitButtonX, kExitButtonY, error)) << error;
    ASSERT_TRUE(player.Key("Return", error)) << error;
    Still still;
    EXPECT_TRUE(window.WaitFor("lobby_again", kStepSeconds, still, error)) << error;

    // Closing the window saves the options.
    window.Close();
    EXPECT_EQ(game.Wait(kStepSeconds), 0) << Contents(home + "/out.txt");
    EXPECT_TRUE(std::filesystem::is_regular_file(home + "/.local/share/velmora/config.bin"))
        << Contents(home + "/out.txt");
}

}  // namespace

#pragma once
// Two whole programs against the fake game room: their packs, their folders and the child
// processes they run in.

#include "AppDelegate.h"
#include "ChildProcess.h"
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

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The program's packaged packs, linked into `folder`, with a "hosts.xml" of the given host lines.
inline std::string PackagedAssets(const std::string& folder, const std::string& hosts)
{
    const char* packaged = std::getenv("VELMORA_ASSET_DIR");
    if (packaged == nullptr)
        throw std::runtime_error("VELMORA_ASSET_DIR is not set");
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(packaged))
        if (entry.path().filename() != "hosts.xml")
            std::filesystem::create_symlink(entry.path(), std::filesystem::path(folder) / entry.path().filename());
    std::ofstream(folder + "/hosts.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hosts>\n" << hosts << "</hosts>\n";
    return folder;
}

// The "hosts.xml" line of a game server on loopback.
inline std::string GameServerHost(int port)
{
    return "    <host name=\"GameServer\" host=\"127.0.0.1\" port=\"" + std::to_string(port) + "\" />\n";
}

// The program's packaged packs with a "hosts.xml" that names the room.
inline std::string AssetsFor(const FakeGameRoom& room, const std::string& folder)
{
    return PackagedAssets(folder, GameServerHost(room.Port()));
}

// The program's packaged packs with a "hosts.xml" that names no game server: a program that only
// plays nearby then never tries one, and no connection icon comes in at a moment that depends on
// how long a refused connection takes in real time.
inline std::string AssetsWithoutServer(const std::string& folder)
{
    return PackagedAssets(folder, "");
}

inline std::string FreshFolder(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_online_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder: " + pattern);
    return pattern;
}

// A child process, ended when it goes out of scope (or when the test says so).
class Child
{
public:
    ~Child() { Kill(); }
    // Runs in `folder`, where its screenshots go; standard output goes to `stdoutFd` when one is
    // given (kept open in the child), else with standard error to the file.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               const std::string& folder, const std::string& output, int stdoutFd = -1)
    {
        _pid = StartChildProcess(argv, environment, folder, ChildStreams{output, stdoutFd});
        return _pid > 0;
    }
    // Ends it at once (SIGKILL), as a crash or a pulled plug would.
    void Kill()
    {
        if (_pid <= 0)
            return;
        kill(_pid, SIGKILL);
        waitpid(_pid, nullptr, 0);
        _pid = -1;
        _status = 128 + SIGKILL;
    }
    // Asks it to end (SIGTERM), as a desktop's log-out would; Poll tells when it has.
    void Terminate()
    {
        if (_pid > 0)
            kill(_pid, SIGTERM);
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

// Starts `program` as one side playing `script`, at home in `work`/home_<side>, where its shots go:
// headless with its output in out.txt, or (given a display) in a window whose standard output goes
// to `announced` and its errors to err.txt. Rows, clocks and dates read in UTC wherever it runs.
inline bool StartScriptedSide(Child& child, const std::string& program, uint32_t seed, char side,
                              const std::string& script, const std::string& work, const std::string& assets,
                              const std::string& display = "", int announced = -1)
{
    const std::string home = work + "/home_" + side;
    std::filesystem::create_directories(home);
    std::vector<std::string> argv = {program, "--device", "phone", "--scale", "1", "--seed", std::to_string(seed),
                                     "--script", script};
    std::vector<std::string> environment = {"HOME=" + home, "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "VELMORA_DATA_DIR=",
                                            "VELMORA_CACHE_DIR=", "ALSOFT_DRIVERS=null", "VELMORA_ASSET_DIR=" + assets,
                                            "TZ=UTC"};
    if (display.empty()) {
        argv.insert(argv.begin() + 5, "--headless");
        return child.Start(argv, environment, home, home + "/out.txt");
    }
    environment.insert(environment.end(), {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"});
    return child.Start(argv, environment, home, home + "/err.txt", announced);
}

// Starts A, waits until the room has A (`account`) signed in, then starts B: A is the room's first
// player. `start` starts one side; a failure gives A's output, read from `outputOfA`.
inline ::testing::AssertionResult StartAThenB(FakeGameRoom& room, int32_t account, Child& a, Child& b,
                                              const std::function<bool(Child&, char)>& start,
                                              const std::string& outputOfA)
{
    if (!start(a, 'a'))
        return ::testing::AssertionFailure() << "A did not start";
    // Generous: a program under the sanitizers on a loaded machine takes long to reach the room.
    if (!room.WaitFor([&] { return room.SignedIn(account); }, nullptr, 300000))
        return ::testing::AssertionFailure() << "A did not sign in: " << Contents(outputOfA);
    if (!start(b, 'b'))
        return ::testing::AssertionFailure() << "B did not start";
    return ::testing::AssertionSuccess();
}

// Serves the room until both children ended (or the time ran out): their exit statuses.
// `alsoEachTurn` (when given) runs between the room's turns; its false ends the run as a failed
// child would.
inline std::pair<int, int> ServeBoth(FakeGameRoom& room, Child& a, Child& b, int seconds,
                                     const std::function<bool()>& alsoEachTurn)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int first = -1;
    int second = -1;
    // One that failed leaves the other waiting for it: the run ends there.
    while (std::chrono::steady_clock::now() < end && (first < 0 || second < 0) && first <= 0 && second <= 0) {
        room.Poll(5);
        if (alsoEachTurn && !alsoEachTurn())
            break;
        first = a.Poll();
        second = b.Poll();
    }
    return {first, second};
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
// at home in `work`/home_<side>, its output in `work`/writer_<side>.txt; `more` adds to its
// environment.
inline bool StartWriter(Child& child, const std::string& filter, const std::string& sideVariable, char side,
                        const std::string& work, const std::string& assets, const std::vector<std::string>& more = {})
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string home = work + "/home_" + side;
    std::filesystem::create_directories(home);
    std::vector<std::string> environment = {sideVariable + "=" + side, "HOME=" + home, "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                            "VELMORA_DATA_DIR=", "VELMORA_CACHE_DIR=", "ALSOFT_DRIVERS=null",
                                            "VELMORA_ASSET_DIR=" + assets};
    environment.insert(environment.end(), more.begin(), more.end());
    return child.Start({self, "--gtest_filter=" + filter}, environment, home, work + "/writer_" + side + ".txt");
}

// --- A program in a window under a virtual X server, played by xdotool ----------------------------

inline bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Runs a program of the PATH on the display and waits for it: its standard output when it
// succeeded.
inline std::optional<std::string> RunOn(const std::string& display, const std::vector<std::string>& argv)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = StartChildProcess(argv, {"DISPLAY=" + display}, "", ChildStreams{"", fds[1]});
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

// A virtual X server on a free display number (it writes the number it took), ended with the
// object.
class VirtualDisplay
{
public:
    bool Start(const std::string& folder)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const bool started = _server.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                                            "-nolisten", "tcp", "-noreset"},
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

// The game's window on the display, once it is mapped.
inline std::string FindGameWindow(const std::string& display)
{
    const std::optional<std::string> found = RunOn(display, {"xdotool", "search", "--onlyvisible", "--name", "^Velmora$"});
    return found && !found->empty() ? found->substr(0, found->find('\n')) : std::string();
}

// Plays one announced step ("down X Y", "move X Y", "up X Y", "key NAME", "text WORDS") on the
// game's window.
inline bool PlayAnnouncedStep(const std::string& display, const std::string& window, const std::string& step)
{
    std::istringstream words(step);
    std::string verb;
    words >> verb;
    if (verb == "key") {
        std::string name;
        words >> name;
        static const std::map<std::string, std::string> kKeys = {
            {"escape", "Escape"}, {"return", "Return"}, {"f5", "F5"}, {"left", "Left"}, {"right", "Right"}, {"c", "c"}};
        const auto key = kKeys.find(name);
        return key != kKeys.end() && RunOn(display, {"xdotool", "key", key->second}).has_value();
    }
    if (verb == "text") {
        std::string text;
        std::getline(words >> std::ws, text);
        return !text.empty() && RunOn(display, {"xdotool", "type", "--delay", "30", "--", text}).has_value();
    }
    int x = 0, y = 0;
    if (!(words >> x >> y))
        return false;
    std::vector<std::string> command = {"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)};
    if (verb == "down")
        command.insert(command.end(), {"mousedown", "1"});
    else if (verb == "up")
        command.insert(command.end(), {"mouseup", "1"});
    else if (verb != "move")
        return false;
    return RunOn(display, command).has_value();
}

// Plays the input A's window program awaits, as it announces it on its standard output
// ("velmora: awaiting down X Y", "... move X Y", "... up X Y", "... key NAME"), with xdotool on
// the display: the pointer moves relative to the game's window, so nothing depends on where the
// window stands.
class XdotoolPlayer
{
public:
    XdotoolPlayer(int fd, std::string display) : _fd(fd), _display(std::move(display))
    {
        fcntl(_fd, F_SETFL, fcntl(_fd, F_GETFL) | O_NONBLOCK);
    }

    // Reads what came and plays what it can; false (with Failure) when xdotool failed.
    bool operator()()
    {
        char buffer[4096];
        for (ssize_t n; (n = read(_fd, buffer, sizeof buffer)) > 0;)
            _pending.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = _pending.find('\n')) != std::string::npos;) {
            const std::string line = _pending.substr(0, end);
            _pending.erase(0, end + 1);
            _output += line + "\n";
            static const std::string kAwaiting = "velmora: awaiting ";
            if (line.rfind(kAwaiting, 0) == 0)
                _steps.push_back(line.substr(kAwaiting.size()));
        }
        while (!_steps.empty() && _failure.empty()) {
            if (!FindWindow())
                return true;  // the window is not mapped yet: the step waits
            if (!Play(_steps.front()))
                _failure = "xdotool failed for \"" + _steps.front() + "\"";
            _steps.erase(_steps.begin());
        }
        return _failure.empty();
    }

    const std::string& Failure() const { return _failure; }
    // What the program wrote to its standard output so far.
    const std::string& Output() const { return _output; }

private:
    bool FindWindow()
    {
        if (_window.empty())
            _window = FindGameWindow(_display);
        return !_window.empty();
    }

    bool Play(const std::string& step) { return PlayAnnouncedStep(_display, _window, step); }

    int _fd;
    std::string _display;
    std::string _window;
    std::string _pending;
    std::string _output;
    std::vector<std::string> _steps;
    std::string _failure;
};

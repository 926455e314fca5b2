// The start of a fresh process, from its spawn to its first frame, against the floor of this
// machine, both under the same display (run under xvfb-run -a; the headless case needs none):
//   FirstMenuFrameInWindow: each iteration starts the bare window (velmora_bare_window: SDL video, a
//     window, a GLES 2 context, one clear and swap), then `velmora` in a fresh data folder, and takes
//     the time (spawn to the end of the first frame that draws the menu) from the game's debug lines
//     (VELMORA_LOG=debug). Counters: floor_ms and game_ms (the iteration's time); goal_ms, the larger
//     of 1.5 x floor and floor + 150 ms; and where the game's time goes: to_main_ms (spawn to the
//     program's first line: loading its libraries), window_ms (video, window and context), engine_ms
//     (the engine's services and first screen), frame_ms (the first frame: decoding what it draws,
//     the driver's shaders).
//   FirstMenuFrameHeadless: `velmora --headless` the same way, without a floor.
// VELMORA_BENCH_PROGRAM names another build of the game to start (its packs: VELMORA_ASSET_DIR).
// Medians over fresh processes: --benchmark_repetitions=5.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

double MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// A started program whose standard output and error come through one pipe, read line by line.
class Child
{
public:
    Child(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& setting)
    {
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
        {
            const std::string entry = *e;
            if (!setting.count(entry.substr(0, entry.find('='))))
                environment.push_back(entry);
        }
        for (const auto& [name, value] : setting)
            if (!value.empty())
                environment.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : environment)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        int ends[2];
        if (pipe(ends) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        spawnedAt = MonotonicMilliseconds();
        if (posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        _out = ends[0];
    }
    ~Child()
    {
        Stop(SIGKILL);
        if (_out >= 0)
            close(_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return _pid > 0 && _out >= 0; }

    // The next line, waiting at most until the deadline; false at the end or on time-out.
    bool NextLine(std::string& line, double deadline)
    {
        while (true)
        {
            const std::size_t end = _buffer.find('\n');
            if (end != std::string::npos)
            {
                line = _buffer.substr(0, end);
                _buffer.erase(0, end + 1);
                return true;
            }
            const double left = deadline - MonotonicMilliseconds();
            pollfd fd{_out, POLLIN, 0};
            if (left <= 0 || poll(&fd, 1, static_cast<int>(left) + 1) <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = read(_out, chunk, sizeof chunk);
            if (n <= 0)
                return false;
            _buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Ends the program with the signal (SIGTERM lets the game save and quit) and waits for it.
    void Stop(int signal)
    {
        if (_pid <= 0)
            return;
        kill(_pid, signal);
        int status = 0;
        waitpid(_pid, &status, 0);
        _pid = -1;
    }

    double spawnedAt = 0.0;

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _buffer;
};

constexpr double kPatience = 60000.0;  // ms a start may take before the run counts as failed

// The floor: spawn to the bare window's swap; negative when it failed.
double BareWindowMilliseconds()
{
    Child bare({VELMORA_BARE_WINDOW}, {});
    std::string line;
    const std::string prefix = "first frame at ";
    while (bare.Started() && bare.NextLine(line, bare.spawnedAt + kPatience))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) - bare.spawnedAt;
    return -1.0;
}

// The game's debug lines up to the first drawn frame of a screen: message -> monotonic ms.
struct GameStart
{
    double spawnedAt = 0.0;
    std::map<std::string, double> steps;
    double Since(const char* step) const
    {
        auto it = steps.find(step);
        return it == steps.end() ? -1.0 : it->second - spawnedAt;
    }
    double Between(const char* from, const char* to) const
    {
        auto a = steps.find(from), b = steps.find(to);
        return a == steps.end() || b == steps.end() ? -1.0 : b->second - a->second;
    }
};

constexpr const char* kFirstScreenFrame = "first screen frame";

bool StartGame(bool headless, GameStart& start)
{
    char pattern[] = "/tmp/velmora-bench-start-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (!home)
        return false;
    // Another build of the game (say, the one before a change) may be named in the environment.
    const char* program = std::getenv("VELMORA_BENCH_PROGRAM");
    std::vector<std::string> arguments = {program ? program : VELMORA_PROGRAM};
    if (headless)
        arguments.insert(arguments.end(), {"--headless", "--frames", "5"});
    const char* assets = std::getenv("VELMORA_ASSET_DIR");
    bool shown = false;
    {
        Child game(arguments, {{"HOME", home},
                               {"XDG_DATA_HOME", ""},
                               {"XDG_CACHE_HOME", ""},
                               {"VELMORA_DATA_DIR", ""},
                               {"VELMORA_CACHE_DIR", ""},
                               {"VELMORA_LOG", "debug"},
                               {"ALSOFT_DRIVERS", "null"},
                               {"VELMORA_ASSET_DIR", assets ? assets : VELMORA_BENCH_ASSETS}});
        start.spawnedAt = game.spawnedAt;
        const std::string marker = "velmora: debug: ", stamp = "(monotonic ";
        std::string line;
        while (!shown && game.Started() && game.NextLine(line, game.spawnedAt + kPatience))
        {
            const std::size_t at = line.find(stamp), colon = line.find("): ");
            if (line.rfind(marker, 0) != 0 || at == std::string::npos || colon == std::string::npos)
                continue;
            const double when = std::stod(line.substr(at + stamp.size()));
            std::string message = line.substr(colon + 3);
            if (message.find("start-up: first frame of screen") == 0)
            {
                message = kFirstScreenFrame;
                shown = true;
            }
            start.steps.emplace(message, when);
        }
        game.Stop(SIGTERM);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return shown;
}

void BM_FirstMenuFrameInWindow(benchmark::State& state)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    for (auto _ : state)
    {
        const double floor = BareWindowMilliseconds();
        GameStart start;
        if (floor < 0 || !StartGame(false, start))
        {
            state.SkipWithError(floor < 0 ? "the bare window did not start" : "the game drew no screen");
            return;
        }
        const double game = start.Since(kFirstScreenFrame);
        state.SetIterationTime(game / 1000.0);
        state.counters["floor_ms"] = floor;
        state.counters["game_ms"] = game;
        state.counters["goal_ms"] = std::max(1.5 * floor, floor + 150.0);
        state.counters["to_main_ms"] = start.Since("start-up: running");
        state.counters["window_ms"] = start.Between("start-up: running", "start-up: GL context made");
        state.counters["engine_ms"] = start.Between("start-up: engine root made", "start-up: engine started");
        state.counters["frame_ms"] = start.Between("start-up: engine started", kFirstScreenFrame);
    }
}
BENCHMARK(BM_FirstMenuFrameInWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstMenuFrameHeadless(benchmark::State& state)
{
    for (auto _ : state)
    {
        GameStart start;
        if (!StartGame(true, start))
        {
            state.SkipWithError("the game drew no screen");
            return;
        }
        state.SetIterationTime(start.Since(kFirstScreenFrame) / 1000.0);
        state.counters["to_main_ms"] = start.Since("start-up: running");
        state.counters["engine_ms"] = start.Between("start-up: engine root made", "start-up: engine started");
        state.counters["frame_ms"] = start.Between("start-up: engine started", kFirstScreenFrame);
    }
}
BENCHMARK(BM_FirstMenuFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

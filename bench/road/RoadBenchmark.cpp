// The road's seeded script (tests/EndToEnd/road.script) played headless in this process, as the
// program plays it, once per iteration in a fresh data folder (up to the board, or whole):
//   StartGame: from the release on "Start game" to the end of the first frame that shows the board
//              screen (screen switch, loading view, board build), real time.
//              frames: the frames drawn meanwhile (the switch's animations run on the virtual clock),
//              slowest_frame_ms: the longest of them.
//   rss_mb:    the resident memory (VmRSS) at the end: for BM_WholeMatch, once the whole match has
//              been played and the lobby is back.
#include "AppDelegate.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNScreenFactory.h"
#include "ScriptedInput.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBoardScreen = 3;

double ResidentMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

// Passes the steps on and times the last release before the board's sync point to the first
// frame that shows the board.
class TimingHost : public ScriptedInput::Host
{
public:
    TimingHost(ScriptedInput::Host& host, int startGameLine) : _host(host), _startGameLine(startGameLine) {}

    void Frame() override
    {
        const Clock::time_point start = Clock::now();
        _host.Frame();
        if (!_tapped || _seconds >= 0)
            return;
        ++_frames;
        _slowest = std::max(_slowest, std::chrono::duration<double>(Clock::now() - start).count());
        if (_host.ShownScreen() == kBoardScreen)
            _seconds = std::chrono::duration<double>(Clock::now() - _tap).count();
    }
    int ShownScreen() override { return _host.ShownScreen(); }
    void Mouse(int phase, int x, int y) override
    {
        _host.Mouse(phase, x, y);
        if (phase == 2 && ++_releases == _startGameLine)
        {
            _tapped = true;
            _tap = Clock::now();
        }
    }
    void Key(const std::string& name) override { _host.Key(name); }
    bool Screenshot(const std::string&) override { return true; }  // nothing written

    double Seconds() const { return _seconds; }
    int Frames() const { return _frames; }
    double Slowest() const { return _slowest; }

private:
    ScriptedInput::Host& _host;
    int _startGameLine;
    int _releases = 0;
    bool _tapped = false;
    Clock::time_point _tap;
    double _seconds = -1.0;
    int _frames = 0;
    double _slowest = 0.0;
};

class RoadDriver : public ScriptedInput::Driver
{
public:
    explicit RoadDriver(const ScriptedInput& script) : _script(script)
    {
        // The release that starts the match: the last one before the board's sync point.
        for (const ScriptedInput::Step& step : script.Steps())
        {
            if (step.kind == ScriptedInput::Step::kScreen && step.screen == kBoardScreen)
                break;
            _startGame += step.kind == ScriptedInput::Step::kUp;
        }
    }

    bool Drive(ScriptedInput::Host& host, std::string& error) override
    {
        TimingHost timing(host, _startGame);
        const bool done = _script.Run(timing, error);
        seconds = timing.Seconds();
        frames = timing.Frames();
        slowest = timing.Slowest();
        rss = ResidentMegabytes();
        return done;
    }

    double seconds = -1.0;
    int frames = 0;         // drawn from the tap to the board's first frame
    double slowest = 0.0;   // the longest of them
    double rss = 0.0;

private:
    const ScriptedInput& _script;
    int _startGame = 0;
};

// The road's script, whole or up to the board's sync point and five frames after it.
bool LoadRoad(bool wholeMatch, ScriptedInput& script, std::string& error)
{
    std::ifstream file(VELMORA_ROAD_SCRIPT);
    std::string text;
    for (std::string line; std::getline(file, line);)
    {
        text += line + "\n";
        if (!wholeMatch && line.rfind("screen " + std::to_string(kBoardScreen), 0) == 0)
        {
            text += "5 quit\n";
            break;
        }
    }
    return script.Parse(text, VELMORA_ROAD_SCRIPT, error);
}

void PlayRoad(benchmark::State& state, bool wholeMatch)
{
    if (std::getenv("VELMORA_ASSET_DIR") == nullptr)
        setenv("VELMORA_ASSET_DIR", VELMORA_BENCH_ASSETS, 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    ScriptedInput script;
    std::string error;
    if (!LoadRoad(wholeMatch, script, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    for (auto _ : state)
    {
        char pattern[] = "/tmp/velmora-bench-road-XXXXXX";
        const std::string home = mkdtemp(pattern);
        setenv("HOME", home.c_str(), 1);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
            unsetenv(name);
        RoadDriver driver(script);
        AppDelegate app;
        AppDelegate::Options options;
        options.headless = true;
        options.seeded = true;
        options.seed = 7;
        options.driver = &driver;
        options.device = "phone";
        options.scale = 1;
        const int status = app.Run(options, &_QNCoreRoot::Create);
        std::filesystem::remove_all(home);
        if (status != 0 || driver.seconds < 0)
        {
            state.SkipWithError("the road did not reach the board or its end");
            return;
        }
        state.SetIterationTime(driver.seconds);
        state.counters["frames"] = driver.frames;
        state.counters["slowest_frame_ms"] = driver.slowest * 1000.0;
        state.counters["rss_mb"] = driver.rss;
    }
}

// The menus before the board warm the driver and the files up; the board's own pictures load here
// for the first time.
void BM_StartGameToBoard(benchmark::State& state) { PlayRoad(state, false); }
BENCHMARK(BM_StartGameToBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole road: rss_mb once the match is over and the lobby is back.
void BM_WholeMatch(benchmark::State& state) { PlayRoad(state, true); }
BENCHMARK(BM_WholeMatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

// The road's seeded script (tests/EndToEnd/road.script) played as the program plays it, once per
// iteration in a fresh process (forked before any graphics start) with a fresh data folder, up to
// the board or whole. The script is written at the phone's scale 1; at scale 2 its pixel positions
// are doubled. Counters:
//   StartGame (time): from the release on "Start game" to the end of the first frame that shows the
//              board screen (screen switch, loading view, board build), real time.
//   frames:    the frames drawn meanwhile (the switch's animations run on the virtual clock),
//   slowest_frame_ms: the longest of them.
//   rss_mb:    the resident memory (VmRSS) at the end: for the whole match, once it has been played
//              and the lobby is back; peak_mb: the most resident memory of the run (VmHWM).
//   textures_mb, textures_peak_mb: the pixels uploaded to live textures at the end, and at most.
// VELMORA_BENCH_MEMORY=1 prints, at the end of each run, where the resident memory lies: the mappings
// grouped by file (anonymous ones together), the heap's own figures, every cached texture, and the
// cached textures as they stood when their pixels peaked (with the screen then shown).
// VELMORA_BENCH_IN_PROCESS=1 plays in the benchmark's own process (a heap profiler does not follow
// the fork); run one case at a time then. VELMORA_BENCH_STOP_AT_END=1 ends the process right after
// the end's figures, so that a heap profiler's "leaks" are what was live there.
//   BM_BareContext: rss_mb of a process that only draws one quad in the same headless context.
// Medians over fresh processes: --benchmark_repetitions=5. The window cases draw in an SDL window
// (a display is needed, e.g. xvfb-run -a) and step the same frames on the virtual clock.
#include "AppDelegate.h"
#include "GLViewController.h"
#include "HeadlessSurface.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNScreenFactory.h"
#include "QNTexture2D.h"
#include "QNTextureManager.h"
#include "ScriptedInput.h"

#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBoardScreen = 3;

double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0;
    return 0.0;
}

double Megabytes(std::size_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

// The texture manager's textures that hold pixels, one line each.
std::string TexturesWithPixels()
{
    std::string lines;
    if (!g_QNTextureManager)
        return lines;
    g_QNTextureManager->ForEachTexture([&lines](const std::string& name, const _QNTexture2D& texture) {
        if (texture.UploadedBytes() == 0)
            return;
        char line[256];
        std::snprintf(line, sizeof line, "  %7.2f MB  %5d x %-5d %s%s\n", Megabytes(texture.UploadedBytes()),
                      texture.GetPixelWidth(), texture.GetPixelHeight(), name.c_str(),
                      texture.Holds() > 0 ? " (held)" : "");
        lines += line;
    });
    return lines;
}

std::string& TexturesAtPeak()
{
    static std::string lines;
    return lines;
}

// Resident kilobytes of each mapping, by file (the anonymous ones, heap and stacks included, under
// their bracketed names or "[anonymous]"), largest first, on stderr.
void PrintWhereMemoryLies()
{
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, long> byFile;
    std::string current = "[anonymous]";
    for (std::string line; std::getline(smaps, line);)
    {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "Rss:")
        {
            long kb = 0;
            fields >> kb;
            byFile[current] += kb;
        }
        else if (first.find('-') != std::string::npos && first.find(':') == std::string::npos)
        {
            std::string perms, offset, device, inode, path;
            fields >> perms >> offset >> device >> inode;
            std::getline(fields >> std::ws, path);
            current = path.empty() ? "[anonymous]" : path;
        }
    }
    std::vector<std::pair<long, std::string>> order;
    for (const auto& [file, kb] : byFile)
        if (kb >= 512)
            order.emplace_back(kb, file);
    std::sort(order.rbegin(), order.rend());
    std::fprintf(stderr, "resident by mapping (MB):\n");
    for (const auto& [kb, file] : order)
        std::fprintf(stderr, "  %8.1f  %s\n", kb / 1024.0, file.c_str());
#ifdef __GLIBC__
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(stderr, "malloc: arena %.1f MB, mmapped %.1f MB, in use %.1f MB, free %.1f MB\n",
                 Megabytes(heap.arena), Megabytes(heap.hblkhd), Megabytes(heap.uordblks), Megabytes(heap.fordblks));
#endif
    std::fprintf(stderr, "cached textures with pixels:\n%s%s", TexturesWithPixels().c_str(), TexturesAtPeak().c_str());
    std::fprintf(stderr, "all uploaded textures: %.1f MB\n", Megabytes(_QNTexture2D::LiveBytes()));
}

// What one run measured; passed from the child as it is.
struct Figures
{
    bool done = false;
    double seconds = -1.0;  // StartGame to the board's first frame
    int frames = 0;
    double slowest = 0.0;
    double rss = 0.0;
    double peak = 0.0;
    double textures = 0.0;
    double texturesPeak = 0.0;
};

// Passes the steps on, with the script's pixel positions scaled, and times the last release before
// the board's sync point to the first frame that shows the board.
// The script's frame pixels to where they show in the window, when there is one: a window smaller
// than the frame (xvfb-run's default screen is 1280 pixels wide) is the frame shrunk, and the
// script's taps near the edges would otherwise miss by many points. Headless, they are the same.
void FrameToWindow(int& x, int& y)
{
    const GLViewController* view = MainViewController;
    if (view == nullptr || view->Window() == nullptr)
        return;
    const FramePlacement& placement = view->Placement();
    const FramePlacement::Size frame = placement.Frame(), window = placement.Window(), drawable = placement.Drawable();
    if (frame.width <= 0 || frame.height <= 0 || drawable.width <= 0 || drawable.height <= 0)
        return;
    const double drawableX = placement.X() + x * static_cast<double>(placement.Width()) / frame.width;
    const double drawableY = placement.Y() + y * static_cast<double>(placement.Height()) / frame.height;
    x = static_cast<int>(std::lround(drawableX * window.width / drawable.width));
    y = static_cast<int>(std::lround(drawableY * window.height / drawable.height));
}

class TimingHost : public ScriptedInput::Host
{
public:
    TimingHost(ScriptedInput::Host& host, int startGameLine, int scale)
        : _host(host), _startGameLine(startGameLine), _scale(scale)
    {
    }

    void Frame() override
    {
        const Clock::time_point start = Clock::now();
        _host.Frame();
        if (std::getenv("VELMORA_BENCH_MEMORY") && _QNTexture2D::LiveBytes() > _peakSeen)
        {
            _peakSeen = _QNTexture2D::LiveBytes();
            TexturesAtPeak() = TexturesWithPixels();
            TexturesAtPeak().insert(0, "textures at the peak so far (screen " + std::to_string(_host.ShownScreen()) +
                                           "):\n");
        }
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
        int windowX = x * _scale, windowY = y * _scale;
        FrameToWindow(windowX, windowY);
        _host.Mouse(phase, windowX, windowY);
        if (phase == 2 && ++_releases == _startGameLine)
        {
            _tapped = true;
            _tap = Clock::now();
        }
    }
    void Key(const std::string& name) override { _host.Key(name); }
    void Text(const std::string& text) override { _host.Text(text); }
    bool Screenshot(const std::string&) override { return true; }  // nothing written

    double Seconds() const { return _seconds; }
    int Frames() const { return _frames; }
    double Slowest() const { return _slowest; }

private:
    ScriptedInput::Host& _host;
    int _startGameLine;
    int _scale;
    int _releases = 0;
    std::size_t _peakSeen = 0;
    bool _tapped = false;
    Clock::time_point _tap;
    double _seconds = -1.0;
    int _frames = 0;
    double _slowest = 0.0;
};

class RoadDriver : public ScriptedInput::Driver
{
public:
    RoadDriver(const ScriptedInput& script, int scale) : _script(script), _scale(scale)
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
        TimingHost timing(host, _startGame, _scale);
        figures.done = _script.Run(timing, error);
        figures.seconds = timing.Seconds();
        figures.frames = timing.Frames();
        figures.slowest = timing.Slowest();
        figures.rss = StatusMegabytes("VmRSS");
        figures.peak = StatusMegabytes("VmHWM");
        figures.textures = Megabytes(_QNTexture2D::LiveBytes());
        figures.texturesPeak = Megabytes(_QNTexture2D::PeakBytes());
        if (std::getenv("VELMORA_BENCH_MEMORY"))
            PrintWhereMemoryLies();
        if (std::getenv("VELMORA_BENCH_STOP_AT_END"))
        {
            std::fprintf(stderr, "rss_mb %.1f peak_mb %.1f\n", figures.rss, figures.peak);
            std::exit(0);  // the heap as it is now, for a profiler; exit handlers run, destructors of locals do not
        }
        return figures.done;
    }

    Figures figures;

private:
    const ScriptedInput& _script;
    int _scale;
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

// One road in this process, in a fresh data folder.
Figures PlayHere(const ScriptedInput& script, int scale, bool window)
{
    char pattern[] = "/tmp/velmora-bench-road-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        return {};
    const std::string home = made;
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    RoadDriver driver(script, scale);
    AppDelegate app;
    AppDelegate::Options options;
    options.headless = !window;
    options.seeded = true;
    options.seed = 7;
    options.driver = &driver;
    options.device = "phone";
    options.scale = scale;
    const int status = app.Run(options, &_QNCoreRoot::Create);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (status != 0)
        driver.figures.done = false;
    return driver.figures;
}

// The road in a child process of its own: the peak is that run's alone, and nothing of the
// graphics driver is ever started in this one.
Figures PlayInChild(const ScriptedInput& script, int scale, bool window)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0)
    {
        close(pipeEnds[0]);
        const Figures figures = PlayHere(script, scale, window);
        const bool written = write(pipeEnds[1], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    Figures figures;
    if (child < 0 || read(pipeEnds[0], &figures, sizeof figures) != static_cast<ssize_t>(sizeof figures))
        figures = {};
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return figures;
}

void PlayRoad(benchmark::State& state, bool wholeMatch, int scale, bool window)
{
    if (std::getenv("VELMORA_ASSET_DIR") == nullptr)
        setenv("VELMORA_ASSET_DIR", VELMORA_BENCH_ASSETS, 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (window && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    ScriptedInput script;
    std::string error;
    if (!LoadRoad(wholeMatch, script, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        const Figures figures = std::getenv("VELMORA_BENCH_IN_PROCESS") ? PlayHere(script, scale, window)
                                                                        : PlayInChild(script, scale, window);
        if (!figures.done || figures.seconds < 0)
        {
            state.SkipWithError("the road did not reach the board or its end");
            return;
        }
        state.SetIterationTime(figures.seconds);
        state.counters["frames"] = figures.frames;
        state.counters["slowest_frame_ms"] = figures.slowest * 1000.0;
        state.counters["rss_mb"] = figures.rss;
        state.counters["peak_mb"] = figures.peak;
        state.counters["textures_mb"] = figures.textures;
        state.counters["textures_peak_mb"] = figures.texturesPeak;
    }
}

// The menus before the board warm the driver and the files up; the board's own pictures load here
// for the first time. The phone at scale 1, as the script was written.
void BM_StartGameToBoard(benchmark::State& state) { PlayRoad(state, false, 1, false); }
BENCHMARK(BM_StartGameToBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole road: rss_mb once the match is over and the lobby is back, peak_mb over the whole run.
// Argument: the scale (2 is the default phone profile).
void BM_WholeMatch(benchmark::State& state) { PlayRoad(state, true, static_cast<int>(state.range(0)), false); }
BENCHMARK(BM_WholeMatch)->Arg(2)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The same in a window of the default phone profile.
void BM_WholeMatchInWindow(benchmark::State& state) { PlayRoad(state, true, 2, true); }
BENCHMARK(BM_WholeMatchInWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor under the road's figures: a process that only makes the same headless GL context and
// framebuffer, links one textured program and draws one quad (the software GL's compiler and the
// libraries it loads), measured in a fresh child as the road is.
double BareContextMegabytes()
{
    HeadlessSurface surface;
    if (!surface.Create(1334, 750))
        return -1.0;
    const char* vertex = "attribute vec4 a_position; varying vec2 v_uv;"
                         "void main() { v_uv = a_position.xy * 0.5 + 0.5; gl_Position = a_position; }";
    const char* fragment = "precision mediump float; uniform sampler2D u_texture; varying vec2 v_uv;"
                           "void main() { gl_FragColor = texture2D(u_texture, v_uv); }";
    GLuint program = glCreateProgram();
    for (const auto& [kind, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
    {
        GLuint shader = glCreateShader(kind);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glLinkProgram(program);
    glUseProgram(program);
    std::vector<std::uint8_t> pixels(64 * 64 * 4, 200);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLint position = glGetAttribLocation(program, "a_position");
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, quad);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    return glGetError() == GL_NO_ERROR ? StatusMegabytes("VmRSS") : -1.0;
}

void BM_BareContext(benchmark::State& state)
{
    for (auto _ : state)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return state.SkipWithError("no pipe");
        const pid_t child = fork();
        if (child == 0)
        {
            close(pipeEnds[0]);
            const double rss = BareContextMegabytes();
            _exit(write(pipeEnds[1], &rss, sizeof rss) == static_cast<ssize_t>(sizeof rss) ? 0 : 1);
        }
        close(pipeEnds[1]);
        double rss = -1.0;
        if (child < 0 || read(pipeEnds[0], &rss, sizeof rss) != static_cast<ssize_t>(sizeof rss))
            rss = -1.0;
        close(pipeEnds[0]);
        if (child > 0)
            waitpid(child, nullptr, 0);
        if (rss < 0)
            return state.SkipWithError("no headless context, or the draw failed");
        state.counters["rss_mb"] = rss;
    }
}
BENCHMARK(BM_BareContext)->Iterations(1);

}  // namespace

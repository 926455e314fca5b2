#include "AppDelegate.h"

#include "AdvertisementController.h"
#include "DeviceClass.h"
#include "DeviceIdentity.h"
#include "GLViewController.h"
#include "HTTPClient.h"
#include "IncomingLinks.h"
#include "ImagePicker.h"
#include "MultipeerConectivity.h"
#include "KeyboardController.h"
#include "LinkOpener.h"
#include "MainLoop.h"
#include "NotificationCenter.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNPlatformClock.h"
#include "RandomSeed.h"
#include "ScriptedInput.h"
#include "SocialSignIn.h"
#include "FacebookController.h"
#include "GoogleSignInController.h"
#include "TwitterController.h"
#include "TCPClient.h"
#include "WaitPacing.h"
#include "X11WindowWatch.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

int s_signalPipe[2] = {-1, -1};
AppDelegate::URLHandler s_urlHandler = nullptr;
IncomingLinkReceiver s_incomingLinks;

void OnSignal(int)
{
    if (s_signalPipe[1] >= 0)
    {
        char c = 1;
        [[maybe_unused]] ssize_t n = write(s_signalPipe[1], &c, 1);
    }
}

// Cleared between resigning active and becoming active again.
bool s_applicationActive = true;

// The mouse is one touch; its identity is this token's address.
const char s_mouseTouch = 0;


bool ParseInt(const char* text, int& out)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < 0 || value > 1000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseSeed(const char* text, uint32_t& out)
{
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text, &end, 10);
    if (!text[0] || text[0] == '-' || *end || errno || value > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

SDL_Keycode ScriptKey(const std::string& name)
{
    if (name == "escape")
        return SDLK_ESCAPE;
    if (name == "return")
        return SDLK_RETURN;
    if (name == "f5")
        return SDLK_F5;
    if (name == "left")
        return SDLK_LEFT;
    if (name == "right")
        return SDLK_RIGHT;
    return SDLK_c;
}

// The program name as a shell word the user can paste.
std::string ShellWord(const std::string& word)
{
    if (word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") == std::string::npos)
        return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A folder as messages show it: normalised, without a trailing "/".
std::string ShownFolder(const std::string& folder)
{
    std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path.string();
}

// A build or installation without its packaged packs still starts (packs can be downloaded), but
// the player learns why the game looks empty, and where it looked.
void WarnWithoutPackagedPacks()
{
    const std::string folder = ShownFolder(_QNFileManager::AssetsFolder());
    const std::string packList = "packlist" + GetResourceSuffix() + ".xml";
    if (!_QNFileManager::FileExists((folder + "/" + packList).c_str()))
        std::fprintf(stderr,
                     "velmora: no packaged packs in %s (no %s there); set VELMORA_ASSET_DIR to the folder that "
                     "holds them\n",
                     folder.c_str(), packList.c_str());
}

// Scripted steps enter where the window's events do, as SDL events of the left mouse button
// and the keyboard.
class ScriptHost : public ScriptedInput::Host
{
public:
    // `givesLeadBack`: a script played against a live peer (see WaitPacing).
    ScriptHost(AppDelegate& app, std::function<void()> frame, const bool& ended, bool givesLeadBack = false)
        : _app(app), _frame(std::move(frame)), _ended(ended),
          _pacing([] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); },
                  MainLoop::sharedInstance()->Now(), givesLeadBack)
    {
    }

    void Frame() override
    {
        // Catching up: a few frames at a time go undrawn, never so many that nothing is drawn.
        GLViewController* controller = _app.Controller();
        _undrawn = _catchUp && _undrawnInARow < kMostUndrawnInARow && controller != nullptr;
        _undrawnInARow = _undrawn ? _undrawnInARow + 1 : 0;
        _catchUp = false;
        if (_undrawn)
            controller->SkipNextDraw();
        _frame();
    }
    bool Ended() override { return _ended; }
    double Now() override { return MainLoop::sharedInstance()->Now(); }

    int ShownScreen() override
    {
        EngineRoot* root = _app.Controller() ? _app.Controller()->Core() : nullptr;
        return root ? root->ShownScreen() : -1;
    }

    bool IsReady(const std::string& state) override
    {
        EngineRoot* root = _app.Controller() ? _app.Controller()->Core() : nullptr;
        return root != nullptr && root->IsReady(state);
    }

    void Pause() override
    {
        const WaitPacing::Step step = _pacing.AfterWaitingFrame(MainLoop::sharedInstance()->Now());
        if (step.sleep > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(step.sleep));
        _catchUp = step.behind;
    }

    void Mouse(int phase, int x, int y) override
    {
        SDL_Event event{};
        if (phase == 1)
        {
            event.type = SDL_MOUSEMOTION;
            event.motion.x = x;
            event.motion.y = y;
            event.motion.state = SDL_BUTTON_LMASK;
        }
        else
        {
            event.type = phase == 0 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = phase == 0 ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = x;
            event.button.y = y;
        }
        _app.HandleEvent(event);
    }

    void Key(const std::string& name) override
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = ScriptKey(name);
        _app.HandleEvent(event);
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        _app.HandleEvent(event);
    }

    void Text(const std::string& text) override
    {
        // An event holds a few bytes: the text goes in pieces, never splitting a character.
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        constexpr size_t kMostBytes = sizeof event.text.text - 1;
        for (size_t at = 0; at < text.size();)
        {
            size_t length = std::min(kMostBytes, text.size() - at);
            while (at + length < text.size() && length > 0 && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80)
                --length;
            std::memset(event.text.text, 0, sizeof event.text.text);
            std::memcpy(event.text.text, text.data() + at, length);
            _app.HandleEvent(event);
            at += length;
        }
    }

    bool Screenshot(const std::string& file) override
    {
        GLViewController* controller = _app.Controller();
        if (controller == nullptr)
            return false;
        // A shot right after an undrawn frame: that frame drawn, no time passing.
        if (_undrawn)
        {
            controller->render();
            _undrawn = false;
        }
        return controller->Screenshot(file);
    }

protected:
    AppDelegate& _app;

private:
    std::function<void()> _frame;
    const bool& _ended;
    WaitPacing _pacing;
    static constexpr int kMostUndrawnInARow = 4;
    bool _catchUp = false;  // the next frame may go undrawn
    bool _undrawn = false;  // the last frame went undrawn
    int _undrawnInARow = 0;
};

// A script played in a window: its sync points, frame counts and shots run here as headless, but
// its presses, moves, releases and keys are not made up: each is announced on standard output
// ("velmora: awaiting down X Y") and the run goes on once the window system brought it (a test's
// xdotool), so the game reads real input at the moment the script's state holds. The window's
// frames come at the pace of real time, which also paces the waits.
class WindowScriptHost : public ScriptHost
{
public:
    WindowScriptHost(AppDelegate& app, std::function<void()> frame, const bool& ended)
        : ScriptHost(app, std::move(frame), ended)
    {
        _app.SetInputWatch([this](const SDL_Event& event) {
            if (event.type == SDL_TEXTINPUT && _awaited.phase == kText)
                _typed += event.text.text;
            _arrived = _arrived || Matches(event);
            if (event.type == SDL_MOUSEMOTION)
                _pointer = {event.motion.x, event.motion.y};
            else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
                _pointer = {event.button.x, event.button.y};
        });
    }
    ~WindowScriptHost() override { _app.SetInputWatch(nullptr); }

    void Pause() override {}

    void Mouse(int phase, int x, int y) override
    {
        static const char* const kWords[] = {"down", "move", "up"};
        _awaited = {phase, x, y, 0};
        const std::string step = std::string(kWords[phase]) + " " + std::to_string(x) + " " + std::to_string(y);
        // A move to where the pointer already is brings no event: announced, not awaited.
        if (phase == 1 && _pointer == std::pair<int, int>(x, y))
            Announce(step);
        else
            Await(step);
    }

    void Key(const std::string& name) override
    {
        _awaited = {kKey, 0, 0, ScriptKey(name)};
        Await("key " + name);
    }

    // Typed by the window system key by key: awaited until all of it came.
    void Text(const std::string& text) override
    {
        _awaited = {kText, 0, 0, 0};
        _text = text;
        _typed.clear();
        Await("text " + text);
    }

private:
    static constexpr int kKey = 3;
    static constexpr int kText = 4;
    // Window pixels the arriving pointer may stand off the script's (the window may be scaled).
    static constexpr int kSlack = 2;

    struct Awaited
    {
        int phase;
        int x, y;
        SDL_Keycode key;
    };

    bool Near(int x, int y) const
    {
        return std::abs(x - _awaited.x) <= kSlack && std::abs(y - _awaited.y) <= kSlack;
    }

    bool Matches(const SDL_Event& event) const
    {
        switch (event.type)
        {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.button == SDL_BUTTON_LEFT &&
                   _awaited.phase == (event.type == SDL_MOUSEBUTTONDOWN ? 0 : 2) && Near(event.button.x, event.button.y);
        case SDL_MOUSEMOTION:
            return _awaited.phase == 1 && (event.motion.state & SDL_BUTTON_LMASK) != 0 &&
                   Near(event.motion.x, event.motion.y);
        case SDL_KEYDOWN:
            return _awaited.phase == kKey && event.key.keysym.sym == _awaited.key;
        case SDL_TEXTINPUT:
            return _awaited.phase == kText && _typed == _text;
        default:
            return false;
        }
    }

    static void Announce(const std::string& step)
    {
        std::printf("velmora: awaiting %s\n", step.c_str());
        std::fflush(stdout);
    }

    void Await(const std::string& step)
    {
        _arrived = false;
        Announce(step);
        while (!_arrived && !Ended())
            Frame();
    }

    Awaited _awaited{-1, 0, 0, 0};
    std::string _text;   // kText: what is awaited
    std::string _typed;  // kText: what came so far
    bool _arrived = false;
    std::pair<int, int> _pointer{-1, -1};
};

}  // namespace

const char* AppDelegate::Usage()
{
    return "usage: velmora [--device phone|tablet] [--scale 1|2|3] [--aspect ar43|ar32|ar169|ar1859|ar1959]\n"
           "               [--headless [--frames N] [--screenshot FILE.png]] [--script FILE] [--seed N]\n"
           "               [--help] [--version] [LINK]\n";
}

int AppDelegate::EngineKeyCode(int sdlKey, int modifiers)
{
    if (modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))
        return 0;
    switch (sdlKey)
    {
    case SDLK_ESCAPE: return 33;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 3;
    case SDLK_LEFT: return 9;
    case SDLK_RIGHT: return 10;
    case SDLK_c: return 15;
    default: return 0;
    }
}

std::string AppDelegate::UsageError(const std::string& message)
{
    return "velmora: " + message + "\n" + Usage();
}

std::string AppDelegate::Version()
{
    return std::string("velmora ") + GetBundleShortVersion() + " (client " + GetClientVersion() + ")\n";
}

std::string AppDelegate::Help()
{
    std::string text =
        "velmora: backgammon in seven variants against the computer, on one device or online.\n\n";
    text += Usage();
    text +=
        "\n"
        "The window opens at the device profile's size (1334x750 by default), or the largest uniform\n"
        "scale of it that fits the screen; resized or maximised, it shows the same picture scaled,\n"
        "with black bars on the spare sides.\n"
        "\n"
        "Options:\n"
        "  --device phone|tablet   the device the layout is made for (default phone)\n"
        "  --scale 1|2|3           pixels per point (default 2 on a phone, 1 on a tablet)\n"
        "  --aspect CLASS          the screen's shape: ar169, ar1859 or ar1959 on a phone (default ar169),\n"
        "                          ar43, ar32 or ar169 on a tablet (default ar43)\n"
        "  --headless              draw without a window (EGL on llvmpipe) on a virtual clock of 60 frames\n"
        "                          a second, then quit\n"
        "  --frames N              headless: frames to draw after the first (default 0)\n"
        "  --screenshot FILE.png   headless: write the last frame as a PNG\n"
        "  --script FILE           play scripted mouse, key and screenshot steps (tests); in a window the\n"
        "                          mouse and key steps are awaited from the window system, each announced\n"
        "                          on standard output\n"
        "  --seed N                seed the game's random sources, for repeatable runs (tests)\n"
        "  --dev                   development configuration: simulated social sign-in, and with\n"
        "                          dev_commerce.json a simulated store and ad networks; honoured only\n"
        "                          when the game server is on a loopback address\n"
        "  -h, --help              this text\n"
        "  --version               the version, and the client version the game server is told\n"
        "  LINK                    an invitation link (velmora://addlink?key=...), as the desktop\n"
        "                          hands it over when one is opened\n"
        "\n"
        "Folders (environment variables override them):\n"
        "  data    " + ShownFolder(_QNFileManager::DocumentsFolder()) + "\n"
        "          VELMORA_DATA_DIR, else $XDG_DATA_HOME/velmora, else ~/.local/share/velmora\n"
        "  caches  " + ShownFolder(_QNFileManager::CachesFolder()) + "\n"
        "          VELMORA_CACHE_DIR, else $XDG_CACHE_HOME/velmora, else ~/.cache/velmora\n"
        "  packs   " + ShownFolder(_QNFileManager::AssetsFolder()) + "\n"
        "          VELMORA_ASSET_DIR, else share/velmora beside the program (a build), else\n"
        "          ../share/velmora from it (an installation)\n"
        "\n"
        "Nearby play (the two-player page's \"Nearby player\") finds other games on the local network:\n"
        "  VELMORA_NEARBY_NAME      the name others see (default: the host name)\n"
        "  VELMORA_NEARBY_PORT      the UDP port of the search (default 47999)\n"
        "  VELMORA_NEARBY_BEACONS   host:port,... to announce to in place of the local multicast group,\n"
        "                           so that two games on one machine find each other on loopback\n"
        "\n"
        "VELMORA_LOG=debug also prints the time of each start-up step and of each picture decoded.\n"
        "\n"
        "To quit, close the window, or press Ctrl+C in the terminal that started the game;\n"
        "either way the game saves first.\n";
    return text;
}

bool AppDelegate::ParseArguments(int argc, const char* const* argv, Options& options, std::string& error)
{
    if (argc > 0 && argv[0] && argv[0][0])
        options.program = argv[0];
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        auto next = [&](const char*& value) {
            if (i + 1 >= argc)
            {
                error = arg + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        const char* value = nullptr;
        if (arg == "--headless")
            options.headless = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else if (arg == "--dev")
            options.dev = true;
        else if (arg == "--frames")
        {
            if (!next(value))
                return false;
            if (!ParseInt(value, options.frames))
            {
                error = "--frames needs a count, got \"" + std::string(value) + "\"";
                return false;
            }
        }
        else if (arg == "--screenshot")
        {
            if (!next(value))
                return false;
            options.screenshot = value;
            if (options.screenshot.empty())
            {
                error = "--screenshot needs a file name";
                return false;
            }
        }
        else if (arg == "--script")
        {
            if (!next(value))
                return false;
            options.script = value;
            if (options.script.empty())
            {
                error = "--script needs a file name";
                return false;
            }
        }
        else if (arg == "--seed")
        {
            if (!next(value))
                return false;
            if (!ParseSeed(value, options.seed))
            {
                error = "--seed needs a number from 0 to 4294967295, got \"" + std::string(value) + "\"";
                return false;
            }
            options.seeded = true;
        }
        else if (arg == "--device")
        {
            if (!next(value))
                return false;
            options.device = value;
        }
        else if (arg == "--aspect")
        {
            if (!next(value))
                return false;
            options.aspect = value;
        }
        else if (arg == "--scale")
        {
            if (!next(value))
                return false;
            if (!ParseInt(value, options.scale) || options.scale < 1 || options.scale > 3)
            {
                error = "--scale must be 1, 2 or 3";
                return false;
            }
        }
        else if (!arg.empty() && arg[0] != '-' && options.link.empty())
            options.link = arg;
        else if (!arg.empty() && arg[0] != '-')
        {
            error = "only one link can be opened, got \"" + arg + "\" after \"" + options.link + "\"";
            return false;
        }
        else
        {
            error = "unknown argument \"" + arg + "\"";
            return false;
        }
    }
    if (!options.headless && (options.frames > 0 || !options.screenshot.empty()))
    {
        error = "--frames and --screenshot need --headless";
        return false;
    }
    DeviceProfile profile;
    return MakeDeviceProfile(options.device, options.scale, options.aspect, profile, error);
}

void AppDelegate::SetURLHandler(URLHandler handler)
{
    s_urlHandler = handler;
}

bool AppDelegate::openURL(const std::string& url)
{
    if (s_urlHandler && s_urlHandler(url.c_str()))
        return true;
    if (FacebookController::HandleOpenURL(url))
        return true;
    if (TwitterController* twitter = TwitterController::sharedInstance(); twitter && twitter->openURL(url))
        return true;
    GoogleSignInController* google = GoogleSignInController::sharedInstance();
    return google && google->openURL(url);
}

int AppDelegate::Run(const Options& options, EngineFactory factory)
{
    _QNLog::Instance().Debug("start-up: running");
    RequestDevelopmentConfiguration(options.dev);
    // A link for a game already running on this data folder goes to it, and this start ends.
    if (!options.link.empty() && HandOverLink(options.link, GetDataFolder()))
        return 0;
    DeviceProfile profile;
    std::string error;
    if (!MakeDeviceProfile(options.device, options.scale, options.aspect, profile, error))
    {
        std::fputs(UsageError(error).c_str(), stderr);
        return 2;
    }
    ScriptedInput script;
    if (!options.script.empty() && !script.Load(options.script, error))
    {
        std::fprintf(stderr, "velmora: %s\n", error.c_str());
        return 2;
    }
    // A seeded run's wall clock stands at a fixed date in both builds: a match seeds its dice with
    // its start time, and the window reaches the match after however long its player took.
    constexpr int64_t kSeededStart = 1767225600;  // 2026-01-01 00:00 UTC
    if (options.seeded)
    {
        SetRandomSeed(options.seed);
        std::srand(options.seed);
        PlatformPinWallClock(kSeededStart);
    }
    SetDeviceProfile(profile);
    ClassifyDevice();
    WarnWithoutPackagedPacks();

    // SIGINT and SIGTERM end the run like closing the window (a headless run at its next frame);
    // they are caught from the start, so one that arrives while the view is still being built is
    // not lost.
    if (pipe2(s_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
    }

    // Video starts before any thread of ours: without a session bus it forks a bus launcher, and a
    // child forked while another thread holds a lock (an allocator's, say) hangs on it for ever.
    // A failure here is reported when the window opens.
    if (!options.headless)
    {
        std::string later;
        GLViewController::StartVideo(later);
    }

    MainLoop& loop = *MainLoop::sharedInstance();
    // The early platform singletons (the others of the phone have no counterpart yet).
    HTTPClient::sharedInstance();
    MultipeerConectivity::sharedInstance();
    // A reminder the player opens brings the game's window forward, as a tap opens a phone's game.
    NotificationCenter::sharedInstance()->SetWindowRaiser([this] {
        if (_controller)
            _controller->BringForward();
    });
    // A link the program was started with: kept by its taker until the engine can act on it.
    if (!options.link.empty() && !(s_urlHandler && s_urlHandler(options.link.c_str())))
        _QNLog::Instance().Write(_QNLog::Warning, "The link the game was started with is not one it opens");
    s_incomingLinks.Start(GetDataFolder(), [](const std::string& url) {
        if (!openURL(url))
            _QNLog::Instance().Write(_QNLog::Warning, "A link handed over by another start is not one the game opens");
    });
    // A driven window steps its frames on the virtual clock too, so it meets the headless run's frames.
    const bool virtualFrames = options.headless || options.driver;
    if (virtualFrames)
    {
        // The engine's clocks follow the loop's, so the game's stopwatch and the frame step agree.
        loop.SetVirtualClock(true);
        PlatformEnableVirtualClock(PlatformWallClock());  // a seeded run's is pinned above
    }
    if (options.headless)
    {
        // No browser starts from a headless run: the address it would open is printed instead.
        SetLinkLauncher([](const std::vector<std::string>& arguments) {
            std::printf("velmora: would open %s\n", arguments.back().c_str());
            std::fflush(stdout);
            return true;
        });
    }
    else
        SDL_DisableScreenSaver();

    auto controller = std::make_unique<GLViewController>(loop, std::move(factory));
    _controller = controller.get();
    if (!controller->viewDidLoad(options.headless, error))
    {
        if (options.headless)
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
        else
            std::fprintf(stderr, "velmora: %s; to draw without a window run: %s --headless --frames 60 --screenshot frame.png\n",
                         error.c_str(), ShellWord(options.program).c_str());
        _controller = nullptr;
        controller.reset();
        Shutdown(options.headless);
        PlatformPinWallClock(0);
        return 1;
    }

    int status = 0;
    if (!options.headless)
        loop.SetEventPump([this] {
            SDL_Event event;
            while (SDL_PollEvent(&event))
                HandleEvent(event);
        });
    if (virtualFrames)
    {
        bool ended = false;
        auto frame = [&loop, &ended] {
            char signals[16];
            if (s_signalPipe[0] >= 0 && read(s_signalPipe[0], signals, sizeof signals) > 0)
                ended = true;
            if (ended)
                return;
            loop.AdvanceClock(1.0 / 60.0);
            PlatformAdvanceVirtualClock(1.0 / 60.0);
            loop.RunOnce(0.0);
        };
        if (options.driver || !script.Steps().empty())
        {
            ScriptHost host(*this, frame, ended, options.driver == nullptr);
            if (options.driver ? !options.driver->Drive(host, error) : !script.Run(host, error))
            {
                std::fprintf(stderr, "velmora: %s\n", error.c_str());
                status = 1;
            }
        }
        for (int i = 0; i < options.frames && !ended; ++i)
            frame();
        if (!options.screenshot.empty() && status == 0 && !ended)
        {
            std::error_code failed;
            std::filesystem::path where = std::filesystem::absolute(options.screenshot, failed);
            if (failed)
                where = options.screenshot;
            if (controller->Screenshot(options.screenshot))
            {
                std::printf("velmora: wrote the last frame (%dx%d) to %s\n", controller->PixelWidth(),
                            controller->PixelHeight(), where.c_str());
            }
            else
            {
                std::fprintf(stderr, "velmora: cannot write %s\n", where.c_str());
                status = 1;
            }
        }
    }
    else
    {
        MainLoop::Id signalWatch = 0;
        if (s_signalPipe[0] >= 0)
            signalWatch = loop.WatchFd(s_signalPipe[0], MainLoop::kReadable, [&loop](int fd, unsigned) {
                char buffer[16];
                while (read(fd, buffer, sizeof buffer) > 0)
                {
                }
                loop.Quit();
            });
        if (!script.Steps().empty())
        {
            bool ended = false;
            // One frame drawn, at the window's pace; a quit (the window closed, a signal) ends the run.
            auto frame = [&loop, &ended] {
                const uint64_t before = loop.FrameTicks();
                while (!ended && loop.FrameTicks() == before)
                    ended = !loop.RunOnce(0.1);
            };
            WindowScriptHost host(*this, frame, ended);
            if (!script.Run(host, error))
            {
                std::fprintf(stderr, "velmora: %s\n", error.c_str());
                status = 1;
            }
        }
        else
            loop.Run();
        if (signalWatch)
            loop.UnwatchFd(signalWatch);
    }
    loop.SetEventPump(nullptr);
    applicationWillTerminate();
    _controller = nullptr;
    controller.reset();  // before the loop it ticks on
    Shutdown(options.headless);
    PlatformPinWallClock(0);
    return status;
}

void AppDelegate::Shutdown(bool headless)
{
    s_incomingLinks.Stop();
    MultipeerConectivity::dispose();
    HTTPClient::dispose();
    TCPClient::dispose();
    AdvertisementController::dispose();
    ImagePicker::dispose();  // before the loop its worker posts to
    NotificationCenter::dispose();
    if (s_signalPipe[0] >= 0)
    {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        close(s_signalPipe[0]);
        close(s_signalPipe[1]);
        s_signalPipe[0] = s_signalPipe[1] = -1;
    }
    MainLoop::dispose();
    if (headless)
    {
        SetLinkLauncher(nullptr);
        return;
    }
    // The window goes; the GL context and the driver stay until the process ends: unloading the
    // driver at exit buys nothing and hides where its own allocations came from.
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void AppDelegate::applicationWillResignActive()
{
    s_applicationActive = false;
    EngineRoot* root = _controller ? _controller->Core() : nullptr;
    if (!root)
        return;
    root->SetActive(false);
    root->MuteSound();
    // No icon badge on a desktop: setBadge: has nothing to set.
    NotificationCenter::registerBonusNotification();
    NotificationCenter::registerWeeklyNotification();
}

void AppDelegate::applicationDidBecomeActive()
{
    s_applicationActive = true;
    NotificationCenter::clearNotifications();
    if (EngineRoot* root = _controller ? _controller->Core() : nullptr)
    {
        root->SetActive(true);
        root->UnmuteSound();
    }
    AdvertisementController::requestIDFA();
}

void AppDelegate::applicationDidEnterBackground()
{
    _backgrounded = true;
    if (EngineRoot* root = _controller ? _controller->Core() : nullptr)
        root->OnEnterBackground();
}

void AppDelegate::applicationWillEnterForeground()
{
    _backgrounded = false;
    if (EngineRoot* root = _controller ? _controller->Core() : nullptr)
        root->OnEnterForeground();
}

void AppDelegate::applicationWillTerminate()
{
    if (_controller)
        _controller->TerminateCore();
}

void AppDelegate::HandleEvent(const SDL_Event& event)
{
    GLViewController* view = _controller;
    if (!view)
        return;
    if (_inputWatch)
        _inputWatch(event);
    // While a text input has the keyboard, typing and editing keys are the field's.
    if (KeyboardController* keyboard = KeyboardController::existingInstance(); keyboard && keyboard->handleEvent(event))
        return;
    float x = 0.0f, y = 0.0f;
    switch (event.type)
    {
    case SDL_QUIT:
        MainLoop::sharedInstance()->Quit();
        break;
    case SDL_SYSWMEVENT:
        X11WindowWatch::HandleEvent(event);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            MainLoop::sharedInstance()->Quit();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            view->windowDidResize();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            if (!_backgrounded)
            {
                applicationWillResignActive();
                applicationDidEnterBackground();
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            if (_backgrounded)
            {
                applicationWillEnterForeground();
                applicationDidBecomeActive();
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // Losing focus is not resigning; only the touch in progress ends.
            if (_mouseDown)
            {
                _mouseDown = false;
                view->touchesCancelled();
            }
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        // A press on the bars beside the frame reaches nothing, and its drag and release neither.
        if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID &&
            view->WindowToPoints(static_cast<float>(event.button.x), static_cast<float>(event.button.y), x, y))
        {
            _mouseDown = true;
            view->touchesBegan({{&s_mouseTouch, x, y}});
        }
        break;
    case SDL_MOUSEMOTION:
        if (_mouseDown && event.motion.which != SDL_TOUCH_MOUSEID)
        {
            view->WindowToPoints(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y), x, y);
            view->touchesMoved({{&s_mouseTouch, x, y}});
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT && _mouseDown && event.button.which != SDL_TOUCH_MOUSEID)
        {
            _mouseDown = false;
            view->WindowToPoints(static_cast<float>(event.button.x), static_cast<float>(event.button.y), x, y);
            view->touchesEnded({{&s_mouseTouch, x, y}});
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    {
        // Finger positions are fractions of the window; the finger id is the touch's identity. A
        // finger put down on the bars is not passed on (the view passes only the end of a touch
        // it never began).
        const FramePlacement::Size window = view->Placement().Window();
        const bool inside = view->WindowToPoints(event.tfinger.x * static_cast<float>(window.width),
                                                 event.tfinger.y * static_cast<float>(window.height), x, y);
        GLViewController::Touch touch{reinterpret_cast<const void*>(static_cast<std::uintptr_t>(event.tfinger.fingerId + 1)),
                                      x, y};
        if (event.type == SDL_FINGERDOWN)
        {
            if (inside)
                view->touchesBegan({touch});
        }
        else if (event.type == SDL_FINGERMOTION)
            view->touchesMoved({touch});
        else
            view->touchesEnded({touch});
        break;
    }
    case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID)
        {
            float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            view->WindowToPoints(static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY), x, y);
            view->scrolled(x, y, event.wheel.preciseX * flip, event.wheel.preciseY * flip);
        }
        break;
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_F5 && !event.key.repeat)
            view->motionEnded();  // no accelerometer: F5 shakes
        else if (!event.key.repeat)
        {
            if (const int code = AppDelegate::EngineKeyCode(event.key.keysym.sym, event.key.keysym.mod))
                view->keyPressed(code);
        }
        break;
    default:
        break;
    }
}

bool IsApplicationActive()
{
    return s_applicationActive;
}

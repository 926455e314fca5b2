#pragma once

#include "EngineRoot.h"
#include "ScriptedInput.h"

#include <cstdint>
#include <functional>
#include <string>

union SDL_Event;
class GLViewController;

// Application start and state changes: parses the command line, sets the device profile, builds
// the drawing view on the main loop, maps window events to the application states and runs until
// the window closes (or, headless, for a number of frames).
class AppDelegate
{
public:
    struct Options
    {
        bool headless = false;
        int frames = 0;          // headless: frames drawn after the first
        std::string screenshot;  // headless: PNG of the last frame
        std::string device;      // "phone" or "tablet"
        int scale = 0;           // 1, 2 or 3
        std::string aspect;      // "ar43", "ar32", "ar169", "ar1859", "ar1959"
        bool seeded = false;     // --seed: the engine's and the C library's generators
        uint32_t seed = 0;
        std::string script;      // headless: scripted input (ScriptedInput.h)
        // In place of a script: steps decided as it runs, on the virtual clock, headless or (for
        // benchmarks of the window build) in a window.
        ScriptedInput::Driver* driver = nullptr;
        bool help = false;
        bool version = false;
        bool dev = false;        // development configuration (loopback game server only)
        std::string program = "velmora";  // as it was started: the command the messages name
        std::string link;        // an opened link ("velmora://..."), handed to the URL handler at launch
    };

    // False with a message for an unknown flag, a bad value or a device profile that cannot be.
    static bool ParseArguments(int argc, const char* const* argv, Options& options, std::string& error);
    // The usage line(s), ending with a newline.
    static const char* Usage();
    // The whole --help text: what the game is, the options with their values, the environment, the
    // folders it uses (as they resolve now) and how to quit.
    static std::string Help();
    // "velmora <version>" and the client version the game server is told.
    static std::string Version();
    // A usage error as the command line reports it: the message, then the usage line.
    static std::string UsageError(const std::string& message);
    // The engine's key code of a desktop key (SDL key code and modifiers), 0 for none: Escape
    // closes (33), Return and keypad Enter confirm (3), Left and Right pick the lobby's online and
    // training sections (9, 10), C opens the chat (15). Keys held with Ctrl, Alt or Super are not
    // the game's.
    static int EngineKeyCode(int sdlKey, int modifiers);

    // Who takes an opened link first (the invitation links): true when it was handled.
    using URLHandler = bool (*)(const char* url);
    static void SetURLHandler(URLHandler handler);
    // An opened URL offered in turn to the link handler above, the Facebook client's hook, the
    // microblog's callback and the Google client; true when one took it.
    static bool openURL(const std::string& url);

    // Runs the application; the process exit code.
    int Run(const Options& options, EngineFactory factory);

    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();

    // One SDL event of the window build.
    void HandleEvent(const SDL_Event& event);
    // Sees every event HandleEvent gets, before it is handled (a script played in a window).
    void SetInputWatch(std::function<void(const SDL_Event&)> watch) { _inputWatch = std::move(watch); }

    GLViewController* Controller() const { return _controller; }
    bool Backgrounded() const { return _backgrounded; }

private:
    static void Shutdown(bool headless);

    GLViewController* _controller = nullptr;
    bool _backgrounded = false;
    bool _mouseDown = false;
    std::function<void(const SDL_Event&)> _inputWatch;
};

// Whether the application is active: false from resigning active until it is active again.
bool IsApplicationActive();

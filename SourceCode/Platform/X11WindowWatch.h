#pragma once

#include <functional>

struct SDL_Window;
union SDL_Event;

// Keeps the game's X11 window and display from ending the process behind the game's back.
// Xlib's default handlers exit at once on any protocol error (a window that another program
// destroyed, as `xdotool windowclose` does, gives BadWindow on the next request that names it)
// and on a lost connection, skipping the save and the ordered shutdown. Once Watch has run, X
// errors are logged and ignored; the window's destruction is reported through `gone`, once, so the
// game ends as a close request does; a lost connection saves through `save` and ends the process
// at once (exit handlers, which would talk to the dead display, do not run).
class X11WindowWatch
{
public:
    // Nothing unless the window is an X11 window. The handlers stay for the rest of the process:
    // the display stays open until it ends.
    static void Watch(SDL_Window* window, std::function<void()> gone, std::function<void()> save);
    // Drops the callbacks; later errors are still ignored.
    static void Unwatch();
    // An SDL_SYSWMEVENT of the window's destruction reports it.
    static void HandleEvent(const SDL_Event& event);
    // Finds a lost connection (and handles it as above) before a frame goes out: the software GL's
    // swap on a dead connection never returns.
    static void CheckConnection();
    static bool WindowGone();
};

#include "X11WindowWatch.h"

#include "QNLog.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace {

Window s_window = 0;
Display* s_display = nullptr;
bool s_gone = false;
int s_reported = 0;
std::function<void()> s_goneCallback;
std::function<void()> s_save;

// A few distinct errors are worth a line each; a broken driver could send thousands.
constexpr int kMostReported = 5;

void MarkGone()
{
    if (s_gone)
        return;
    s_gone = true;
    _QNLog::Instance().Write(_QNLog::Warning, "The window was closed by another program: the game saves and ends");
    if (s_goneCallback)
        s_goneCallback();
}

int OnError(Display*, XErrorEvent* error)
{
    if (s_window != 0 && error->resourceid == s_window)
        MarkGone();
    // Once the window is gone, requests on what drew into it fail too: expected, not reported.
    else if (!s_gone && s_reported < kMostReported)
    {
        ++s_reported;
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "X error %d on request %d.%d ignored",
                                       static_cast<int>(error->error_code), static_cast<int>(error->request_code),
                                       static_cast<int>(error->minor_code));
    }
    return 0;
}

int OnIOError(Display*)
{
    // Whatever the save does that touches the display fails again and comes back here: once is all.
    static bool ending = false;
    if (!ending)
    {
        ending = true;
        _QNLog::Instance().Write(_QNLog::Error, "The connection to the display was lost: the game saves and ends");
        if (s_save)
            s_save();
    }
    std::fflush(nullptr);
    _exit(1);
}

}  // namespace

void X11WindowWatch::Watch(SDL_Window* window, std::function<void()> gone, std::function<void()> save)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    s_window = info.info.x11.window;
    s_display = info.info.x11.display;
    s_gone = false;
    s_goneCallback = std::move(gone);
    s_save = std::move(save);
    XSetErrorHandler(&OnError);
    XSetIOErrorHandler(&OnIOError);
    // The window's DestroyNotify comes as a window-manager event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void X11WindowWatch::Unwatch()
{
    s_goneCallback = nullptr;
    s_save = nullptr;
    s_display = nullptr;
}

void X11WindowWatch::CheckConnection()
{
    // Xlib reads nothing while events wait in its queue, so the socket itself is asked: the
    // server's end closed means the display is gone.
    if (!s_display)
        return;
    pollfd connection{ConnectionNumber(s_display), POLLRDHUP, 0};
    if (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
        OnIOError(s_display);
}

void X11WindowWatch::HandleEvent(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && s_window != 0 && x.xdestroywindow.window == s_window)
        MarkGone();
}

bool X11WindowWatch::WindowGone()
{
    return s_gone;
}

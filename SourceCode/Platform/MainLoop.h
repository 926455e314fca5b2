#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The one main loop of the process. It owns the posted-task queue (the only entry point that other
// threads may use), run-loop timers, file-descriptor watchers, the window event pump and the frame
// tick. Everything the engine hands "to the main thread" goes through PostToMain.
//
// One turn (RunOnce): pump window events, run posted tasks, fire due timers, wait for the file
// descriptors (at most until the next timer, the next frame or the caller's limit; a post wakes the
// wait), run the fd callbacks, then tick a frame when one is due.
class MainLoop
{
public:
    using Task = std::function<void()>;
    using FrameTick = std::function<void(double now)>;
    using FdCallback = std::function<void(int fd, unsigned events)>;
    using Id = std::uint64_t;

    enum FdEvent : unsigned
    {
        kReadable = 1,
        kWritable = 2,
        kHangUp = 4,  // peer closed or error; reported whatever was asked
    };

    static MainLoop* sharedInstance();
    static void dispose();

    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // Any thread. Tasks run on the main thread in the order they were posted.
    void PostToMain(Task task);
    // Any thread: Run returns after the current turn.
    void Quit();

    // Main thread. A timer fires once after `seconds` (or every `seconds` when repeating); ids are
    // never reused, so cancelling a fired or unknown id is harmless, also from inside a callback.
    Id AddTimer(double seconds, bool repeats, Task task);
    void CancelTimer(Id id);
    bool HasTimer(Id id) const;

    // Main thread. Watches fd for the given FdEvent bits; the callback gets the bits that occurred.
    Id WatchFd(int fd, unsigned events, FdCallback callback);
    void SetFdEvents(Id id, unsigned events);
    void UnwatchFd(Id id);

    // Called at the start of every turn (the SDL event pump of the window build).
    void SetEventPump(Task pump);
    // Called once per frame; interval 0 ticks every turn (a vsynced swap paces the loop).
    void SetFrameTick(FrameTick tick, double interval);

    // Seconds on the monotonic clock, or the virtual clock when it is on.
    double Now() const;
    // Virtual clock for tests and the headless view: time moves only by AdvanceClock.
    void SetVirtualClock(bool on, double start = 0.0);
    bool IsVirtualClock() const { return _virtual; }
    void AdvanceClock(double seconds);

    // One turn, waiting at most maxWait seconds for file descriptors. False once Quit was asked.
    bool RunOnce(double maxWait);
    // Frame ticks run so far: a turn may pass without one.
    uint64_t FrameTicks() const { return _frameTicks; }
    // Turns until Quit.
    void Run();
    bool IsQuitting() const;
    // Clears a Quit so the loop can run again (restart of the drawing view, tests).
    void ResetQuit();

    bool IsMainThread() const { return std::this_thread::get_id() == _mainThread; }

private:
    struct Timer
    {
        double due;
        double interval;
        bool repeats;
        Task task;
    };
    struct Watch
    {
        int fd;
        unsigned events;
        FdCallback callback;
    };

    void RunPosted();
    void FireTimers();
    double NextTimerDue() const;
    void WaitForFds(double seconds);
    void Wake();

    std::thread::id _mainThread;
    mutable std::mutex _mutex;  // guards _posted and _quit
    std::deque<Task> _posted;
    bool _quit = false;
    int _wakeFd = -1;

    std::map<Id, Timer> _timers;
    std::map<Id, Watch> _watches;
    Id _nextId = 1;

    Task _pump;
    FrameTick _tick;
    double _frameInterval = 0.0;
    double _nextFrame = 0.0;
    uint64_t _frameTicks = 0;

    bool _virtual = false;
    double _virtualNow = 0.0;
};

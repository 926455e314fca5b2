/*
 * Runs posted tasks, timers, descriptor callbacks and frame ticks in turn on one thread. Other
 * threads reach it only through the mutex-guarded queue and quit flag, and an eventfd that sits in
 * the poll set ends a wait early. Timers, watches and the tick have no lock and belong to the main
 * thread. Callbacks may add or cancel timers and watches while a turn is running, so each pass
 * looks entries up again by id.
 */
#include "MainLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

MainLoop* s_instance = nullptr;

double MonotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MainLoop* MainLoop::sharedInstance()
{
    if (!s_instance)
        s_instance = new MainLoop();
    return s_instance;
}

void MainLoop::dispose()
{
    delete s_instance;
    s_instance = nullptr;
}

// The thread that constructs the loop counts as the main thread, so the first sharedInstance call
// decides what IsMainThread answers.
MainLoop::MainLoop() : _mainThread(std::this_thread::get_id())
{
    _wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

MainLoop::~MainLoop()
{
    if (_wakeFd >= 0)
        close(_wakeFd);
}

void MainLoop::PostToMain(Task task)
{
    if (!task)
        return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _posted.push_back(std::move(task));
    }
    Wake();
}

void MainLoop::Quit()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    Wake();
}

bool MainLoop::IsQuitting() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _quit;
}

void MainLoop::ResetQuit()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _quit = false;
}

void MainLoop::Wake()
{
    if (_wakeFd < 0)
        return;
    std::uint64_t one = 1;
    // A full counter still wakes the poll, so a failed write needs no handling.
    [[maybe_unused]] ssize_t n = write(_wakeFd, &one, sizeof one);
}

MainLoop::Id MainLoop::AddTimer(double seconds, bool repeats, Task task)
{
    Id id = _nextId++;
    // NaN, infinite and negative delays become 0, which makes the timer due at once.
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    _timers.emplace(id, Timer{Now() + seconds, seconds, repeats, std::move(task)});
    return id;
}

void MainLoop::CancelTimer(Id id)
{
    _timers.erase(id);
}

bool MainLoop::HasTimer(Id id) const
{
    return _timers.count(id) != 0;
}

MainLoop::Id MainLoop::WatchFd(int fd, unsigned events, FdCallback callback)
{
    Id id = _nextId++;
    _watches.emplace(id, Watch{fd, events, std::move(callback)});
    return id;
}

void MainLoop::SetFdEvents(Id id, unsigned events)
{
    auto it = _watches.find(id);
    if (it != _watches.end())
        it->second.events = events;
}

void MainLoop::UnwatchFd(Id id)
{
    _watches.erase(id);
}

void MainLoop::SetEventPump(Task pump)
{
    _pump = std::move(pump);
}

void MainLoop::SetFrameTick(FrameTick tick, double interval)
{
    _tick = std::move(tick);
    _frameInterval = interval > 0.0 ? interval : 0.0;
    _nextFrame = Now();
}

double MainLoop::Now() const
{
    return _virtual ? _virtualNow : MonotonicSeconds();
}

void MainLoop::SetVirtualClock(bool on, double start)
{
    if (on == _virtual)
        return;
    // Timers keep their remaining time across the switch.
    double before = Now();
    _virtual = on;
    _virtualNow = start;
    // A timer due at 105 when the old clock shows 100 has 5 s left; a virtual start of 0 gives a
    // shift of -100 and a due time of 5.
    double shift = Now() - before;
    for (auto& [id, timer] : _timers)
        timer.due += shift;
    _nextFrame += shift;
}

void MainLoop::AdvanceClock(double seconds)
{
    if (_virtual && seconds > 0.0)
        _virtualNow += seconds;
}

void MainLoop::RunPosted()
{
    // Only the tasks present now: a task that posts again runs in the next turn, so a busy
    // producer cannot starve timers and frames.
    std::deque<Task> batch;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        batch.swap(_posted);
    }
    // The lock is released by now, so a task may call PostToMain or Quit without a deadlock.
    for (Task& task : batch)
        task();
}

void MainLoop::FireTimers()
{
    double now = Now();
    // Collected first, because callbacks may change _timers during the pass. Sorting the pairs
    // orders by due time and then by id, so timers due at the same time fire in the order they
    // were added.
    std::vector<std::pair<double, Id>> due;
    for (const auto& [id, timer] : _timers)
        if (timer.due <= now)
            due.emplace_back(timer.due, id);
    std::sort(due.begin(), due.end());
    for (const auto& entry : due)
    {
        auto it = _timers.find(entry.second);
        if (it == _timers.end())
            continue;  // cancelled by an earlier callback of this turn
        Task task;
        // A repeating timer with interval 0 takes the other branch and fires once.
        if (it->second.repeats && it->second.interval > 0.0)
        {
            Timer& timer = it->second;
            // Due at 10 with interval 1 but seen only at 13.5, the timer would get 11, which is
            // past, so it moves to 14.5.
            timer.due += timer.interval;
            if (timer.due <= now)
                timer.due = now + timer.interval;  // missed fires are skipped, not bunched
            task = timer.task;  // a copy: the callback may cancel (and so destroy) its timer
        }
        else
        {
            task = std::move(it->second.task);
            _timers.erase(it);
        }
        if (task)
            task();
    }
}

// HUGE_VAL when there are no timers, which leaves the other limits of RunOnce in force.
double MainLoop::NextTimerDue() const
{
    double next = HUGE_VAL;
    for (const auto& [id, timer] : _timers)
        next = std::min(next, timer.due);
    return next;
}

void MainLoop::WaitForFds(double seconds)
{
    std::vector<pollfd> fds;
    // Parallel to fds, but without an entry for the wake descriptor; first makes up for that
    // offset below.
    std::vector<Id> ids;
    fds.reserve(_watches.size() + 1);
    if (_wakeFd >= 0)
        fds.push_back({_wakeFd, POLLIN, 0});
    for (const auto& [id, watch] : _watches)
    {
        short events = 0;
        if (watch.events & kReadable)
            events |= POLLIN;
        if (watch.events & kWritable)
            events |= POLLOUT;
        fds.push_back({watch.fd, events, 0});
        ids.push_back(id);
    }
    int timeoutMs = 0;
    // Rounded up, so that a remaining 0.0004 s waits 1 ms instead of spinning with 0 until the
    // timer is due.
    if (seconds > 0.0)
        timeoutMs = static_cast<int>(std::min(std::ceil(seconds * 1000.0), 60000.0));
    {
        // A post or Quit that comes after this check still ends the poll, because its Wake makes
        // the eventfd readable.
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_posted.empty() || _quit)
            timeoutMs = 0;
    }
    int n = poll(fds.data(), fds.size(), timeoutMs);
    if (n <= 0)
        return;
    std::size_t first = 0;
    if (_wakeFd >= 0)
    {
        if (fds[0].revents & POLLIN)
        {
            std::uint64_t count;
            // One read takes the whole counter, however many posts raised it. Left unread, it
            // would end each later poll at once.
            [[maybe_unused]] ssize_t r = read(_wakeFd, &count, sizeof count);
        }
        first = 1;
    }
    for (std::size_t i = first; i < fds.size(); ++i)
    {
        short rev = fds[i].revents;
        if (!rev)
            continue;
        Id id = ids[i - first];
        auto it = _watches.find(id);
        if (it == _watches.end())
            continue;  // unwatched by an earlier callback of this turn
        unsigned events = 0;
        if (rev & POLLIN)
            events |= kReadable;
        if (rev & POLLOUT)
            events |= kWritable;
        if (rev & (POLLHUP | POLLERR | POLLNVAL))
            events |= kHangUp;
        FdCallback callback = it->second.callback;  // the callback may unwatch itself
        if (callback)
            callback(fds[i].fd, events);
    }
}

bool MainLoop::RunOnce(double maxWait)
{
    if (_pump)
        _pump();
    RunPosted();
    FireTimers();

    double wait = std::max(0.0, maxWait);
    // Virtual due times say nothing about real time, so with that clock only maxWait bounds the
    // wait.
    if (!_virtual)
    {
        double now = Now();
        wait = std::min(wait, std::max(0.0, NextTimerDue() - now));
        if (_tick)
            wait = std::min(wait, std::max(0.0, _nextFrame - now));
    }
    WaitForFds(wait);
    // Tasks posted during the wait or by descriptor callbacks run before the frame, so the tick
    // sees their effects.
    RunPosted();

    if (_tick)
    {
        double now = Now();
        if (_frameInterval <= 0.0 || now >= _nextFrame)
        {
            // Counting from the planned time rather than from now keeps the frame rate steady when
            // turns run late; after a long stall the plan restarts from now.
            _nextFrame += _frameInterval;
            if (_nextFrame <= now)
                _nextFrame = now + _frameInterval;
            // A copy, because the tick may replace _tick through SetFrameTick while it runs.
            FrameTick tick = _tick;
            ++_frameTicks;
            tick(now);
        }
    }
    return !IsQuitting();
}

void MainLoop::Run()
{
    while (RunOnce(0.1))
    {
    }
}

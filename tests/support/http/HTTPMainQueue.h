/*
 * Takes the tasks that HTTPClient posts, under a mutex, and runs them in posting order on the
 * thread that calls PumpUntil or PumpFor. Nothing runs between those calls.
 */
#pragma once

#include "HTTPClient.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace testsupport
{
// Stands in for the main loop: HTTP results queue up here and the test thread runs them.
class MainQueue
{
public:
    MainQueue()
    {
        HTTPClient::SetPoster([this](HTTPClient::Task task) {
            std::lock_guard<std::mutex> guard(_mutex);
            _tasks.push_back(std::move(task));
        });
    }
    ~MainQueue()
    {
        // The poster captures this, so it has to be gone before the mutex and the deque are
        // destroyed.
        HTTPClient::dispose();
        HTTPClient::SetPoster(nullptr);
    }
    template <class Pred>
    bool PumpUntil(Pred done, double seconds = 20.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            // The time limit is checked between tasks; a running task is not interrupted.
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The task is moved out under the lock but run after it is released, because a task
            // that posts another one would lock the same mutex.
            HTTPClient::Task task;
            {
                std::lock_guard<std::mutex> guard(_mutex);
                if (!_tasks.empty()) {
                    task = std::move(_tasks.front());
                    _tasks.pop_front();
                }
            }
            if (task)
                task();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void PumpFor(double seconds) { PumpUntil([] { return false; }, seconds); }

private:
    std::mutex _mutex;
    std::deque<HTTPClient::Task> _tasks;
};

} // namespace testsupport

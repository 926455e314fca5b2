/*
 * Gives engine tests a hand-driven main queue for HTTP results and a temporary home folder, along
 * with small helpers for whole files. Both classes change process-wide state in their
 * constructors, the HTTP poster or environment variables, and undo it in their destructors, so a
 * test should hold one of each at a time.
 */
#pragma once

#include "HTTPClient.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

// HTTP results queue up here and the test thread runs them, as the main loop would.
class MainQueue
{
public:
    MainQueue()
    {
        // The poster captures this object and may be called from another thread, hence the lock;
        // the queue must stay at its address until the destructor removes the poster.
        HTTPClient::SetPoster([this](HTTPClient::Task task) {
            std::lock_guard<std::mutex> guard(_mutex);
            _tasks.push_back(std::move(task));
        });
    }
    ~MainQueue()
    {
        // The client is shut down while the poster is still in place, and only then is the poster
        // removed.
        HTTPClient::dispose();
        HTTPClient::SetPoster(nullptr);
    }
    // Runs at most one task per round and asks done() before each, so it stops as soon as the
    // condition holds and leaves later tasks queued. Returns false once the time is up; a task
    // that is already running is not interrupted.
    template <class Done>
    bool PumpUntil(Done done, double seconds = 20.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // The task is taken out under the lock but run after its release, because a task that
            // posts another one would otherwise block on the same mutex.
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

private:
    std::mutex _mutex;
    std::deque<HTTPClient::Task> _tasks;
};

// A fresh documents folder (VELMORA_DATA_DIR and VELMORA_CACHE_DIR point into it), removed at the end.
class TempHome
{
public:
    TempHome()
    {
        // mkdtemp writes the final name into its argument, so this has to be a writable array.
        char pattern[] = "/tmp/velmora-root-XXXXXX";
        _path = mkdtemp(pattern);
        setenv("VELMORA_DATA_DIR", (_path / "data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (_path / "cache").c_str(), 1);
    }
    ~TempHome()
    {
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code error;
        std::filesystem::remove_all(_path, error);
    }
    std::filesystem::path Data() const { return _path / "data"; }
    std::filesystem::path Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// A file that can't be opened gives an empty string, the same as an empty file.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Creates the parent folders first; the temporary stream closes at the end of its statement, so
// the text can be read back at once.
inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

#pragma once

#include "HTTPClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
        HTTPClient::dispose();
        HTTPClient::SetPoster(nullptr);
    }
    template <class Pred>
    bool PumpUntil(Pred done, double seconds = 20.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            HTTPClient::Task task;
            {
                std::lock_guard<std::mutex> guard(_mutex);
                if (!_tasks.empty())
                {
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

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir
{
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _path = std::filesystem::temp_directory_path() /
                ("velmora-res-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() { std::filesystem::remove_all(_path); }
    const std::filesystem::path& Path() const { return _path; }
    std::string operator/(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

struct ZipEntry
{
    std::string name;
    std::string content;
    bool symlink = false;
};

// Writes a zip with exactly these entries (a symlink entry is marked as a Unix link).
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
} // namespace testsupport
